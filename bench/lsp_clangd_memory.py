"""clangd's peak memory with many open templates, and the diagnostics of the one being edited.

Usage: python3 bench/lsp_clangd_memory.py SERVER TOOL [--templates N] [--clangd PATH]

Writes a project to a temporary folder (the example site's templates, its data header, the headers
of its layout and widgets translated by TOOL, and a compile database), then runs SERVER with the
real clangd and opens N copies of examples/site/home.tpl (50 by default), one after another, each
once the one before has had clangd's diagnostics. It then edits the first copy (a misspelt member
in one of its `${}`) and waits for clangd's diagnostic of it. Prints clangd's peak resident memory
(VmHWM, of clangd and of what it started), the server's, and the diagnostics of the edited copy.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

from lsp_peer import Peer, peak_memory

HERE = os.path.dirname(os.path.abspath(__file__))
SITE = os.path.normpath(os.path.join(HERE, "..", "examples", "site"))
RUNTIME_INCLUDE = os.path.normpath(os.path.join(HERE, "..", "runtime", "include"))
TIMEOUT = 300.0


def descendants(pid):
    """The processes that the process started, and theirs."""
    found = []
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/children" % (pid, task)) as children:
                for child in children.read().split():
                    found.append(int(child))
                    found.extend(descendants(int(child)))
        except OSError:
            pass
    return found


def make_project(folder, tool):
    for name in ("home.tpl", "layout.tpl", "widgets.tpl", "shop_data.h"):
        shutil.copy(os.path.join(SITE, name), folder)
    for name in ("layout", "widgets"):
        subprocess.run([tool, "--html", "--output", os.path.join(folder, name + ".h"),
                        os.path.join(folder, name + ".tpl")], check=True)
    with open(os.path.join(folder, "main.cpp"), "w") as out:
        out.write('#include "shop_data.h"\nint main() {}\n')
    with open(os.path.join(folder, "compile_commands.json"), "w") as out:
        json.dump([{"directory": folder, "file": os.path.join(folder, "main.cpp"),
                    "arguments": ["c++", "-std=c++17", "-I" + folder, "-I" + RUNTIME_INCLUDE, "-c",
                                  os.path.join(folder, "main.cpp")]}], out)


def clangd_published(uri, version=None):
    def wanted(m):
        return m.get("method") == "textDocument/publishDiagnostics" and m["params"]["uri"] == uri \
            and (version is None or m["params"].get("version") == version) \
            and any(d.get("source") == "clangd" for d in m["params"]["diagnostics"])
    return wanted


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("server")
    parser.add_argument("tool")
    parser.add_argument("--templates", type=int, default=50)
    parser.add_argument("--clangd", default=shutil.which("clangd"))
    args = parser.parse_args()
    if not args.clangd:
        raise SystemExit("no clangd on PATH; name one with --clangd")
    folder = tempfile.mkdtemp(prefix="tamro-clangd-memory-")
    server = None
    try:
        make_project(folder, os.path.abspath(args.tool))
        with open(os.path.join(folder, "home.tpl")) as source:
            # The page's data has no type: a data line of its own makes clangd check and report it.
            home = source.read().replace(
                "% namespace site {", "% #include \"shop_data.h\"\n% // tamro: data site::shop_data\n% namespace site {", 1)
        server = Peer([os.path.abspath(args.server)], TIMEOUT)
        server.request("initialize", {"processId": os.getpid(), "rootUri": "file://" + folder, "capabilities": {},
                                      "workspaceFolders": [{"uri": "file://" + folder, "name": "site"}],
                                      "initializationOptions": {"tamro": {
                                          "html": True, "clangd": {"path": os.path.abspath(args.clangd)}}}})
        server.send({"method": "initialized", "params": {}})
        uris = []
        # Each copy with a misspelt member of its own, so that clangd has a diagnostic to publish.
        wrong = home.replace("${data.title}", "${data.titel}")
        for n in range(args.templates):
            path = os.path.join(folder, "home%d.tpl" % n)
            with open(path, "w") as out:
                out.write(wrong)
            uri = "file://" + path
            uris.append(uri)
            server.send({"method": "textDocument/didOpen", "params": {"textDocument": {
                "uri": uri, "languageId": "tamro", "version": 1, "text": wrong}}})
            server.wait_for(clangd_published(uri))
        # The first copy edited: fixed, then misspelt again.
        server.send({"method": "textDocument/didChange", "params": {"textDocument": {"uri": uris[0], "version": 2},
                                                                    "contentChanges": [{"text": home}]}})
        server.send({"method": "textDocument/didChange", "params": {"textDocument": {"uri": uris[0], "version": 3},
                                                                    "contentChanges": [{"text": wrong}]}})
        edited = server.wait_for(clangd_published(uris[0], 3))[1]["params"]["diagnostics"]
        clangd = sum(peak_memory(pid) for pid in descendants(server.process.pid))
        own = peak_memory(server.process.pid)
    finally:
        if server:
            server.close()
        shutil.rmtree(folder, ignore_errors=True)
    print("%d open copies of examples/site/home.tpl: clangd's peak memory %.0f MiB, the server's %.0f MiB"
          % (args.templates, clangd / 2 ** 20, own / 2 ** 20))
    print("diagnostics of the edited copy: %s" % json.dumps(
        [(d["range"]["start"]["line"], d["range"]["start"]["character"], d["message"]) for d in edited]))


if __name__ == "__main__":
    sys.exit(main())
