"""Clients that a web server must survive, for fortunes_server on 127.0.0.1.

  http_clients.py pipeline URL COUNT EXPECTED_PAGE
      Sends COUNT requests in one send (GET, HEAD and a missing path in turn) and checks that the
      answers come back complete and in order on the one connection, which stays open.
  http_clients.py hold URL --slow N --idle M [--deaf D] [--probes K] [--limit S]
      Connects N slow clients, which send one header line every 2 s and never end their headers,
      M idle ones (half send nothing, half have had one answer and keep the connection) and D
      that send 10,000 requests in one go and read none of the answers. Then K new clients ask
      for the page one after another, each answer timed; every one must come back while all the
      held connections are still open. Last, the server must close every held connection within
      S seconds.
  http_clients.py probe URL [--probes K] [--interval S]
      K new clients ask for the page, S seconds apart, each answer timed (for use under a load).
  http_clients.py locked URL [--clients N]
      For a server whose database another program holds locked for writing: N clients ask for the
      page at once, and then one more for a missing path. Each page request must be answered 503
      with Retry-After, and the missing path's 404 must come before half of those answers: the
      requests that wait for the database hold up no other.
  http_clients.py stop URL PID [--clients N] [--idle M]
      N clients that have had one answer each ask for the page again, all at once, M more stay
      idle, and then the server PID is sent SIGTERM: every request sent must get its answer (200
      or 503) before the server closes the connection, and every idle connection must be closed.

Each prints what it measured and exits with status 1 when a check fails. Every wait is bounded.
"""
import argparse
import asyncio
import os
import resource
import signal
import socket
import sys
import time
import urllib.parse

# Longer than any answer of a server that is not starved takes, even on a loaded machine of two
# cores; an answer later than this counts as none.
answer_limit = 20.0


def address(url):
    parts = urllib.parse.urlsplit(url)
    if parts.hostname != "127.0.0.1":
        sys.exit(f"http_clients.py: only 127.0.0.1 is a target, not {parts.hostname}")
    return parts.hostname, parts.port, parts.path or "/"


def request(method, path, extra=""):
    return f"{method} {path} HTTP/1.1\r\nHost: 127.0.0.1\r\n{extra}\r\n".encode()


async def read_response(reader, method):
    """Reads one response; returns (status, headers, body)."""
    head = await reader.readuntil(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split(" ")[1])
    headers = {}
    for line in lines[1:]:
        if line:
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
    length = int(headers.get("content-length", "0"))
    body = b"" if method == "HEAD" else await reader.readexactly(length)
    return status, headers, body


async def fetch_page(host, port, path):
    """One new client's GET; returns the seconds it took, or raises."""
    started = time.monotonic()
    reader, writer = await asyncio.open_connection(host, port)
    try:
        writer.write(request("GET", path, "Connection: close\r\n"))
        status, _, body = await read_response(reader, "GET")
        if status != 200 or b"<table>" not in body:
            raise RuntimeError(f"answer {status} of {len(body)} bytes")
        return time.monotonic() - started
    finally:
        writer.close()


async def pipeline(url, count, expected_page):
    host, port, path = address(url)
    with open(expected_page, "rb") as page_file:
        page = page_file.read()
    kinds = [("GET", path, 200, page), ("HEAD", path, 200, b""), ("GET", "/nothing", 404, b"Not found.\n")]
    sent = [kinds[at % len(kinds)] for at in range(count)]
    reader, writer = await asyncio.open_connection(host, port)
    writer.write(b"".join(request(method, target) for method, target, _, _ in sent))
    failures = []
    for at, (method, target, status, body) in enumerate(sent):
        try:
            got_status, headers, got_body = await asyncio.wait_for(read_response(reader, method), answer_limit)
        except (asyncio.TimeoutError, asyncio.IncompleteReadError, ConnectionError) as error:
            failures.append(f"request {at + 1} ({method} {target}): no answer ({type(error).__name__})")
            break
        if got_status != status or got_body != body:
            failures.append(f"request {at + 1} ({method} {target}): {got_status}, {len(got_body)} bytes")
        if method == "HEAD" and headers.get("content-length") != str(len(page)):
            failures.append(f"request {at + 1}: HEAD gives Content-Length {headers.get('content-length')}")
    # The connection is still good for one more request after the batch.
    if not failures:
        writer.write(request("GET", "/nothing", "Connection: close\r\n"))
        try:
            got_status, _, _ = await asyncio.wait_for(read_response(reader, "GET"), answer_limit)
            if got_status != 404:
                failures.append(f"the request after the batch: {got_status}")
        except (asyncio.TimeoutError, asyncio.IncompleteReadError, ConnectionError):
            failures.append("the request after the batch: no answer")
    writer.close()
    for failure in failures:
        print(f"FAIL: {count} pipelined requests: {failure}")
    if not failures:
        print(f"{count} pipelined requests: {count} answers in order")
    return not failures


