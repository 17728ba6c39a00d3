#!/usr/bin/env bash
# Starts fortunes_server on 127.0.0.1, on a port the kernel picks, over a temporary database, and
# checks what it serves with curl: the status, each header and the whole page, also with a query; a
# row inserted while it runs; the errors (404, 405, a query that fails, malformed requests, a body
# whose length cannot be told); a connection that sends nothing, closed at its deadline; the page
# while another program holds the database locked, with http_clients.py; the databases it refuses at
# start; the database it makes when given none or a missing one, which a full disk leaves unmade; and
# that SIGINT and SIGTERM stop it cleanly, answering the requests under way. Every server and
# program it starts is stopped, and WORK_DIR removed, when the script ends, whatever the checks
# found.
#
# Usage: server_test.sh SERVER SOURCE_DIR WORK_DIR PYTHON3
set -euo pipefail

server=$1
source_dir=$2
work_dir=$3
python=$4
here=$(cd "$(dirname "$0")" && pwd)
clients=$here/http_clients.py

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
expect_equal() {
  if [ "$2" != "$3" ]; then
    fail "$1: expected [$3], got [$2]"
  fi
}

# shellcheck source=server_control.sh
. "$here/server_control.sh"
writer_pids=()
trap 'release_all_locks; stop_all_fortunes_servers; rm -rf "$work_dir"' EXIT

# Another program, sqlite3, takes the database's writer's lock and holds it until release_lock.
hold_lock() {
  local line
  coproc writer { exec sqlite3 "$database"; }
  writer_pid=$writer_PID
  writer_pids+=("$writer_pid")
  writer_in=${writer[1]}
  printf 'BEGIN EXCLUSIVE;\n.print locked\n' >&"$writer_in"
  read -r -t 10 line <&"${writer[0]}" || true
  expect_equal "the writer's lock" "$line" "locked"
}
release_lock() {
  printf 'ROLLBACK;\n.quit\n' >&"$writer_in"
  eval "exec $writer_in>&-"
  wait "$writer_pid" 2>/dev/null || true
}
release_all_locks() {
  local pid
  for pid in "${writer_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
}

# Starts the server in the folder $1 with the further arguments given and sets pid and url.
start_server() {
  start_fortunes_server "$server" "$@" || exit 1
  pid=$server_pid
  url=$server_url
}

# Stops the server $1 with the signal $2 and sets stopped_status.
stop_server() {
  stop_fortunes_server "$1" "$2" || fail "the server did not stop on SIG$2"
}

