"""A scripted client of tamro2cpp-lsp over pipes, with a deadline on every wait.

    server = Server(path)                 # starts the server
    server.request("initialize", {...})   # sends, waits for the response, gives it
    server.notify("textDocument/didOpen", {...})
    server.wait_for(lambda m: m.get("method") == "textDocument/publishDiagnostics")
    server.close()                        # always: ends the process if still running
    wait_until(lambda: ..., what="...")   # polls a condition, with a deadline
    peak_memory(server.process.pid)       # the process's peak resident memory

TAMRO2CPP_TEST_WRAPPER, when set, goes in front of the server's command line
(valgrind, for instance, with its report in a file: standard output is the protocol's).
"""

import json
import os
import queue
import shlex
import shutil
import subprocess
import threading
import time

TIMEOUT = 30.0


def frame(body: bytes) -> bytes:
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


def encode(message) -> bytes:
    return frame(json.dumps(message).encode("utf-8"))


def command(path, args=()):
    """The command line that runs the server, behind TAMRO2CPP_TEST_WRAPPER when set. The
    wrapper's program is found on the test's own PATH, which the server's may lack."""
    wrapper = shlex.split(os.environ.get("TAMRO2CPP_TEST_WRAPPER", ""))
    if wrapper:
        wrapper[0] = shutil.which(wrapper[0]) or wrapper[0]
    return [*wrapper, path, *args]


class Server:
    def __init__(self, path, args=(), env=None, cwd=None):
        self.process = subprocess.Popen(command(path, args), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=env, cwd=cwd)
        self.messages = queue.Queue()
        self.next_id = 1
        self.pending = []
        # Cleared to play a client that stops reading what the server sends.
        self.reading = threading.Event()
        self.reading.set()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        stream = self.process.stdout
        while True:
            self.reading.wait()
            headers = {}
            while True:
                line = stream.readline()
                if not line:
                    self.messages.put(None)
                    return
                line = line.strip()
                if not line:
                    break
                name, _, value = line.partition(b":")
                headers[name.strip().lower()] = value.strip()
            length = int(headers[b"content-length"])
            body = stream.read(length)
            if len(body) < length:
                self.messages.put(None)
                return
            self.messages.put(json.loads(body))

    def send_bytes(self, data: bytes):
        self.process.stdin.write(data)
        self.process.stdin.flush()

    def notify(self, method, params=None):
        message = {"jsonrpc": "2.0", "method": method}
        if params is not None:
            message["params"] = params
        self.send_bytes(encode(message))

    def send_request(self, method, params=None):
        request_id = self.next_id
        self.next_id += 1
        message = {"jsonrpc": "2.0", "id": request_id, "method": method}
        if params is not None:
            message["params"] = params
        self.send_bytes(encode(message))
        return request_id

    def request(self, method, params=None):
        request_id = self.send_request(method, params)
        return self.wait_for(lambda m: m.get("id") == request_id and "method" not in m)

    def wait_for(self, wanted, timeout=TIMEOUT):
        """The first message, kept or newly read, for which wanted is true."""
        for i, message in enumerate(self.pending):
            if wanted(message):
                return self.pending.pop(i)
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("no wanted message within %.0f s; kept: %r" % (timeout, self.pending[-5:]))
            try:
                message = self.messages.get(timeout=left)
            except queue.Empty:
                continue
            if message is None:
                raise AssertionError("the server closed its output; kept: %r" % self.pending[-5:])
            if wanted(message):
                return message
            self.pending.append(message)

    def diagnostics(self, uri, timeout=TIMEOUT):
        message = self.wait_for(lambda m: m.get("method") == "textDocument/publishDiagnostics"
                                and m["params"]["uri"] == uri, timeout)
        return message["params"]["diagnostics"]

    def initialize(self, root=None, options=None, capabilities=None):
        params = {"processId": os.getpid(), "capabilities": capabilities or {},
                  "rootUri": "file://" + root if root else None}
        if root:
            params["workspaceFolders"] = [{"uri": "file://" + root, "name": "root"}]
        if options is not None:
            params["initializationOptions"] = options
        response = self.request("initialize", params)
        self.notify("initialized", {})
        return response

    def wait_exit(self, timeout=TIMEOUT):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the server did not exit within %.0f s" % timeout)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
            try:
                stream.close()
            except OSError:
                pass


def wait_until(condition, timeout=TIMEOUT, what="the condition"):
    """The first true value of condition(), polled until the deadline."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("%s did not hold within %.0f s" % (what, timeout))


def peak_memory(pid):
    """The process's peak resident memory, in bytes (VmHWM); under Wine, the Windows program's."""
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    raise AssertionError("no VmHWM")
