"""The language server driven over pipes: every feature and every malformed case.

Usage: python3 lsp_protocol_test.py SERVER TOOL
(TOOL is tamro2cpp, whose own verdict on each broken template the diagnostics must repeat.)
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

from lsp_client import Server, command, encode, frame, peak_memory

SERVER = TOOL = None

BROKEN = "% namespace site {\n$class page\n% void render() {\nHello ${name\n% }\n$endclass\n% }\n"
FIXED = "% namespace site {\n$class page\n% void render() {\nHello ${name}!\n% }\n$endclass\n% }\n"


def run_server(*args):
    """Runs the server to its end with the arguments, behind TAMRO2CPP_TEST_WRAPPER when set."""
    return subprocess.run(command(SERVER, args), capture_output=True, timeout=60, stdin=subprocess.DEVNULL)


def uri_of(path):
    return "file://" + path


def open_params(uri, text, version=1):
    return {"textDocument": {"uri": uri, "languageId": "tamro", "version": version, "text": text}}


def tool_verdict(text, strict=True):
    """The tool's gnu-format error for a template: (0-based line, UTF-16 column or None, message), the
    message followed by the text of a note line if one follows; or None."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "t.tpl")
        with open(path, "wb") as out:
            out.write(text.encode("utf-8", "surrogateescape"))
        options = ["--strict"] if strict else []
        # The tool runs behind the same wrapper as the server (Wine for a Windows build).
        args = command(TOOL, [*options, "--error-format", "gnu", "--output", os.path.join(folder, "t.h"), path])
        run = subprocess.run(args, capture_output=True, timeout=60)
        if run.returncode == 0:
            return None
        error, *notes = run.stderr.decode("utf-8", "surrogateescape").rstrip("\n").split("\n")
        prefix = path + ":"
        assert error.startswith(prefix), error
        place, _, message = error[len(prefix):].partition(": error: ")
        for note in notes:
            assert note.startswith(path + ":1:1: note: "), note
            message += "\n" + note.partition(": note: ")[2]
        number, _, column = place.partition(":")
        line = text.split("\n")[int(number) - 1].encode("utf-8", "surrogateescape")
        # The tool counts bytes from 1, the server UTF-16 units from 0.
        units = None
        if column:
            before = line[: int(column) - 1].decode("utf-8", "replace")
            units = len(before.encode("utf-16-le")) // 2
        return int(number) - 1, units, message


