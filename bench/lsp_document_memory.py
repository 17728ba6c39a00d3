"""Peak memory of tamro2cpp-lsp for one opened document, per byte of the document.

Usage: python3 bench/lsp_document_memory.py SERVER [MEGABYTES]

For documents of empty lines, of short lines and of long lines (MEGABYTES each,
default 10), the server is started, the document opened, its diagnostics awaited,
and the server shut down; the server's own peak resident memory (VmHWM in
/proc/PID/status, read after the shutdown answer and before the exit, so Linux
only) is printed, and the peak less that of a run with a one-line document as a
multiple of the document's size. (The peak that wait4 gives a child of this
script starts at the script's own, which is taken over at the fork.)
"""

import json
import subprocess
import sys

from lsp_peer import frame, peak_memory

KINDS = {
    "empty lines": "\n",
    "short lines": "<p>${item.name}</p>\n",
    "long lines": "<p>" + "x" * 100000 + "${item.name}</p>\n",
}


def read_message(stream):
    length = None
    while True:
        line = stream.readline()
        if not line:
            raise SystemExit("the server closed its output")
        if line in (b"\r\n", b"\n"):
            break
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value)
    return json.loads(stream.read(length))


def peak_for(server, body):
    """The server's peak resident bytes with a document of the body opened."""
    text = "% namespace n {\n$class big\n% void f() {\n" + body + "% }\n$endclass\n% }\n"
    process = subprocess.Popen([server], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    messages = [
        {"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {"capabilities": {}}},
        {"jsonrpc": "2.0", "method": "textDocument/didOpen",
         "params": {"textDocument": {"uri": "file:///memory.tpl", "version": 1, "languageId": "tamro",
                                     "text": text}}},
        {"jsonrpc": "2.0", "id": 2, "method": "shutdown"},
    ]
    process.stdin.write(b"".join(frame(m) for m in messages))
    process.stdin.flush()
    diagnostics = None
    while True:
        message = read_message(process.stdout)
        if message.get("method") == "textDocument/publishDiagnostics":
            diagnostics = message["params"]["diagnostics"]
        if message.get("id") == 2:
            break
    peak = peak_memory(process.pid)
    if not peak:
        raise SystemExit("no VmHWM for process %d" % process.pid)
    process.stdin.write(frame({"jsonrpc": "2.0", "method": "exit"}))
    process.stdin.close()
    process.wait()
    process.stdout.close()
    if diagnostics != []:
        raise SystemExit("unexpected diagnostics: %r" % diagnostics)
    return peak, len(text.encode())


def main():
    server = sys.argv[1]
    megabytes = float(sys.argv[2]) if len(sys.argv) > 2 else 10
    base, _ = peak_for(server, "x\n")
    print("peak with a one-line document: %.1f MB" % (base / 1e6))
    for kind, line in KINDS.items():
        body = line * max(1, int(megabytes * 1e6) // len(line))
        peak, size = peak_for(server, body)
        print("%-12s document %7.1f MB  peak %8.1f MB  (peak - one-line peak) / size = %6.1f"
              % (kind, size / 1e6, peak / 1e6, (peak - base) / size))


if __name__ == "__main__":
    main()