class held_connection:
    """A connection kept open by a client; closed_after is when the server closed it."""

    def __init__(self, kind):
        self.kind = kind
        self.opened = None
        self.closed_after = None

    async def run(self, host, port, path, ready):
        if self.kind == "deaf":
            # A small receive buffer and a reader that holds little, so that the answers back up
            # into the server at once.
            sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            sock.setblocking(False)
            await asyncio.get_running_loop().sock_connect(sock, (host, port))
            reader, writer = await asyncio.open_connection(sock=sock, limit=4096)
        else:
            reader, writer = await asyncio.open_connection(host, port)
        self.opened = time.monotonic()
        try:
            if self.kind == "slow":
                writer.write(f"GET {path} HTTP/1.1\r\n".encode())
            elif self.kind == "answered":
                writer.write(request("GET", path))
            elif self.kind == "deaf":
                writer.write(request("GET", path) * 10000)
            ready.release()
            if self.kind == "answered":
                await read_response(reader, "GET")
                self.opened = time.monotonic()
            await self.wait_for_close(reader, writer, path)
        except (asyncio.IncompleteReadError, ConnectionError):
            pass
        self.closed_after = time.monotonic() - self.opened
        writer.close()

    async def wait_for_close(self, reader, writer, path):
        """Returns once the server has closed the connection, or raises ConnectionError."""
        line = 0
        while True:
            if self.kind == "deaf":
                # It reads nothing, so only a write finds that the server has closed.
                writer.write(request("GET", path))
                try:
                    await asyncio.wait_for(writer.drain(), 2.0)
                except asyncio.TimeoutError:
                    pass
                if writer.is_closing():
                    return
                continue
            if self.kind == "slow":
                writer.write(f"X-Slow-{line}: a header line every two seconds\r\n".encode())
                await writer.drain()
                line += 1
            # Whatever the server sends, a refusal or its end of the connection, ends the hold.
            try:
                await asyncio.wait_for(reader.read(4096), 2.0)
                return
            except asyncio.TimeoutError:
                pass


def raise_file_limit():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft != hard:
        resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))


async def probe_times(host, port, path, probes, interval, failures):
    times = []
    for at in range(probes):
        if at:
            await asyncio.sleep(interval)
        try:
            times.append(await asyncio.wait_for(fetch_page(host, port, path), answer_limit))
        except (asyncio.TimeoutError, OSError, RuntimeError, asyncio.IncompleteReadError) as error:
            failures.append(f"new client {at + 1}: no page ({type(error).__name__} {error})")
    return times


def describe_times(what, times):
    if times:
        shown = ", ".join(f"{seconds * 1000:.1f}" for seconds in times)
        print(f"{what}: {len(times)} answers, ms: {shown}; slowest {max(times) * 1000:.1f} ms")