class ServerCase(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.server = Server(SERVER)
        self.addCleanup(lambda: self.server.close())

    def open(self, name, text, version=1):
        uri = uri_of(os.path.join(self.folder, name))
        self.server.notify("textDocument/didOpen", open_params(uri, text, version))
        return uri


class Lifecycle(ServerCase):
    def test_requests_before_initialize_are_refused_and_notifications_dropped(self):
        self.server.notify("textDocument/didOpen", open_params("file:///x.tpl", BROKEN))
        response = self.server.request("textDocument/documentSymbol", {"textDocument": {"uri": "file:///x.tpl"}})
        self.assertEqual(response["error"]["code"], -32002)
        self.server.initialize()
        # The document sent before initialize was never opened.
        response = self.server.request("textDocument/documentSymbol", {"textDocument": {"uri": "file:///x.tpl"}})
        self.assertEqual(response["error"]["code"], -32602)

    def test_initialize_names_the_capabilities(self):
        response = self.server.initialize()
        capabilities = response["result"]["capabilities"]
        self.assertEqual(capabilities["textDocumentSync"]["change"], 1)
        for provider in ("documentSymbolProvider", "foldingRangeProvider", "definitionProvider", "hoverProvider"):
            self.assertTrue(capabilities[provider], provider)
        self.assertEqual(response["result"]["serverInfo"]["name"], "tamro2cpp-lsp")
        again = self.server.request("initialize", {"capabilities": {}})
        self.assertEqual(again["error"]["code"], -32600)

    def test_shutdown_then_exit_ends_with_status_0(self):
        self.server.initialize()
        self.assertIsNone(self.server.request("shutdown")["result"])
        self.assertEqual(self.server.request("textDocument/hover", {})["error"]["code"], -32600)
        self.server.notify("exit")
        self.assertEqual(self.server.wait_exit(), 0)

    def test_exit_without_shutdown_ends_with_status_1(self):
        self.server.initialize()
        self.server.notify("exit")
        self.assertEqual(self.server.wait_exit(), 1)

    def test_exit_before_initialize_ends_with_status_1(self):
        self.server.notify("exit")
        self.assertEqual(self.server.wait_exit(), 1)

    def test_end_of_input_without_exit_ends_with_status_1(self):
        self.server.initialize()
        self.server.process.stdin.close()
        self.assertEqual(self.server.wait_exit(), 1)

    def test_invalid_option_values_are_usage_errors(self):
        for args in (["--max-message-size"], ["--max-message-size", "0"], ["--max-message-size", "1k"],
                     ["--client-read-timeout", "-1"], ["--client-read-timeout="]):
            with self.subTest(args=args):
                run = run_server(*args)
                self.assertEqual(run.returncode, 1)
                self.assertIn(b"ERROR: ", run.stderr)
                self.assertIn(b"Usage: tamro2cpp-lsp", run.stderr)

    def test_help_and_version(self):
        run = run_server("--help")
        self.assertEqual(run.returncode, 0)
        self.assertIn(b"tamro.strict", run.stdout)
        run = run_server("--version")
        self.assertTrue(run.stdout.startswith(b"tamro2cpp-lsp "))
        run = run_server("--bogus")
        self.assertEqual(run.returncode, 1)
        self.assertIn(b"Usage: tamro2cpp-lsp", run.stderr)


class Malformed(ServerCase):
    def expect_error(self, data, code, request_id=None):
        self.server.send_bytes(data)
        message = self.server.wait_for(lambda m: "error" in m and m.get("id") == request_id)
        self.assertEqual(message["error"]["code"], code, message)

    def test_each_malformed_message_gets_its_error_and_the_server_goes_on(self):
        self.server.initialize()
        cases = [
            (frame(b"{not json"), -32700, None),
            (frame(b'{"jsonrpc":"2.0","id":1,"method":"x"'), -32700, None),  # cut short inside the body
            (frame(b"[1,2]"), -32600, None),
            (frame(b'"text"'), -32600, None),
            (frame(b'{"jsonrpc":"2.0","id":7}'), -32600, 7),
            (frame(b'{"jsonrpc":"2.0","id":{"a":1},"method":"shutdown"}'), -32600, None),
            (frame(b'{"jsonrpc":"2.0","id":8,"method":"textDocument/hover","params":5}'), -32600, 8),
            (frame(b'{"jsonrpc":"2.0","id":9,"method":"textDocument/hover","params":{}}'), -32602, 9),
            (frame(b'{"jsonrpc":"2.0","id":10,"method":"no/such/method"}'), -32601, 10),
            (frame(b'{"jsonrpc":"2.0","id":"s","method":"$/private"}'), -32601, "s"),
            (frame(b'{"jsonrpc":"2.0","id":11,"method":"textDocument/definition",'
                   b'"params":{"textDocument":{"uri":"file:///none"},"position":{"line":-1,"character":0}}}'),
             -32602, 11),
            (b"Content-Type: x\r\n\r\n", -32700, None),
            (b"Content-Length: twelve\r\n\r\n", -32700, None),
            (frame(b"\xff\xfe{\x00}"), -32700, None),
            (frame(b"[" * 200000 + b"]" * 200000), -32600, None),  # nested deeper than any stack
        ]
        for data, code, request_id in cases:
            with self.subTest(data=data[:60]):
                self.expect_error(data, code, request_id)
        # Still answering: an unknown notification gets nothing, a real request its result.
        self.server.notify("no/such/notification", {})
        uri = self.open("a.tpl", FIXED)
        self.assertEqual(self.server.diagnostics(uri), [])
        self.assertIsNone(self.server.request("shutdown")["result"])

    def test_garbage_before_a_header_and_split_writes(self):
        self.server.initialize()
        uri = uri_of(os.path.join(self.folder, "a.tpl"))
        data = encode({"jsonrpc": "2.0", "method": "textDocument/didOpen", "params": open_params(uri, BROKEN)})
        # Remains of a broken message in front of the header, and then one byte per write.
        self.server.send_bytes(b"}}garbage")
        for i in range(len(data)):
            self.server.send_bytes(data[i:i + 1])
        self.assertEqual(len(self.server.diagnostics(uri)), 1)

    def test_truncated_message_at_end_of_input(self):
        self.server.initialize()
        self.server.send_bytes(b"Content-Length: 100\r\n\r\n{\"jsonrpc\":")
        self.server.process.stdin.close()
        self.assertEqual(self.server.wait_exit(), 1)

    def test_content_length_over_the_limit_ends_the_server_unread(self):
        # The body never comes: a server that waited for it, or skipped it, would not exit.
        cases = [
            ([], b"9999999999999999999", b"67108864"),
            (["--max-message-size", "1000"], b"1001", b"1000"),
            (["--max-message-size=1000"], b"99999999999999999999999", b"1000"),
        ]
        for args, length, limit in cases:
            with self.subTest(args=args, length=length):
                server = Server(SERVER, args)
                try:
                    server.initialize()
                    server.send_bytes(b"Content-Length: " + length + b"\r\n\r\n{")
                    self.assertEqual(server.wait_exit(), 1)
                    self.assertIn(b"ERROR: Message of " + length + b" bytes is larger than --max-message-size "
                                  + limit, server.process.stderr.read())
                finally:
                    server.close()

    def test_message_at_the_limit_is_read(self):
        server = Server(SERVER, ["--max-message-size", "1000"])
        self.addCleanup(server.close)
        server.initialize()
        body = json.dumps({"jsonrpc": "2.0", "id": 99, "method": "shutdown"}).encode()
        body += b" " * (1000 - len(body))
        server.send_bytes(frame(body))
        self.assertIsNone(server.wait_for(lambda m: m.get("id") == 99)["result"])


class Diagnostics(ServerCase):
    def test_broken_then_fixed_then_saved(self):
        self.server.initialize()
        uri = self.open("page.tpl", BROKEN)
        [diagnostic] = self.server.diagnostics(uri)
        line, column, message = tool_verdict(BROKEN)
        # The unfinished command, from its "$" to the end of the line.
        self.assertEqual(diagnostic["range"]["start"], {"line": line, "character": column})
        self.assertEqual(column, len("Hello "))
        self.assertEqual(diagnostic["range"]["end"], {"line": line, "character": len("Hello ${name")})
        self.assertEqual(diagnostic["message"], message)
        self.assertEqual(diagnostic["severity"], 1)
        self.assertEqual(diagnostic["source"], "tamro2cpp")
        self.server.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": 2},
                                                      "contentChanges": [{"text": FIXED}]})
        self.assertEqual(self.server.diagnostics(uri), [])
        self.server.notify("textDocument/didSave", {"textDocument": {"uri": uri}, "text": BROKEN})
        self.assertEqual(len(self.server.diagnostics(uri)), 1)
        self.server.notify("textDocument/didClose", {"textDocument": {"uri": uri}})
        self.assertEqual(self.server.diagnostics(uri), [])

    def test_every_kind_of_error_matches_the_tool(self):
        self.server.initialize()
        templates = [
            "% {\n",
            "% }\n",
            "$class a\n$class b\n",
            "$class\n",
            "$class a b\n",
            "$member x y\n",
            "hello\n",
            "% namespace n {\n$class a\n% void f() {\n$x\n% }\n$endclass\n% }\n",
            "% namespace n {\n$class a\n% void f() {\n${}\n% }\n$endclass\n% }\n",
            "$endclass\n",
            "% namespace n {\n$class a\n% }\n",
            "$class 9lives\n$endclass\n",
            "% namespace n {\n$class a\n% void f() {\n\xe9t\xe9 $raw{x\n% }\n$endclass\n% }",
            "% namespace n {\n$class a\n% void f() {\n\U0001f600 $\x1b[1m\n% }\n$endclass\n% }\n",
            "$class card\r\n$endclass\r\n",
            "\ufeff% namespace n {\n% }\n",
            "% int n = 2; // note \\\n% int m;\n",
            "",
            FIXED,
        ]
        for number, text in enumerate(templates):
            with self.subTest(text=text):
                uri = self.open("t%d.tpl" % number, text)
                diagnostics = self.server.diagnostics(uri)
                verdict = tool_verdict(text)
                if verdict is None:
                    self.assertEqual(diagnostics, [])
                else:
                    self.assertEqual(len(diagnostics), 1)
                    start = diagnostics[0]["range"]["start"]
                    line, column, message = verdict
                    self.assertEqual((start["line"], diagnostics[0]["message"]), (line, message))
                    self.assertEqual(start["character"], 0 if column is None else column)

    def test_strict_setting(self):
        text = "$endclass\n"
        self.server.initialize(options={"tamro": {"strict": False}})
        uri = self.open("t.tpl", text)
        self.assertEqual(self.server.diagnostics(uri), [])
        self.server.notify("workspace/didChangeConfiguration", {"settings": {"tamro": {"strict": True}}})
        [diagnostic] = self.server.diagnostics(uri)
        self.assertEqual(diagnostic["message"], tool_verdict(text)[2])
        self.assertIsNone(tool_verdict(text, strict=False))

    def test_any_characters_in_a_document(self):
        self.server.initialize()
        texts = ["\x00\x01\x7f\r\n\ud7ff\ue000\U0010ffff $\x00{\n", "%\x00{\n% }\n", "\r\r\r", "$" * 10000]
        for number, text in enumerate(texts):
            with self.subTest(number=number):
                uri = self.open("any%d.tpl" % number, text)
                diagnostics = self.server.diagnostics(uri)
                verdict = tool_verdict(text)
                got = [(d["range"]["start"]["line"], d["range"]["start"]["character"], d["message"]) for d in diagnostics]
                self.assertEqual(got, [verdict] if verdict else [])
        # A lone surrogate is no text at all: refused as JSON, and the server goes on.
        self.server.send_bytes(frame(b'{"jsonrpc":"2.0","method":"textDocument/didOpen","params":'
                                     b'{"textDocument":{"uri":"file:///s.tpl","version":1,"text":"\\ud800"}}}'))
        self.server.wait_for(lambda m: m.get("error", {}).get("code") == -32700)
        self.assertIsNone(self.server.request("shutdown")["result"])

    def test_huge_document(self):
        self.server.initialize()
        body = "<p>${item.name} and $raw{item.html}</p>\n" * 600000  # about 25 MB
        text = "% namespace n {\n$class big\n% void f() {\n" + body + "% }\n$endclass\n% }\n"
        uri = self.open("big.tpl", text)
        self.assertEqual(self.server.diagnostics(uri, timeout=120), [])
        broken = text.replace("$endclass", "$member", 1)
        self.server.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": 2},
                                                      "contentChanges": [{"text": broken}]})
        [diagnostic] = self.server.diagnostics(uri, timeout=120)
        self.assertEqual(diagnostic["range"]["start"]["line"], 600004)
        symbols = self.server.request("textDocument/documentSymbol", {"textDocument": {"uri": uri}})
        self.assertEqual(symbols["result"][0]["name"], "big")

    def test_peak_memory_is_at_most_ten_times_the_document(self):
        # The copies that the framing, the parse and the document store make of a document's
        # text, and what the analysis keeps per line: runs of text or blank lines at one depth
        # share one record, so a document of empty or short lines costs no more than its text.
        if os.environ.get("TAMRO2CPP_TEST_WRAPPER") or os.environ.get("TAMRO2CPP_TEST_SANITIZED") \
                or not os.path.exists("/proc/self/status"):
            self.skipTest("no memory figure of the server to read here")
        head, tail = "% namespace n {\n$class big\n% void f() {\n", "% }\n$endclass\n% }\n"
        documents = {
            "empty lines": "\n" * (4 << 20),
            "short lines": head + "<p>${item.name}</p>\n" * (200 << 10) + tail,
            "long lines": head + ("<p>" + "x" * 100000 + "${a}</p>\n") * 200 + tail,
        }
        for name, text in documents.items():
            with self.subTest(name):
                # A server of its own for each document, so that each peak is that document's.
                self.server.close()
                self.server = Server(SERVER)
                self.server.initialize()
                uri = self.open(name.replace(" ", "_") + ".tpl", text)
                self.assertEqual(self.server.diagnostics(uri, timeout=120), [])
                self.assertLess(peak_memory(self.server.process.pid), 10 * len(text) + (32 << 20))

    def test_slow_client_does_not_block_the_server(self):
        self.server.initialize()
        uri = self.open("page.tpl", FIXED)
        self.server.diagnostics(uri)
        # Far more answers than a pipe holds, sent while nothing is read: a server that
        # waited on its output would stop reading, and these writes would never finish.
        done = threading.Event()
        count = 3000

        def write_all():
            for _ in range(count):
                self.server.send_request("textDocument/hover",
                                         {"textDocument": {"uri": uri}, "position": {"line": 3, "character": 0}})
            done.set()

        self.server.reading.clear()
        writer = threading.Thread(target=write_all, daemon=True)
        writer.start()
        self.assertTrue(done.wait(60), "the server stopped reading while its answers waited")
        self.server.reading.set()
        last = self.server.next_id - 1
        self.server.wait_for(lambda m: m.get("id") == last, timeout=60)