# A request of raw bytes: sends $1 and prints the status line of the answer, if any, or with a second
# argument all that the server sends until it closes the connection.
raw_request() {
  local port=${url#http://127.0.0.1:} show='head -n 1 | tr -d "\r"'
  port=${port%%/*}
  [ $# -gt 1 ] && show=cat
  timeout 10 bash -c 'exec 3<>/dev/tcp/127.0.0.1/'"$port"'; printf "%b" "$1" >&3; exec <&3; '"$show" _ "$1" || true
}

rm -rf "$work_dir"
mkdir -p "$work_dir"
database=$work_dir/fortunes.db
sqlite3 "$database" <"$source_dir/fortunes.sql"

# --- The page and its headers
start_server "$work_dir/main" --database "$database"
main_pid=$pid
# A connection that sends nothing is closed at its deadline with nothing sent; looked at the end.
port=${url#http://127.0.0.1:}
port=${port%%/*}
timeout 60 bash -c 'exec 3<>/dev/tcp/127.0.0.1/'"$port"'; exec cat <&3' >"$work_dir/silent.txt" &
silent_client=$!
curl -s -D "$work_dir/headers.txt" -o "$work_dir/page.html" -H 'Accept-Encoding: gzip, deflate, br' "$url"
headers=$(tr -d '\r' <"$work_dir/headers.txt")
header() { sed -n "s/^$1: //Ip" <<<"$headers"; }
expect_equal "status" "$(head -n 1 <<<"$headers")" "HTTP/1.1 200 OK"
expect_equal "Content-Type" "$(header Content-Type)" "text/html; charset=utf-8"
expect_equal "Content-Length" "$(header Content-Length)" "$(stat -c %s "$work_dir/page.html")"
expect_equal "Content-Encoding, when the client accepts gzip" "$(header Content-Encoding)" ""
expect_equal "Server" "$(header Server)" "tamro2cpp-fortunes"
date_header=$(header Date)
if ! grep -Eq '^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-9]{2} (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} GMT$' <<<"$date_header"; then
  fail "Date is not an IMF-fixdate: [$date_header]"
elif [ $(($(date +%s) - $(date -d "$date_header" +%s))) -gt 5 ]; then
  fail "Date is not the current time: [$date_header]"
fi
cmp -s "$here/expected_page.html" "$work_dir/page.html" ||
  fail "the page differs from expected_page.html: $(diff <(tr '>' '\n' <"$here/expected_page.html") <(tr '>' '\n' <"$work_dir/page.html") | head -5)"

# A query changes nothing.
curl -s -o "$work_dir/page_query.html" "$url?page=1"
cmp -s "$here/expected_page.html" "$work_dir/page_query.html" || fail "/fortunes?page=1 differs from the page"

# HEAD: the same headers, no body.
head_headers=$(curl -s -I "$url" | tr -d '\r')
expect_equal "HEAD status" "$(head -n 1 <<<"$head_headers")" "HTTP/1.1 200 OK"
expect_equal "HEAD Content-Length" "$(sed -n 's/^Content-Length: //Ip' <<<"$head_headers")" "$(header Content-Length)"

# Twenty requests on one connection: curl connects once.
connects=$(curl -s -o /dev/null -w '%{num_connects}\n' $(for _ in $(seq 20); do echo "$url"; done) | awk '{ sum += $1 } END { print sum }')
expect_equal "connections made for 20 requests" "$connects" "1"

# --- A row inserted while the server runs: escaped, in its sorted place
inserted="Bugs & <b>bold</b>, \"double\" and 'single' quotes: Ünïcödé"
sqlite3 -cmd '.timeout 5000' "$database" \
  "INSERT INTO Fortune (id, message) VALUES (13, '$(sed "s/'/''/g" <<<"$inserted")');"
curl -s -o "$work_dir/page_after_insert.html" "$url"
cmp -s "$here/expected_page_after_insert.html" "$work_dir/page_after_insert.html" ||
  fail "after the insert the page differs from expected_page_after_insert.html"

# --- Errors
expect_equal "unknown path" "$(curl -s -o /dev/null -w '%{http_code}' "${url%/fortunes}/nothing")" "404"
expect_equal "the root" "$(curl -s -o /dev/null -w '%{http_code}' "${url%/fortunes}/")" "404"
for method in POST PUT DELETE PATCH OPTIONS; do
  expect_equal "$method" "$(curl -s -o /dev/null -w '%{http_code}' -X "$method" "$url")" "405"
done
expect_equal "Allow of a 405" "$(curl -s -D - -o /dev/null -X POST "$url" | tr -d '\r' | sed -n 's/^Allow: //Ip')" "GET, HEAD"

# Malformed requests are refused with the status that says why, and the server goes on. A request
# that never ends gets no answer.
while IFS='|' read -r expected request; do
  expect_equal "answer to [${request:0:60}]" "$(raw_request "$request" | cut -d ' ' -f 2-)" "$expected"
done <<EOF
400 Bad Request|NONSENSE\r\n\r\n
400 Bad Request|GET\r\n\r\n
400 Bad Request|GET /fortunes HTTP/9.9\r\n\r\n
405 Method Not Allowed|FOO /fortunes HTTP/1.1\r\nConnection: close\r\n\r\n
400 Bad Request|GET /fortunes HTTP/1.1\r\nHost\r\n\r\n
400 Bad Request|GET /fortunes HTTP/1.1\r\nContent-Length: -1\r\n\r\n
400 Bad Request|GET /fortunes HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n
400 Bad Request|GET /fortunes HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n
400 Bad Request|\x00\x01\x02\xff\xfe\r\n\r\n
431 Request Header Fields Too Large|GET /$(printf 'a%.0s' $(seq 20000)) HTTP/1.1\r\n\r\n
413 Payload Too Large|POST /fortunes HTTP/1.1\r\nContent-Length: 100000\r\n\r\n
200 OK|GET /fortunes HTTP/1.1\r\nRange: bytes=99999-1\r\nConnection: close\r\n\r\n
200 OK|GET /fortunes HTTP/1.0\r\n\r\n
|GET /fortunes HTTP/1.1\r\n
EOF
# A Transfer-Encoding that does not end in chunked leaves the body's length unknown: one 400, and the
# connection closes, so that the body is never read as a request of its own.
for coding in xchunked 'chunked, identity' identity 'gzip'; do
  answers=$(raw_request "GET /fortunes HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: $coding\r\n\r\nGET /nothing HTTP/1.1\r\n\r\n" all | tr -d '\r')
  expect_equal "answers to Transfer-Encoding: $coding" "$(grep '^HTTP/' <<<"$answers" | xargs)" "HTTP/1.1 400 Bad Request"
  expect_equal "Connection of the answer to Transfer-Encoding: $coding" "$(sed -n 's/^Connection: //p' <<<"$answers")" "close"
done
expect_equal "a chunked body" "$(raw_request 'POST /fortunes HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\nConnection: close\r\n\r\n0\r\n\r\n' | cut -d ' ' -f 2-)" \
  "405 Method Not Allowed"
refusal=$(raw_request 'NONSENSE\r\n\r\n' all | tr -d '\r')
expect_equal "Server of a refusal" "$(sed -n 's/^Server: //p' <<<"$refusal")" "tamro2cpp-fortunes"
expect_equal "Connection of a refusal" "$(sed -n 's/^Connection: //p' <<<"$refusal")" "close"
# And requests of random bytes, half of them after a good request line.
for round in $(seq 40); do
  junk=$(head -c $((round * 97)) /dev/urandom | od -An -tx1 | tr -d ' \n' | sed 's/../\\x&/g')
  if [ $((round % 2)) -eq 0 ]; then
    junk="GET /fortunes HTTP/1.1\\r\\n$junk"
  fi
  # Ended as a header block ends, so that the server answers at once instead of waiting for more.
  raw_request "$junk\\r\\n\\r\\n" >/dev/null
done
expect_equal "a request after the malformed ones" "$(curl -s -o /dev/null -w '%{http_code}' "$url")" "200"
kill -0 "$main_pid" 2>/dev/null || fail "the server ended after the malformed requests"

# --- A writer's lock: the page is answered 503 with Retry-After, no other request waits for it, and
# the page is back once the lock has gone.
hold_lock
"$python" "$clients" locked "$url" --clients 40 || fail "the server under a writer's lock"
release_lock
curl -s -o "$work_dir/page_unlocked.html" "$url"
cmp -s "$here/expected_page_after_insert.html" "$work_dir/page_unlocked.html" || fail "no page once the lock has gone"

# A query that fails gives 500 and a line on standard error; once the table is back, the page is.
sqlite3 -cmd '.timeout 5000' "$database" 'ALTER TABLE Fortune RENAME TO Fortune_away;'
expect_equal "status without the table" "$(curl -s -o "$work_dir/error.txt" -w '%{http_code}' "$url")" "500"
expect_equal "body without the table" "$(cat "$work_dir/error.txt")" "The fortunes could not be read."
grep -q '^fortunes_server: cannot read the Fortune table of .*no such table: Fortune' "$work_dir/main/err.txt" ||
  fail "no line on standard error for the failed query: $(cat "$work_dir/main/err.txt")"
sqlite3 -cmd '.timeout 5000' "$database" 'ALTER TABLE Fortune_away RENAME TO Fortune;'
curl -s -o "$work_dir/page_again.html" "$url"
cmp -s "$here/expected_page_after_insert.html" "$work_dir/page_again.html" ||
  fail "the page is not back once the table is"

silent_status=0
wait "$silent_client" || silent_status=$?
expect_equal "a connection that sends nothing: closed by the server" "$silent_status" "0"
expect_equal "a connection that sends nothing: what it was sent" "$(cat "$work_dir/silent.txt")" ""

stop_server "$main_pid" TERM
expect_equal "exit status after SIGTERM" "$stopped_status" "0"
grep -q '^Stopped$' "$work_dir/main/out.txt" || fail "no Stopped line after SIGTERM"

# --- SIGTERM with requests under way, held up by a writer's lock: each is answered, and every
# idle connection closed, before the server exits 0.
start_server "$work_dir/stopping" --database "$database"
hold_lock
"$python" "$clients" stop "$url" "$pid" --clients 40 --idle 20 || fail "the requests under way at SIGTERM"
stop_server "$pid" TERM
expect_equal "exit status after SIGTERM with requests under way" "$stopped_status" "0"
grep -q '^Stopped$' "$work_dir/stopping/out.txt" || fail "no Stopped line after SIGTERM with requests under way"
release_lock

# A request begun and never finished is given no more than the grace.
start_server "$work_dir/grace" --database "$database" --shutdown-grace 0
raw_request 'GET /fortunes HTTP/1.1\r\nHost: x\r\n' >/dev/null &
unfinished=$!
sleep 0.5
stop_server "$pid" TERM
expect_equal "exit status after SIGTERM with no grace" "$stopped_status" "0"
wait "$unfinished" || true

# --- The database made when none is given, and SIGINT
start_server "$work_dir/default"
curl -s -o "$work_dir/default_page.html" "$url"
cmp -s "$here/expected_page.html" "$work_dir/default_page.html" || fail "the default database gives another page"
[ -f "$work_dir/default/fortunes.db" ] || fail "no fortunes.db in the working folder"
stop_server "$pid" INT
expect_equal "exit status after SIGINT" "$stopped_status" "0"
# Made once: a second start uses the file as it is.
sqlite3 "$work_dir/default/fortunes.db" "DELETE FROM Fortune WHERE id = 1;"
start_server "$work_dir/default"
grep -q 'No such file or directory' <(curl -s "$url") && fail "the default database was filled again"
stop_server "$pid" TERM

# --- A database named that does not exist is made as the default one is, with the mode of a new file
mkdir -p "$work_dir/named"
start_server "$work_dir/named/run" --database "$work_dir/named/new.db"
curl -s -o "$work_dir/named_page.html" "$url"
cmp -s "$here/expected_page.html" "$work_dir/named_page.html" || fail "the database made for --database gives another page"
stop_server "$pid" TERM
expect_equal "files beside the database made" "$(ls -A "$work_dir/named")" "$(printf 'new.db\nrun')"
expect_equal "mode of the database made" "$(stat -c %a "$work_dir/named/new.db")" "$(printf '%o' $((0666 & ~$(umask))))"

# --- A database that cannot be written whole, as on a full disk (here a file size limit below its
# size): no file is left, and the next start makes it.
for made in default named; do
  folder=$work_dir/full-$made
  mkdir -p "$folder"
  arguments=(--port 0)
  [ $made = named ] && arguments+=(--database "$folder/named.db")
  status=0
  message=$(cd "$folder" && ulimit -f 4 && timeout 10 "$server" "${arguments[@]}" 2>&1 >/dev/null) || status=$?
  expect_equal "$made database on a full disk: exit status" "$status" "1"
  grep -q "^fortunes_server: cannot create the database .*$([ $made = named ] && echo named.db || echo fortunes.db)" <<<"$message" ||
    fail "$made database on a full disk: the message [$message] does not name it"
  expect_equal "$made database on a full disk: files left" "$(ls -A "$folder")" ""
  start_server "$folder" "${arguments[@]:2}"
  curl -s -o "$folder/page.html" "$url"
  cmp -s "$here/expected_page.html" "$folder/page.html" || fail "$made database made after a full disk gives another page"
  stop_server "$pid" TERM
done

# --- Databases refused at start, and usage errors: a message and status 1
sqlite3 "$work_dir/other.db" 'CREATE TABLE other (id INTEGER);'
printf 'not a database at all, not even close to one, but long enough to be looked at.......' >"$work_dir/text.db"
check_refused() {
  local what=$1 expected=$2 status=0 message
  shift 2
  message=$(cd "$work_dir" && timeout 10 "$server" --port 0 "$@" 2>&1 >/dev/null) || status=$?
  expect_equal "$what: exit status" "$status" "1"
  grep -q -- "$expected" <<<"$message" || fail "$what: the message [$message] does not say [$expected]"
}
check_refused "a database in a missing folder" "cannot create the database $work_dir/missing/x.db: No such file" \
  --database "$work_dir/missing/x.db"
check_refused "no Fortune table" "cannot read the Fortune table of $work_dir/other.db" --database "$work_dir/other.db"
: >"$work_dir/empty.db"
check_refused "an empty file" "cannot read the Fortune table of $work_dir/empty.db" --database "$work_dir/empty.db"
check_refused "not a database" "$work_dir/text.db" --database "$work_dir/text.db"
check_refused "an unknown option" "usage: fortunes_server" --verbose
check_refused "a port out of range" "not a port number: 70000" --port 70000
check_refused "an option without its value" "--database needs a value" --database
check_refused "a grace that is not a number of seconds" "not a number of seconds from 0 to 86400: -1" --shutdown-grace -1
[ -e "$work_dir/missing" ] && fail "a missing folder was created"
expect_equal "an existing database is left as it was" "$(sqlite3 "$work_dir/other.db" .tables)" "other"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "All server checks passed"