async def hold(url, slow, idle, deaf, probes, limit):
    raise_file_limit()
    host, port, path = address(url)
    kinds = ["slow"] * slow + [("silent", "answered")[at % 2] for at in range(idle)] + ["deaf"] * deaf
    held = [held_connection(kind) for kind in kinds]
    ready = asyncio.Semaphore(0)
    tasks = [asyncio.ensure_future(connection.run(host, port, path, ready)) for connection in held]
    failures = []
    try:
        await asyncio.wait_for(asyncio.gather(*(ready.acquire() for _ in held)), answer_limit)
    except asyncio.TimeoutError:
        failures.append("the held connections could not all be made")
    print(f"held: {slow} slow clients, {idle} idle connections and {deaf} that do not read")
    times = await probe_times(host, port, path, probes, 0.0, failures)
    early = [connection for connection in held if connection.closed_after is not None]
    if early:
        failures.append(f"{len(early)} held connections were closed before the new clients had their pages")
    describe_times("new clients while they are held", times)
    if tasks:
        await asyncio.wait(tasks, timeout=limit)
    for kind in sorted(set(kinds)):
        of_kind = [connection for connection in held if connection.kind == kind]
        closed = [connection.closed_after for connection in of_kind if connection.closed_after is not None]
        if closed:
            print(f"{kind}: {len(closed)} of {len(of_kind)} closed by the server, "
                  f"after {min(closed):.1f} to {max(closed):.1f} s")
        if len(closed) != len(of_kind):
            failures.append(f"{len(of_kind) - len(closed)} {kind} connections still open after {limit} s")
    for task in tasks:
        task.cancel()
    await asyncio.gather(*tasks, return_exceptions=True)
    for failure in failures:
        print(f"FAIL: {failure}")
    return not failures


async def probe(url, probes, interval):
    host, port, path = address(url)
    failures = []
    times = await probe_times(host, port, path, probes, interval, failures)
    describe_times("new clients", times)
    for failure in failures:
        print(f"FAIL: {failure}")
    return not failures


async def locked(url, clients):
    """The page's requests wait for the database off the threads that serve the missing path."""
    host, port, path = address(url)
    started = time.monotonic()
    arrivals = []

    async def ask(target):
        reader, writer = await asyncio.open_connection(host, port)
        try:
            writer.write(request("GET", target, "Connection: close\r\n"))
            status, headers, _ = await asyncio.wait_for(read_response(reader, "GET"), answer_limit)
            arrivals.append((target, status, headers.get("retry-after"), time.monotonic() - started))
        finally:
            writer.close()

    pages = [asyncio.ensure_future(ask(path)) for _ in range(clients)]
    # The missing path goes last, once every page request has been sent.
    await asyncio.sleep(0.05)
    other = asyncio.ensure_future(ask("/nothing"))
    results = await asyncio.gather(*pages, other, return_exceptions=True)
    failures = [f"no answer ({type(result).__name__} {result})" for result in results if isinstance(result, BaseException)]
    for target, status, retry_after, _ in arrivals:
        if target == path and (status != 503 or retry_after != "1"):
            failures.append(f"the page while locked: {status}, Retry-After {retry_after}")
        if target != path and status != 404:
            failures.append(f"the missing path while locked: {status}")
    order = [target for target, _, _, _ in arrivals]
    if "/nothing" in order and order.index("/nothing") >= clients // 2:
        failures.append(f"the missing path was answered after {order.index('/nothing')} of the {clients} pages")
    times = {target: seconds for target, _, _, seconds in arrivals}
    page_times = [seconds for target, _, _, seconds in arrivals if target == path]
    if page_times and "/nothing" in times:
        print(f"locked: {len(page_times)} pages answered in {min(page_times) * 1000:.1f} to "
              f"{max(page_times) * 1000:.1f} ms; the missing path {(times['/nothing'] - 0.05) * 1000:.1f} ms "
              f"after it was sent, as answer {order.index('/nothing') + 1} of {len(order)}")
    for failure in failures[:10]:
        print(f"FAIL: {failure}")
    return not failures