class UnreadOutput(ServerCase):
    """A client that stops reading while it goes on sending: what waits for it stays bounded."""
    LONG = "% namespace n {\n$class big\n% void f() {\n" + "x" * (1 << 20) + "\n% }\n$endclass\n% }\n"

    def send_hovers(self, server, uri, count):
        done = threading.Event()

        def write_all():
            try:
                for _ in range(count):
                    server.send_request("textDocument/hover",
                                        {"textDocument": {"uri": uri}, "position": {"line": 3, "character": 0}})
            except OSError:
                pass
            done.set()

        threading.Thread(target=write_all, daemon=True).start()
        return done

    def test_requests_are_refused_past_the_bound_and_answered_again_once_read(self):
        # However slow the server runs (under a memory checker), it waits for this client.
        self.server.close()
        self.server = Server(SERVER, ["--client-read-timeout", "3600"])
        self.addCleanup(self.server.close)
        self.server.initialize()
        uri = self.open("long.tpl", self.LONG)
        self.server.diagnostics(uri, timeout=60)
        self.server.reading.clear()
        count = 200  # about 200 MB of answers, were they all kept
        self.assertTrue(self.send_hovers(self.server, uri, count).wait(60), "the server stopped reading")
        # Every request got to the server before the client reads again.
        self.server.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": 2},
                                                      "contentChanges": [{"text": self.LONG}]})
        measurable = not os.environ.get("TAMRO2CPP_TEST_WRAPPER") and not os.environ.get("TAMRO2CPP_TEST_SANITIZED")
        if measurable and os.path.exists("/proc/self/status"):
            self.assertLess(peak_memory(self.server.process.pid), 120 << 20)
        self.server.reading.set()
        last = self.server.next_id - 1
        answers = [self.server.wait_for(lambda m, i=i: m.get("id") == i, timeout=60) for i in range(2, last + 1)]
        refused = [a for a in answers if "error" in a]
        self.assertEqual(refused[0]["error"], {"code": -32803, "message": "client not reading"})
        self.assertTrue(all("result" in a for a in answers[:10]))
        self.assertGreater(len(refused), count // 2)
        # Read again, the server answers as before.
        response = self.server.request("textDocument/hover",
                                       {"textDocument": {"uri": uri}, "position": {"line": 3, "character": 0}})
        self.assertIn("result", response)

    def test_a_client_that_reads_nothing_ends_the_server(self):
        server = Server(SERVER, ["--client-read-timeout", "1"])
        self.addCleanup(server.close)
        server.initialize()
        uri = uri_of(os.path.join(self.folder, "long.tpl"))
        server.notify("textDocument/didOpen", open_params(uri, self.LONG))
        server.diagnostics(uri, timeout=60)
        server.reading.clear()
        self.send_hovers(server, uri, 100)
        self.assertEqual(server.wait_exit(timeout=60), 1)
        self.assertIn(b"ERROR: The client has read nothing for 1 s", server.process.stderr.read())


class Features(ServerCase):
    TEMPLATE = (
        "% namespace site {\n"             # 0
        "$class base\n"                     # 1
        "% template<typename T> void head(const T& x) {\n"  # 2
        "<title>${x}</title>\n"             # 3
        "% }\n"                             # 4
        "$endclass\n"                       # 5
        "$class page : base\n"              # 6
        "$member item entry\n"              # 7
        "$member item other\n"              # 8
        "% void body() {\n"                 # 9
        "%   if (data.ok) {\n"              # 10
        "Hello ${data.name}!$|\n"           # 11
        "%   }\n"                           # 12
        "% }\n"                             # 13
        "% auto operator()() const {\n"     # 14
        "%   return 1;\n"                   # 15
        "% }\n"                             # 16
        "$endclass\n"                       # 17
        "% }\n"                             # 18
    )
    ITEM = "% namespace site {\n$class item\n% void show() {\nitem\n% }\n$endclass\n% }\n"
    OTHER_ITEM = "% namespace elsewhere {\n$class item\n$endclass\n% }\n"

    def setUp(self):
        super().setUp()
        with open(os.path.join(self.folder, "item.tpl"), "w") as out:
            out.write(self.ITEM)
        os.mkdir(os.path.join(self.folder, "more"))
        with open(os.path.join(self.folder, "more", "other.tpl"), "w") as out:
            out.write(self.OTHER_ITEM)
        self.server.initialize(root=self.folder)
        self.uri = self.open("page.tpl", self.TEMPLATE)
        self.assertEqual(self.server.diagnostics(self.uri), [])

    def call(self, method, **params):
        params["textDocument"] = {"uri": self.uri}
        response = self.server.request(method, params)
        self.assertNotIn("error", response)
        return response["result"]

    def test_document_symbols(self):
        symbols = self.call("textDocument/documentSymbol")
        outline = [(s["name"], s.get("detail"), s["range"]["start"]["line"], s["range"]["end"]["line"],
                    [(c["name"], c.get("detail"), c["kind"]) for c in s.get("children", [])]) for s in symbols]
        self.assertEqual(outline, [
            ("base", None, 1, 5, [("head", None, 6)]),
            ("page", ": base", 6, 17, [("entry", "item", 8), ("other", "item", 8), ("body", None, 6),
                                        ("operator()", None, 6)]),
        ])
        self.assertEqual(symbols[1]["selectionRange"]["start"], {"line": 6, "character": 7})

    def test_folding_ranges(self):
        ranges = sorted((r["startLine"], r["endLine"]) for r in self.call("textDocument/foldingRange"))
        self.assertEqual(ranges, [(0, 18), (1, 5), (2, 4), (6, 17), (9, 13), (10, 12), (14, 16)])

    def test_hover_shows_the_lines_written(self):
        hover = self.call("textDocument/hover", position={"line": 11, "character": 8})
        self.assertEqual(hover["contents"]["kind"], "markdown")
        # When clangd runs, its hover follows the server's own, after a rule.
        self.assertEqual(hover["contents"]["value"].split("\n\n---\n\n")[0],
                         '```cpp\n      _serialize.text("Hello ");_serialize.escape(data.name);'
                         '_serialize.text("!");\n```')
        member = self.call("textDocument/hover", position={"line": 8, "character": 0})["contents"]["value"]
        # The second member of a class: its alias is declared already.
        self.assertEqual(member, "```cpp\nitem_t_alias other = item_t_alias{*this, data, _serialize};\n#line 10\n```")
        self.assertIsNone(self.call("textDocument/hover", position={"line": 9, "character": 0}))
        self.server.notify("workspace/didChangeConfiguration",
                           {"settings": {"tamro": {"reportExceptions": True, "lineDirectives": False}}})
        self.server.diagnostics(self.uri)
        hover = self.call("textDocument/hover", position={"line": 11, "character": 8})
        self.assertIn("try { _serialize.escape(data.name);", hover["contents"]["value"])
        member = self.call("textDocument/hover", position={"line": 8, "character": 0})["contents"]["value"]
        self.assertNotIn("#line", member)

    def test_definition_in_open_documents_and_workspace_files(self):
        # The parent class, in the same document.
        [location] = self.call("textDocument/definition", position={"line": 6, "character": 15})
        self.assertEqual(location["uri"], self.uri)
        self.assertEqual(location["range"]["start"], {"line": 1, "character": 7})
        # The member class, in a file of the workspace that is not open: the one in the same namespace.
        [location] = self.call("textDocument/definition", position={"line": 7, "character": 9})
        self.assertEqual(location["uri"], uri_of(os.path.join(self.folder, "item.tpl")))
        self.assertEqual(location["range"], {"start": {"line": 1, "character": 7}, "end": {"line": 1, "character": 11}})
        # Nothing on the member's own name or on other lines.
        self.assertIsNone(self.call("textDocument/definition", position={"line": 7, "character": 15}))
        self.assertIsNone(self.call("textDocument/definition", position={"line": 3, "character": 2}))
        # Once open, the document's own text counts, and a qualified name picks its namespace.
        other = self.open("more/other.tpl", self.OTHER_ITEM.replace("$class item", "$class  item"))
        self.server.diagnostics(other)
        self.server.notify("textDocument/didChange", {"textDocument": {"uri": self.uri, "version": 2},
                                                      "contentChanges": [{"text": self.TEMPLATE.replace(
                                                          "$member item entry", "$member elsewhere::item entry")}]})
        self.server.diagnostics(self.uri)
        [location] = self.call("textDocument/definition", position={"line": 7, "character": 20})
        self.assertEqual(location["uri"], other)
        self.assertEqual(location["range"]["start"], {"line": 1, "character": 8})

    def test_definition_reads_nothing_outside_the_workspace_and_never_blocks(self):
        if SERVER.lower().endswith(".exe"):
            self.skipTest("a Windows server under Wine sees symbolic links as the files they name")
        outside = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, outside, ignore_errors=True)
        with open(os.path.join(outside, "far.tpl"), "w") as out:
            out.write("$class far\n$endclass\n")
        with open(os.path.join(self.folder, "near.tpl"), "w") as out:
            out.write("$class near\n$endclass\n")
        os.symlink(os.path.join(outside, "far.tpl"), os.path.join(self.folder, "far.tpl"))
        os.symlink(os.path.join(self.folder, "near.tpl"), os.path.join(self.folder, "more", "near_link.tpl"))
        os.mkfifo(os.path.join(self.folder, "fifo.tpl"))
        # A device that blocks a reader for good, were the link followed.
        os.symlink("/proc/kmsg", os.path.join(self.folder, "kmsg.tpl"))
        uri = self.open("refs.tpl", "$class refs\n$member far a\n$member near b\n$endclass\n")
        self.server.diagnostics(uri)

        def definition(line):
            response = self.server.request("textDocument/definition", {
                "textDocument": {"uri": uri}, "position": {"line": line, "character": 9}})
            return sorted(location["uri"] for location in response["result"])

        self.assertEqual(definition(1), [])
        self.assertEqual(definition(2), sorted([uri_of(os.path.join(self.folder, "near.tpl")),
                                                uri_of(os.path.join(self.folder, "more", "near_link.tpl"))]))

    def test_positions_in_utf16_units(self):
        text = "% namespace n {\n$class \u00e9t\u00e9\n$class x : \U0001f600base\n"
        uri = self.open("u.tpl", text)
        self.server.diagnostics(uri)
        response = self.server.request("textDocument/documentSymbol", {"textDocument": {"uri": uri}})
        self.assertEqual(response["result"][0]["selectionRange"]["end"], {"line": 1, "character": 10})

    def test_diagnostic_range_on_a_line_of_non_ascii_text_in_utf16_units(self):
        # Two bytes and one unit, four bytes and two units, a blank, then the command: five of each.
        text = "$class a\n% void f() {\n\u00e9\U0001f600 $oops\n% }\n$endclass\n"
        [diagnostic] = self.server.diagnostics(self.open("d.tpl", text))
        self.assertEqual(diagnostic["message"], "Unknown command: oops")
        self.assertEqual(diagnostic["range"], {"start": {"line": 2, "character": 4}, "end": {"line": 2, "character": 9}})

    def test_member_named_like_part_of_its_class_name_selects_its_own_name(self):
        uri = self.open("m.tpl", "$class a\n$member item_list item\n$endclass\n")
        self.assertEqual(self.server.diagnostics(uri), [])
        response = self.server.request("textDocument/documentSymbol", {"textDocument": {"uri": uri}})
        [member] = response["result"][0]["children"]
        self.assertEqual(member["name"], "item")
        self.assertEqual(member["selectionRange"], {"start": {"line": 1, "character": 18}, "end": {"line": 1, "character": 22}})


