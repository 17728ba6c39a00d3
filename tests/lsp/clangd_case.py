"""What the tests of the language server with clangd beside it share: a case that runs the server
over a folder of its own, and the helpers of their checks.

    clangd_case.SERVER = path                    # the server that the cases run, set by main()
    class WithoutClangd(ClangdCase):
        def test_x(self):
            self.start({"clangd": {"path": ""}})  # the initialization options
            uri = self.open("page.tpl", PAGE)
"""

import os
import shutil
import stat
import tempfile
import unittest

from lsp_client import Server

SERVER = None

PAGE = "% namespace site {\n$class page\n% void render() {\nHello ${name}!\n% }\n$endclass\n% }\n"
OFF = "C++ features are off: %s; the template features work as before"


def uri_of(path):
    return "file://" + path


def open_params(uri, text, version=1):
    return {"textDocument": {"uri": uri, "languageId": "tamro", "version": version, "text": text}}


def apply_change(text, change):
    """The text with a ranged change applied, its columns counted in UTF-16 units of ASCII text."""
    lines = text.split("\n")
    def offset(position):
        return sum(len(line) + 1 for line in lines[:position["line"]]) + position["character"]
    start, end = offset(change["range"]["start"]), offset(change["range"]["end"])
    return text[:start] + change["text"] + text[end:]


def children(pid):
    """The process ids of the children of a process, of any of its threads, from /proc."""
    found = []
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/children" % (pid, task)) as listing:
                found += [int(word) for word in listing.read().split()]
    except OSError:
        pass
    return found


class ClangdCase(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.server = None

    def start(self, options=None, env=None, cwd=None):
        self.server = Server(SERVER, env=env, cwd=cwd)
        self.addCleanup(self.server.close)
        self.server.initialize(root=self.folder, options=options)
        return self.server

    def open(self, name, text):
        uri = uri_of(os.path.join(self.folder, name))
        self.server.notify("textDocument/didOpen", open_params(uri, text))
        return uri

    def script(self, name, text):
        path = os.path.join(self.folder, name)
        with open(path, "w") as out:
            out.write(text)
        os.chmod(path, stat.S_IRWXU)
        return path

    def notice(self, timeout=30.0):
        message = self.server.wait_for(lambda m: m.get("method") == "window/showMessage", timeout)
        self.assertEqual(message["params"]["type"], 3)
        return message["params"]["message"]

    def assert_no_notice(self):
        """No notice among what the server has sent once it answers a request sent now."""
        self.server.request("textDocument/documentSymbol", {"textDocument": {"uri": uri_of("/none.tpl")}})
        self.assertFalse([m for m in self.server.pending if m.get("method") == "window/showMessage"])

    def assert_template_features_work(self):
        broken = self.open("broken.tpl", PAGE.replace("${name}", "${name"))
        [diagnostic] = self.server.diagnostics(broken)
        self.assertEqual(diagnostic["source"], "tamro2cpp")
        self.assertEqual(diagnostic["range"]["start"]["line"], 3)
        page = self.open("page.tpl", PAGE)
        # No template error; clangd may have its say on the C++ (the page names no data type).
        self.assertEqual([d for d in self.server.diagnostics(page) if d["source"] != "clangd"], [])
        symbols = self.server.request("textDocument/documentSymbol", {"textDocument": {"uri": page}})
        self.assertEqual(symbols["result"][0]["name"], "page")
        hover = self.server.request("textDocument/hover",
                                    {"textDocument": {"uri": page}, "position": {"line": 3, "character": 2}})
        self.assertIn("_serialize.escape(name)", hover["result"]["contents"]["value"])