async def stop(url, pid, clients, idle):
    """SIGTERM while requests are under way: each is answered, then the connection is closed."""
    host, port, path = address(url)
    connections = []
    for _ in range(clients + idle):
        reader, writer = await asyncio.open_connection(host, port)
        writer.write(request("GET", "/nothing"))
        status, _, _ = await asyncio.wait_for(read_response(reader, "GET"), answer_limit)
        if status != 404:
            print(f"FAIL: the first answer of a connection is {status}")
            return False
        connections.append((reader, writer))
    for reader, writer in connections[:clients]:
        writer.write(request("GET", path))
    await asyncio.gather(*(writer.drain() for _, writer in connections[:clients]))
    os.kill(pid, signal.SIGTERM)
    stopped = time.monotonic()

    async def last_answer(reader):
        """The one answer and then the end of the connection; the answer's status and headers."""
        status, headers, _ = await read_response(reader, "GET")
        rest = await reader.read()
        return status, headers, rest

    async def closed(reader):
        return await reader.read()

    answers = await asyncio.gather(*(asyncio.wait_for(last_answer(reader), answer_limit)
                                     for reader, _ in connections[:clients]), return_exceptions=True)
    ends = await asyncio.gather(*(asyncio.wait_for(closed(reader), answer_limit)
                                  for reader, _ in connections[clients:]), return_exceptions=True)
    elapsed = time.monotonic() - stopped
    for _, writer in connections:
        writer.close()
    failures = []
    statuses = {}
    for answer in answers:
        if isinstance(answer, BaseException):
            failures.append(f"a request under way got no answer ({type(answer).__name__})")
            continue
        status, headers, rest = answer
        statuses[status] = statuses.get(status, 0) + 1
        if status not in (200, 503) or rest:
            failures.append(f"a request under way: {status}, then {len(rest)} more bytes")
    closing = sum(1 for answer in answers if not isinstance(answer, BaseException)
                  and answer[1].get("connection") == "close")
    for end in ends:
        if isinstance(end, BaseException) or end:
            failures.append(f"an idle connection was not closed cleanly ({end!r:.60})")
    shown = ", ".join(f"{count} x {status}" for status, count in sorted(statuses.items()))
    print(f"stop: {clients} requests under way answered ({shown}), {closing} with Connection: close, "
          f"{idle} idle connections closed, all within {elapsed * 1000:.0f} ms of SIGTERM")
    for failure in failures[:10]:
        print(f"FAIL: {failure}")
    return not failures


def main():
    parser = argparse.ArgumentParser(description="Clients that a web server must survive.")
    commands = parser.add_subparsers(dest="command", required=True)
    piped = commands.add_parser("pipeline")
    piped.add_argument("url")
    piped.add_argument("count", type=int)
    piped.add_argument("expected_page")
    holding = commands.add_parser("hold")
    holding.add_argument("url")
    holding.add_argument("--slow", type=int, default=0)
    holding.add_argument("--idle", type=int, default=0)
    holding.add_argument("--deaf", type=int, default=0)
    holding.add_argument("--probes", type=int, default=5)
    holding.add_argument("--limit", type=float, default=30.0)
    probing = commands.add_parser("probe")
    probing.add_argument("url")
    probing.add_argument("--probes", type=int, default=5)
    probing.add_argument("--interval", type=float, default=1.0)
    locking = commands.add_parser("locked")
    locking.add_argument("url")
    locking.add_argument("--clients", type=int, default=100)
    stopping = commands.add_parser("stop")
    stopping.add_argument("url")
    stopping.add_argument("pid", type=int)
    stopping.add_argument("--clients", type=int, default=200)
    stopping.add_argument("--idle", type=int, default=20)
    chosen = parser.parse_args()
    if chosen.command == "pipeline":
        passed = asyncio.run(pipeline(chosen.url, chosen.count, chosen.expected_page))
    elif chosen.command == "hold":
        passed = asyncio.run(hold(chosen.url, chosen.slow, chosen.idle, chosen.deaf, chosen.probes, chosen.limit))
    elif chosen.command == "locked":
        passed = asyncio.run(locked(chosen.url, chosen.clients))
    elif chosen.command == "stop":
        raise_file_limit()
        passed = asyncio.run(stop(chosen.url, chosen.pid, chosen.clients, chosen.idle))
    else:
        passed = asyncio.run(probe(chosen.url, chosen.probes, chosen.interval))
    sys.exit(0 if passed else 1)


if __name__ == "__main__":
    main()