class Completion(ServerCase):
    """The server's own completion, which answers with the C++ features off."""
    PAGE = "% namespace site {\n$class page : frame\n% void render() {\n$call{parent.\n% }\n$endclass\n% }\n"
    FRAME = "% namespace site {\n$class frame\n% void head() {\n% }\n% void content() {\n% }\n$endclass\n% }\n"

    def labels(self, uri, line, character, trigger=None):
        params = {"textDocument": {"uri": uri}, "position": {"line": line, "character": character}}
        if trigger:
            params["context"] = {"triggerKind": 2, "triggerCharacter": trigger}
        result = self.server.request("textDocument/completion", params)["result"]
        self.assertFalse(result["isIncomplete"])
        return [item["label"] for item in result["items"]]

    def test_directives_commands_classes_and_functions_without_clangd(self):
        with open(os.path.join(self.folder, "frame.tpl"), "w") as out:
            out.write(self.FRAME)
        response = self.server.initialize(root=self.folder, options={"tamro": {"clangd": {"path": ""}}})
        self.assertEqual(response["result"]["capabilities"]["completionProvider"]["triggerCharacters"], ["$", "."])
        uri = self.open("page.tpl", self.PAGE)
        # The template has an error on the line being typed; the parent comes from a file of the workspace.
        self.assertEqual(len(self.server.diagnostics(uri)), 1)
        self.assertEqual(self.labels(uri, 3, len("$call{parent."), "."), ["head", "content"])
        self.assertEqual(self.labels(uri, 3, len("$"), "$"), ["${", "$raw{", "$call{", "$$", "$%", "$|"])
        self.assertEqual(self.labels(uri, 1, len("$class page : fr")), ["frame"])
        self.assertEqual(self.labels(uri, 0, len("% namespace site.")), [])
        # Past the error the state is not known: anything that may begin a line. Fixed, only what fits.
        self.assertEqual(len(self.labels(uri, 5, len("$end"))), 9)
        self.server.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": 2},
                                                      "contentChanges": [{"text": self.PAGE.replace("$call{parent.", "")}]})
        self.assertEqual(self.server.diagnostics(uri), [])
        self.assertEqual(self.labels(uri, 5, len("$end")), ["$member", "$endclass"])
        self.assertEqual(self.labels(uri, 7, 0), ["$class"])


def main():
    global SERVER, TOOL
    SERVER, TOOL = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[3:])


if __name__ == "__main__":
    main()
