# Starting and stopping fortunes_server from a script, sourced by the server test, the browser and
# load stage and the rendering comparison. A server binds 127.0.0.1 on a port the kernel picks and
# prints its URL; every server started is recorded, and stop_all_fortunes_servers, for an EXIT trap,
# stops those still running.
#
#   . examples/fortunes/tests/server_control.sh
#   trap stop_all_fortunes_servers EXIT
#   start_fortunes_server build/release/examples/fortunes/fortunes_server "$folder" --database "$db"
#   curl "$server_url"
#   stop_fortunes_server "$server_pid" TERM    # sets stopped_status

fortunes_server_pids=()

# Starts the server $1 in the folder $2 with the further arguments given, its output in out.txt and
# err.txt there; waits until it answers and sets server_pid and server_url. Fails, with the server's
# errors, when it does not answer within 10 seconds.
start_fortunes_server() {
  local server=$1 folder=$2
  shift 2
  mkdir -p "$folder"
  (cd "$folder" && exec "$server" --host 127.0.0.1 --port 0 "$@" >out.txt 2>err.txt) &
  server_pid=$!
  fortunes_server_pids+=("$server_pid")
  for _ in $(seq 100); do
    server_url=$(grep -o 'http://127\.0\.0\.1:[0-9]*/fortunes' "$folder/out.txt" 2>/dev/null || true)
    if [ -n "$server_url" ] && curl -s -o /dev/null --max-time 2 "$server_url"; then
      return 0
    fi
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$folder/err.txt" >&2
  echo "the server in $folder did not answer" >&2
  return 1
}

# Sends the signal $2 to the server $1 and sets stopped_status to its exit status once it has ended;
# after 10 seconds it is killed, and the call fails.
stop_fortunes_server() {
  local pid=$1 signal=$2
  stopped_status=0
  kill "-$signal" "$pid" 2>/dev/null || true
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  local killed=no
  if kill -KILL "$pid" 2>/dev/null; then
    killed=yes
  fi
  wait "$pid" 2>/dev/null || stopped_status=$?
  [ $killed = no ]
}

# Stops every server started that still runs.
stop_all_fortunes_servers() {
  local pid
  for pid in "${fortunes_server_pids[@]}"; do
    if kill -0 "$pid" 2>/dev/null; then
      stop_fortunes_server "$pid" TERM || true
    fi
  done
}
