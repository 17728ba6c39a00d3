"""What the language server's benchmarks share: a process spoken to in LSP over pipes, and the peak
memory of a process.

    peer = Peer([server])                          # starts it; each message read is queued
    peer.request("initialize", {...})              # sends, waits for the answer, gives it
    arrived, message = peer.wait_for(lambda m: m.get("method") == "textDocument/publishDiagnostics")
    peer.close()                                   # shutdown and exit, or a kill
    peak_memory(pid)                               # VmHWM in bytes, 0 once the process has gone
"""

import json
import queue
import subprocess
import threading
import time


def frame(message):
    body = json.dumps(message).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


class Peer:
    """A process spoken to in LSP over pipes; each message read is queued with its arrival time.
    A wait gives up after timeout seconds unless it is given another."""

    def __init__(self, command, timeout=120.0):
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        self.messages = queue.Queue()
        self.next_id = 1
        self.timeout = timeout
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        stream = self.process.stdout
        while True:
            length = None
            while True:
                line = stream.readline()
                if not line:
                    self.messages.put((time.perf_counter(), None))
                    return
                if not line.strip():
                    break
                name, _, value = line.partition(b":")
                if name.strip().lower() == b"content-length":
                    length = int(value)
            body = stream.read(length)
            self.messages.put((time.perf_counter(), json.loads(body)))

    def send(self, message):
        """Writes the message; gives the time just before the write, since a large message's write
        returns only once the peer has read it, perhaps after it has already answered."""
        data = frame(dict(message, jsonrpc="2.0"))
        sent = time.perf_counter()
        self.process.stdin.write(data)
        self.process.stdin.flush()
        return sent

    def wait_for(self, wanted, timeout=None):
        """The arrival time and the first message for which wanted is true; requests of the peer
        are answered with null on the way, as the server answers clangd's."""
        timeout = self.timeout if timeout is None else timeout
        deadline = time.monotonic() + timeout
        while True:
            try:
                arrived, message = self.messages.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                raise SystemExit("no wanted message within %.0f s" % timeout)
            if message is None:
                raise SystemExit("a peer closed its output")
            if "method" in message and "id" in message:
                items = len(message.get("params", {}).get("items", [])) if message["method"] == \
                    "workspace/configuration" else 0
                self.send({"id": message["id"], "result": [None] * items if items else None})
                continue
            if wanted(message):
                return arrived, message

    def request(self, method, params):
        request_id = self.next_id
        self.next_id += 1
        self.send({"id": request_id, "method": method, "params": params})
        return self.wait_for(lambda m: m.get("id") == request_id and "method" not in m)[1]

    def close(self):
        if self.process.poll() is None:
            try:
                self.request("shutdown", None)
                self.send({"method": "exit"})
                self.process.wait(timeout=30)
            except (SystemExit, OSError, subprocess.TimeoutExpired):
                self.process.kill()
        self.process.wait()


def peak_memory(pid):
    """The peak resident memory of a running process (VmHWM in /proc/PID/status), in bytes; 0 once
    it has gone."""
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0
