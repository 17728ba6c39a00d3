"""The language server with clangd beside it, driven over pipes: clangd started, spoken to,
restarted and turned off, and the template features the same without it.

Usage: python3 lsp_clangd_test.py SERVER [TOOL]
The cases with the real clangd are skipped when there is no clangd on PATH, those of a CMake
project also without CMake or without the tool (tamro2cpp) to translate its templates.
"""

import json
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest

from lsp_client import Server, wait_until

SERVER = None
TOOL = None
REPOSITORY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
RUNTIME_INCLUDE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "runtime", "include")

PAGE = "% namespace site {\n$class page\n% void render() {\nHello ${name}!\n% }\n$endclass\n% }\n"
OFF = "C++ features are off: %s; the template features work as before"

# A clangd of the test's own: it answers the handshake, asks the server a question, and
# writes to its log each message it gets, one line each.
FAKE_CLANGD = textwrap.dedent("""\
    #!%(python)s
    import json, os, sys
    log = open(%(log)r, "a")
    with open(%(log)r + ".arguments", "a") as arguments:
        arguments.write(json.dumps(sys.argv[1:]) + "\\n")
    with open(%(log)r + ".environment", "a") as environment:
        environment.write(json.dumps(sorted(os.environ)) + "\\n")
    texts = {}
    def at(line, character):
        return {"line": line, "character": character}
    # The range of the count characters before the position.
    def before(position, count):
        return {"start": at(position["line"], position["character"] - count), "end": position}
    def class_line(uri):
        [line] = [n for n, text in enumerate(texts[uri].split("\\n")) if text.startswith("struct page_t")]
        return {"start": at(line, 7), "end": at(line, 13)}
    ANSWERS = {
        "textDocument/completion": lambda uri, position: {"isIncomplete": True, "items": [
            {"label": "name_size", "textEdit": {"range": before(position, 4), "newText": "name_size"},
             "additionalTextEdits": [{"range": {"start": at(0, 0), "end": at(0, 0)}, "newText": "#include <x>\\n"},
                                     {"range": before(position, 4), "newText": "x"}]},
            {"label": "generated", "textEdit": {"range": {"start": at(position["line"], 0), "end": position},
                                                "newText": "generated"}}]},
        "textDocument/hover": lambda uri, position: {"contents": {"kind": "markdown", "value": "clangd hover"},
                                                     "range": before(position, 4)},
        "textDocument/definition": lambda uri, position: [
            {"uri": uri, "range": before(position, 4)},
            {"uri": "file:///usr/include/model.h", "range": {"start": at(3, 7), "end": at(3, 11)}},
            {"targetUri": uri, "targetRange": class_line(uri), "targetSelectionRange": class_line(uri)}],
        "textDocument/signatureHelp": lambda uri, position: {
            "signatures": [{"label": "f(int a)", "parameters": [{"label": "int a"}]}],
            "activeSignature": 0, "activeParameter": 0},
    }
    def send(message):
        body = json.dumps(message).encode()
        sys.stdout.buffer.write(b"Content-Length: %%d\\r\\n\\r\\n" %% len(body) + body)
        sys.stdout.buffer.flush()
    while True:
        length = None
        while True:
            line = sys.stdin.buffer.readline()
            if not line:
                sys.exit(0)
            if not line.strip():
                break
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-length":
                length = int(value)
        message = json.loads(sys.stdin.buffer.read(length))
        log.write(json.dumps(message, sort_keys=True) + "\\n")
        log.flush()
        method = message.get("method")
        if method == "initialize":
            send({"jsonrpc": "2.0", "id": message["id"], "result": {"capabilities": {}}})
        elif method == "initialized":
            send({"jsonrpc": "2.0", "id": "q", "method": "workspace/configuration",
                  "params": {"items": [{"section": "clangd"}]}})
        elif method == "textDocument/didOpen":
            texts[message["params"]["textDocument"]["uri"]] = message["params"]["textDocument"]["text"]
        elif method == "$/cancelRequest":
            send({"jsonrpc": "2.0", "id": message["params"]["id"],
                  "error": {"code": -32800, "message": "cancelled"}})
        elif method in ANSWERS:
            # The requests are answered as the file "mode" beside the log says, by default with
            # answers about the position asked for.
            mode = open(%(mode)r).read().strip() if os.path.exists(%(mode)r) else "answer"
            if mode == "exit":
                sys.exit(1)
            elif mode == "error":
                send({"jsonrpc": "2.0", "id": message["id"], "error": {"code": -32603, "message": "no"}})
            elif mode == "answer":
                params = message["params"]
                send({"jsonrpc": "2.0", "id": message["id"],
                      "result": ANSWERS[method](params["textDocument"]["uri"], params["position"])})
    """)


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


class WithoutClangd(ClangdCase):
    def test_the_features_are_off_with_one_notice_and_the_template_features_work(self):
        cases = [
            ("an empty path", {"clangd": {"path": ""}}, "tamro.clangd.path is empty"),
            ("an empty dotted path", {"tamro.clangd.path": ""}, "tamro.clangd.path is empty"),
            ("a program that is not there", {"clangd": {"path": "/nonexistent/clangd"}},
             "/nonexistent/clangd was not found"),
            ("a name not on PATH", {"clangd": {"path": "tamro-no-such-clangd"}},
             "tamro-no-such-clangd was not found on PATH"),
        ]
        for name, options, reason in cases:
            with self.subTest(name):
                self.start(options)
                self.assert_template_features_work()
                self.assertEqual(self.notice(), OFF % reason)
                self.open("third.tpl", PAGE)
                self.assert_no_notice()
                self.server.close()

    def test_clangd_is_looked_up_on_the_absolute_folders_of_path_only(self):
        # The editor starts the server in the workspace, which has a clangd of its own.
        # Its start is seen without PATH, through the shell's own redirection.
        self.script("clangd", "#!/bin/sh\n: > %s/started\n" % self.folder)
        os.makedirs(os.path.join(self.folder, "bin"))
        self.script("bin/clangd", "#!/bin/sh\n: > %s/started\n" % self.folder)
        cases = [
            ("an empty entry of PATH", "/usr/sbin:", None, "clangd was not found on PATH"),
            ("a dot and a relative entry", ".:bin:/nonexistent", None, "clangd was not found on PATH"),
            ("a relative path", "/usr/sbin", "./clangd", "./clangd is neither a bare name nor an absolute path"),
            ("a path relative to a folder", "/usr/sbin", "bin/clangd",
             "bin/clangd is neither a bare name nor an absolute path"),
        ]
        for name, search_path, program, reason in cases:
            with self.subTest(name):
                self.start(None if program is None else {"clangd": {"path": program}},
                           env=dict(os.environ, PATH=search_path), cwd=self.folder)
                self.open("page.tpl", PAGE)
                self.assertEqual(self.notice(), OFF % reason)
                self.assertFalse(os.path.exists(os.path.join(self.folder, "started")))
                self.server.close()

    def test_the_path_is_not_taken_from_the_workspace_configuration(self):
        self.start({"clangd": {"path": ""}})
        program = self.script("clangd", "#!/bin/sh\ntouch %s/started\n" % self.folder)
        self.server.notify("workspace/didChangeConfiguration", {"settings": {"tamro": {"clangd": {"path": program}}}})
        self.open("page.tpl", PAGE)
        self.assertEqual(self.notice(), OFF % "tamro.clangd.path is empty")
        self.assertFalse(os.path.exists(os.path.join(self.folder, "started")))

    def test_a_clangd_that_keeps_ending_is_started_four_times_then_turned_off(self):
        starts = os.path.join(self.folder, "starts")
        program = self.script("clangd", "#!/bin/sh\necho started >> %s\nexit 3\n" % starts)
        self.start({"clangd": {"path": program}})
        self.assert_template_features_work()
        self.assertEqual(self.notice(), OFF % (program + " exited with status 3, and it ended 4 times within a minute"))
        with open(starts) as log:
            self.assertEqual(log.read(), "started\n" * 4)
        self.assert_template_features_work()


class HostileWorkspace(ClangdCase):
    """A workspace whose build files are links to a device, FIFOs or far too large: the server
    reads none of them, never waits on one, and answers at once; clangd plays no part."""

    def make_build(self, cache):
        """A build folder with a valid database and a CMake cache that cache() puts in place."""
        build = os.path.join(self.folder, "build")
        os.makedirs(build)
        with open(os.path.join(self.folder, "main.cpp"), "w") as out:
            out.write("int main() {}\n")
        with open(os.path.join(build, "compile_commands.json"), "w") as out:
            json.dump([{"directory": build, "file": os.path.join(self.folder, "main.cpp"),
                        "arguments": ["c++", "-I" + os.path.join(build, "tamro2cpp", "site"), "-c", "main.cpp"]}], out)
        cache(os.path.join(build, "CMakeCache.txt"))

    def test_build_files_that_never_end_or_block_are_not_read(self):
        outside = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, outside, True)
        fifo_outside = os.path.join(outside, "fifo")
        os.mkfifo(fifo_outside)
        cases = [
            ("a link to /dev/zero", lambda path: os.symlink("/dev/zero", path)),
            ("a FIFO", lambda path: os.mkfifo(path)),
            ("a link to a FIFO elsewhere", lambda path: os.symlink(fifo_outside, path)),
        ]
        for name, cache in cases:
            with self.subTest(name):
                shutil.rmtree(os.path.join(self.folder, "build"), True)
                self.make_build(cache)
                # Templates of the workspace that are devices or FIFOs, for go to definition.
                for template, make in (("zero.tpl", lambda p: os.symlink("/dev/zero", p)), ("fifo.tpl", os.mkfifo)):
                    if not os.path.lexists(os.path.join(self.folder, template)):
                        make(os.path.join(self.folder, template))
                self.start({"clangd": {"path": ""}})
                uri = self.open("page.tpl", PAGE.replace("$class page\n", "$class page : layout\n"))
                self.assertEqual(self.server.diagnostics(uri, timeout=10), [])
                asked = self.server.send_request("textDocument/definition", {
                    "textDocument": {"uri": uri}, "position": {"line": 1, "character": 15}})
                definition = self.server.wait_for(lambda m: m.get("id") == asked, timeout=10)
                self.assertEqual(definition["result"], [])
                self.server.close()

    def test_a_compile_database_past_its_cap_is_skipped_with_one_notice(self):
        self.make_build(lambda path: None)
        database = os.path.join(self.folder, "build", "compile_commands.json")
        # Sparse: the size costs no disk.
        os.truncate(database, (256 << 20) + 1)
        self.start({"clangd": {"path": ""}})
        for name in ("page.tpl", "other.tpl"):
            self.assertEqual(self.server.diagnostics(self.open(name, PAGE), timeout=10), [])
        notices = [m["params"] for m in self.server.pending if m.get("method") == "window/showMessage"]
        self.assertIn({"type": 2, "message": database + " was not read: a compile database larger than 256 MiB"},
                      notices)
        self.assertEqual(len([n for n in notices if n["type"] == 2]), 1)


class FakeClangdCase(ClangdCase):
    def fake_clangd(self):
        self.log = os.path.join(self.folder, "log")
        self.mode = os.path.join(self.folder, "mode")
        return self.script("clangd", FAKE_CLANGD % {"python": sys.executable, "log": self.log, "mode": self.mode})

    def logged(self, count):
        """The first count messages that clangd got, waited for."""
        def read():
            if not os.path.exists(self.log):
                return None
            with open(self.log) as lines:
                entries = [json.loads(line) for line in lines]
            return entries if len(entries) >= count else None
        return wait_until(read, what="%d messages to clangd" % count)[:count]


class WithAClangdOfTheTest(FakeClangdCase):
    def test_the_handshake_and_the_answer_to_clangds_request(self):
        self.start({"tamro": {"clangd": {"path": self.fake_clangd()}}})
        self.assertEqual(self.server.diagnostics(self.open("page.tpl", PAGE)), [])
        initialize, initialized, _, answer = self.logged(4)
        self.assertEqual(initialize["method"], "initialize")
        self.assertEqual(initialize["params"]["rootUri"], uri_of(self.folder))
        flags = initialize["params"]["initializationOptions"]["fallbackFlags"]
        self.assertEqual(flags[:2], ["-xc++-header", "-std=c++17"])
        [include] = [flag[2:] for flag in flags if flag.startswith("-I")]
        self.assertTrue(os.path.exists(os.path.join(include, "tamro", "html_serializer.h")), include)
        self.assertEqual(initialized["method"], "initialized")
        self.assertEqual(answer, {"id": "q", "jsonrpc": "2.0", "result": [None]})
        self.assert_no_notice()
        # The server's end ends clangd with it.
        [clangd] = children(self.server.process.pid)
        self.server.request("shutdown")
        self.server.notify("exit")
        self.assertEqual(self.server.wait_exit(), 0)
        wait_until(lambda: not os.path.exists("/proc/%d" % clangd), what="the end of clangd")

    def test_clangd_starts_without_clangd_flags_and_with_the_users_arguments(self):
        environment = dict(os.environ, CLANGD_FLAGS="--query-driver=**", TAMRO2CPP_TEST_KEPT="1")
        self.start({"tamro": {"clangd": {"path": self.fake_clangd(), "arguments": ["--x", "--y=1", 2]}}},
                   env=environment)
        self.assertEqual(self.server.diagnostics(self.open("page.tpl", PAGE)), [])
        self.logged(3)
        # Arguments from the workspace's settings are not taken, at the next start either.
        self.server.notify("workspace/didChangeConfiguration", {"settings": {"tamro": {
            "clangd": {"arguments": ["--query-driver=**"]}, "compileCommandsDir": "/elsewhere"}}})
        def starts():
            with open(self.log + ".arguments") as lines:
                found = [json.loads(line) for line in lines]
            return found if len(found) == 2 else None
        starts = wait_until(starts, what="the second start of clangd")
        self.assertEqual(starts[0][-2:], ["--x", "--y=1"])
        self.assertEqual(starts[1][-2:], ["--x", "--y=1"])
        self.assertNotIn("--query-driver=**", starts[1])
        with open(self.log + ".environment") as lines:
            environments = [json.loads(line) for line in lines]
        for names in environments:
            self.assertNotIn("CLANGD_FLAGS", names)
            self.assertIn("TAMRO2CPP_TEST_KEPT", names)

    def test_the_projection_follows_the_template(self):
        self.start({"clangd": {"path": self.fake_clangd()}})
        typed = PAGE.replace("$class page\n", "$class page\n% // tamro: data site::post\n")
        uri = self.open("page.tpl", typed)
        header = uri + ".h"
        self.assertEqual(self.server.diagnostics(uri), [])
        opened = self.logged(3)[2]
        self.assertEqual(opened["method"], "textDocument/didOpen")
        document = opened["params"]["textDocument"]
        self.assertEqual((document["uri"], document["languageId"], document["version"]), (header, "cpp", 1))
        text = document["text"]
        self.assertTrue(text.startswith("#include <tamro/html_serializer.h>\n"), text[:200])
        self.assertIn("using _data_t = site::post;", text)
        self.assertIn("using _serializer_t = tamro::html_serializer<tamro::in_place_string>;", text)
        self.assertIn("_serialize.escape(name);", text)

        def change(version, new_text):
            self.server.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": version},
                                                          "contentChanges": [{"text": new_text}]})
            return self.server.diagnostics(uri)

        self.assertEqual(change(2, typed.replace("${name}", "${title}")), [])
        self.assertNotEqual(change(3, typed.replace("${name}", "${title")), [])
        self.assertEqual(change(4, typed), [])
        self.server.notify("textDocument/didClose", {"textDocument": {"uri": uri}})
        self.server.diagnostics(uri)
        steps = [(m["method"], m["params"]["textDocument"].get("version")) for m in self.logged(8)[4:]]
        # A template error closes the projection; the valid template opens it again.
        self.assertEqual(steps, [("textDocument/didChange", 2), ("textDocument/didClose", None),
                                 ("textDocument/didOpen", 1), ("textDocument/didClose", None)])
        # The change is the one range between the texts' common prefix and suffix.
        [edit] = self.logged(5)[4]["params"]["contentChanges"]
        self.assertEqual(edit["text"], "titl")
        changed = apply_change(text, edit)
        self.assertIn("_serialize.escape(title);", changed)
        self.assertEqual(changed.replace("title", "name"), text)
        self.assertEqual([m["params"]["textDocument"]["uri"] for m in self.logged(8)[4:]], [header] * 4)

    def test_a_new_compile_database_folder_starts_clangd_again_with_it(self):
        self.start({"clangd": {"path": self.fake_clangd()}, "compileCommandsDir": "db"})
        self.assertEqual(self.server.diagnostics(self.open("page.tpl", PAGE)), [])
        self.logged(3)
        self.server.notify("workspace/didChangeConfiguration",
                           {"settings": {"tamro": {"compileCommandsDir": "/elsewhere"}}})
        self.server.diagnostics(uri_of(os.path.join(self.folder, "page.tpl")))
        # The second clangd is given the document again after its handshake.
        # Each clangd gets the handshake, the document and the answer to its question.
        opened = [m for m in self.logged(8) if m.get("method") == "textDocument/didOpen"][1:]
        self.assertEqual(opened[0]["params"]["textDocument"]["uri"], uri_of(os.path.join(self.folder, "page.tpl.h")))
        with open(self.log + ".arguments") as lines:
            starts = [json.loads(line) for line in lines]
        self.assertEqual([[word for word in start if word.startswith("--compile-commands-dir")] for start in starts],
                         [["--compile-commands-dir=" + os.path.join(self.folder, "db")],
                          ["--compile-commands-dir=/elsewhere"]])

    def test_a_template_larger_than_a_mebibyte_is_not_projected_and_says_so_once(self):
        self.start({"clangd": {"path": self.fake_clangd()}})
        large = PAGE.replace("${name}", "${name}" + "x" * (1 << 20))
        uri = self.open("large.tpl", large)
        self.assertEqual(self.server.diagnostics(uri), [])
        self.assertEqual(self.notice(), "C++ features are off for " + uri +
                         ": the template is larger than 1 MiB; the template features work as before")
        self.server.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": 2},
                                                      "contentChanges": [{"text": large + "\n"}]})
        self.assertEqual(self.server.diagnostics(uri), [])
        self.assert_no_notice()
        # A small template is still projected: the large one's projection was never opened.
        small = self.open("page.tpl", PAGE)
        self.assertEqual(self.server.diagnostics(small), [])
        opened = [m for m in self.logged(4) if m.get("method") == "textDocument/didOpen"]
        self.assertEqual([m["params"]["textDocument"]["uri"] for m in opened], [small + ".h"])


class RequestsToAClangdOfTheTest(FakeClangdCase):
    """Requests at C++ copied from the template go to clangd; its answers come back mapped."""

    def setUp(self):
        super().setUp()
        self.start({"clangd": {"path": self.fake_clangd()}})
        self.uri = self.open("page.tpl", PAGE)
        self.assertEqual(self.server.diagnostics(self.uri), [])
        # The handshake, clangd's question and its answer, and the projection.
        [opened] = [m for m in self.logged(4) if m.get("method") == "textDocument/didOpen"]
        self.opened = opened["params"]["textDocument"]
        self.assertEqual(self.opened["uri"], self.uri + ".h")

    def set_mode(self, mode):
        with open(self.mode, "w") as out:
            out.write(mode)

    def ask(self, method, line, character, uri=None):
        return self.server.request(method, {"textDocument": {"uri": uri or self.uri},
                                            "position": {"line": line, "character": character}})

    def forwarded(self, method):
        """The messages of the method that clangd has got so far."""
        with open(self.log) as lines:
            return [m for m in map(json.loads, lines) if m.get("method") == method]

    def test_completion_at_the_end_of_an_expression_is_clangds_mapped_after_the_own_items(self):
        # "Hello ${name}!": the cursor after "name".
        result = self.ask("textDocument/completion", 3, 12)["result"]
        [request] = self.forwarded("textDocument/completion")
        position = request["params"]["position"]
        header_line = self.opened["text"].split("\n")[position["line"]]
        self.assertEqual(header_line[position["character"] - 4:position["character"] + 1], "name)")
        self.assertEqual(request["params"]["textDocument"]["uri"], self.uri + ".h")
        self.assertTrue(result["isIncomplete"])
        by_label = {item["label"]: item for item in result["items"]}
        name = {"start": {"line": 3, "character": 8}, "end": {"line": 3, "character": 12}}
        # An edit inside the copied expression is mapped; one of generated code is dropped.
        self.assertEqual(by_label["name_size"]["textEdit"], {"range": name, "newText": "name_size"})
        self.assertEqual(by_label["name_size"]["additionalTextEdits"], [{"range": name, "newText": "x"}])
        self.assertNotIn("textEdit", by_label["generated"])
        self.assertEqual(by_label["generated"]["insertText"], "generated")

    def test_hover_definition_and_signature_help_are_joined_with_the_own_answers(self):
        hover = self.ask("textDocument/hover", 3, 10)["result"]
        own, theirs = hover["contents"]["value"].split("\n\n---\n\n")
        self.assertIn("_serialize.escape(name)", own)
        self.assertEqual(theirs, "clangd hover")
        self.assertEqual(hover["range"]["start"], {"line": 3, "character": 0})
        definition = self.ask("textDocument/definition", 3, 12)["result"]
        self.assertEqual(definition, [
            {"uri": self.uri, "range": {"start": {"line": 3, "character": 8}, "end": {"line": 3, "character": 12}}},
            {"uri": "file:///usr/include/model.h",
             "range": {"start": {"line": 3, "character": 7}, "end": {"line": 3, "character": 11}}},
            # The generated class: the name in its class directive.
            {"uri": self.uri, "range": {"start": {"line": 1, "character": 7}, "end": {"line": 1, "character": 11}}},
        ])
        signatures = self.ask("textDocument/signatureHelp", 3, 12)["result"]
        self.assertEqual(signatures["signatures"][0]["label"], "f(int a)")

    def test_the_own_answer_when_clangd_cannot_give_one(self):
        own_hover = self.ask("textDocument/hover", 3, 2)["result"]
        # Outside copied code nothing is asked of clangd.
        self.assertEqual(self.ask("textDocument/completion", 3, 2)["result"], {"isIncomplete": False, "items": []})
        self.assertIsNone(self.ask("textDocument/signatureHelp", 0, 0)["result"])
        self.assertEqual(self.forwarded("textDocument/completion"), [])
        self.set_mode("error")
        self.assertEqual(self.ask("textDocument/hover", 3, 10)["result"], own_hover)
        self.assertEqual(self.ask("textDocument/completion", 3, 12)["result"], {"isIncomplete": False, "items": []})
        # A template with an error has no projection.
        broken = self.open("broken.tpl", PAGE.replace("${name}!", "${name"))
        self.assertNotEqual(self.server.diagnostics(broken), [])
        self.assertIsNone(self.ask("textDocument/definition", 3, 10, broken)["result"])
        self.assertEqual(len(self.forwarded("textDocument/definition")), 0)
        # clangd ends with a request pending: the own answer, and clangd is started again.
        self.set_mode("exit")
        self.assertEqual(self.ask("textDocument/hover", 3, 10)["result"], own_hover)
        self.set_mode("answer")
        wait_until(lambda: len(self.forwarded("initialize")) == 2,
                   what="the restart of clangd")
        self.assertIn("clangd hover", self.ask("textDocument/hover", 3, 10)["result"]["contents"]["value"])

    def test_a_cancelled_request_is_cancelled_in_clangd_and_answered_with_the_own_answer(self):
        self.set_mode("hold")
        request_id = self.server.send_request("textDocument/completion", {
            "textDocument": {"uri": self.uri}, "position": {"line": 3, "character": 12}})
        [forwarded] = wait_until(lambda: self.forwarded("textDocument/completion"), what="the forwarded request")
        self.server.notify("$/cancelRequest", {"id": request_id})
        answer = self.server.wait_for(lambda m: m.get("id") == request_id)
        self.assertEqual(answer["result"], {"isIncomplete": False, "items": []})
        [cancel] = self.forwarded("$/cancelRequest")
        self.assertEqual(cancel["params"], {"id": forwarded["id"]})

    def test_hover_on_data_without_a_data_type_says_how_to_name_it(self):
        cases = [
            ("data itself", "${data.name}", 3, 8, True),
            ("a member of data", "${data.name}", 3, 13, True),
            ("a member of data through ->", "${data->name}", 3, 14, True),
            ("another name", "${name}", 3, 10, False),
            ("a member named data", "${x.data}", 3, 12, False),
        ]
        for version, (name, expression, line, character, hinted) in enumerate(cases, 2):
            with self.subTest(name):
                self.server.notify("textDocument/didChange", {
                    "textDocument": {"uri": self.uri, "version": version},
                    "contentChanges": [{"text": PAGE.replace("${name}", expression)}]})
                self.server.diagnostics(self.uri)
                value = self.ask("textDocument/hover", line, character)["result"]["contents"]["value"]
                self.assertEqual("`% // tamro: data TYPE`" in value, hinted, value)
        typed = PAGE.replace("$class page\n", "$class page\n% // tamro: data site::post\n")
        self.server.notify("textDocument/didChange", {"textDocument": {"uri": self.uri, "version": 10},
                                                      "contentChanges": [{"text": typed.replace("${name}", "${data.name}")}]})
        self.server.diagnostics(self.uri)
        value = self.ask("textDocument/hover", 4, 8)["result"]["contents"]["value"]
        self.assertNotIn("tamro: data TYPE", value)
        # A data type from the settings binds the class as well.
        self.server.notify("textDocument/didChange", {"textDocument": {"uri": self.uri, "version": 11},
                                                      "contentChanges": [{"text": PAGE.replace("${name}", "${data.name}")}]})
        self.server.diagnostics(self.uri)
        self.assertIn("tamro.dataTypes", self.ask("textDocument/hover", 3, 8)["result"]["contents"]["value"])
        self.server.notify("workspace/didChangeConfiguration", {"settings": {"tamro": {"dataTypes": {"page": "site::post"}}}})
        self.server.diagnostics(self.uri)
        self.assertNotIn("tamro: data TYPE", self.ask("textDocument/hover", 3, 8)["result"]["contents"]["value"])


@unittest.skipUnless(shutil.which("clangd") and os.path.exists("/proc/self/task"), "needs clangd and /proc")
class WithTheRealClangd(ClangdCase):
    def test_clangd_is_started_with_the_first_template_and_restarted_when_killed(self):
        self.start()
        self.assertEqual(children(self.server.process.pid), [])
        self.assertEqual(self.server.diagnostics(self.open("page.tpl", PAGE)), [])
        # A clangd that reads open headers on request is started again with that option at once:
        # the one to kill is the one that stays.
        def settled_child():
            found = children(self.server.process.pid)
            time.sleep(0.5)
            return found if found and found == children(self.server.process.pid) else None
        [first] = wait_until(settled_child, what="the start of clangd")
        os.kill(first, signal.SIGKILL)
        [second] = wait_until(lambda: [pid for pid in children(self.server.process.pid) if pid != first],
                              what="the restart of clangd")
        self.assertNotEqual(second, first)
        self.assert_template_features_work()
        self.assert_no_notice()
        self.server.request("shutdown")
        self.server.notify("exit")
        self.assertEqual(self.server.wait_exit(), 0)
        wait_until(lambda: not os.path.exists("/proc/%d" % second), what="the end of clangd")


MODEL = "#pragma once\n#include <string>\nnamespace site {\nstruct post {\n  std::string title;\n  int id;\n};\n}\n"
POST_PAGE = textwrap.dedent("""\
    % #include <string>
    % #include "model.h"
    % // tamro: data site::post
    % namespace site {
    $class page
    % void render() {
    <li>${data.title}</li>
    % std::string local = "x";
    <p>${local.size()}</p>
    % int count = 1;
    % std::string part = local.substr(0, 1);
    % const post& p = data;
    <b>${p.title}</b>
    % }
    $endclass
    % }
    """)


@unittest.skipUnless(shutil.which("clangd"), "needs clangd")
class CppDiagnostics(ClangdCase):
    """A small project: a model header found through its compile database, and a page naming its data type."""

    def setUp(self):
        super().setUp()
        os.makedirs(os.path.join(self.folder, "include"))
        os.makedirs(os.path.join(self.folder, "build"))
        with open(os.path.join(self.folder, "include", "model.h"), "w") as out:
            out.write(MODEL)
        with open(os.path.join(self.folder, "main.cpp"), "w") as out:
            out.write('#include "model.h"\nint main() {}\n')
        with open(os.path.join(self.folder, "build", "compile_commands.json"), "w") as out:
            json.dump([{"directory": os.path.join(self.folder, "build"), "file": os.path.join(self.folder, "main.cpp"),
                        "arguments": ["c++", "-std=c++17", "-I" + os.path.join(self.folder, "include"),
                                      "-I" + os.path.abspath(RUNTIME_INCLUDE), "-c",
                                      os.path.join(self.folder, "main.cpp")]}], out)
        self.start()

    def cpp(self, uri, version=None, timeout=60):
        """The clangd diagnostics of the first publication (for the version, when given) that has any."""
        def wanted(m):
            return m.get("method") == "textDocument/publishDiagnostics" and m["params"]["uri"] == uri \
                and (version is None or m["params"].get("version") == version) \
                and any(d["source"] == "clangd" for d in m["params"]["diagnostics"])
        message = self.server.wait_for(wanted, timeout)
        return message["params"]["diagnostics"]

    def settled(self, uri, version, timeout=60):
        """The diagnostics once clangd has had its say on the version: waits for clangd's own
        publication and gives the last one then sent."""
        def without_cpp(m):
            return m.get("method") == "textDocument/publishDiagnostics" and m["params"]["uri"] == uri \
                and m["params"].get("version") == version \
                and not any(d["source"] == "clangd" for d in m["params"]["diagnostics"])
        return self.server.wait_for(without_cpp, timeout)["params"]["diagnostics"]

    def change(self, uri, version, text):
        self.server.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": version},
                                                      "contentChanges": [{"text": text}]})

    def test_a_cpp_error_is_shown_at_its_template_line_and_columns_and_withdrawn_when_fixed(self):
        cases = [
            ("a misspelt member of data in ${}", "${data.title}", "${data.titel}", 6, 11, 16,
             "No member named 'titel' in 'site::post'"),
            ("a misspelt member of a typed local in ${}", "${local.size()}", "${local.sizee()}", 8, 11, 16,
             "No member named 'sizee' in "),
            ("a wrong type on a % line", "% int count = 1;", '% int count = "s";', 9, 6, 11,
             "Cannot initialize a variable of type 'int'"),
        ]
        uri = self.open("page.tpl", POST_PAGE)
        self.assertEqual(self.server.diagnostics(uri), [])
        version = 1
        for name, right, wrong, line, begin, end, message in cases:
            with self.subTest(name):
                version += 1
                self.change(uri, version, POST_PAGE.replace(right, wrong))
                [diagnostic] = self.cpp(uri, version)
                self.assertEqual(diagnostic["source"], "clangd")
                self.assertEqual(diagnostic["severity"], 1)
                self.assertTrue(diagnostic["message"].startswith(message), diagnostic["message"])
                self.assertEqual(diagnostic["range"], {"start": {"line": line, "character": begin},
                                                       "end": {"line": line, "character": end}})
                version += 1
                self.change(uri, version, POST_PAGE)
                self.assertEqual(self.settled(uri, version), [])

    def test_completion_definition_hover_and_signature_help_in_the_model(self):
        uri = self.open("page.tpl", POST_PAGE.replace("${p.title}", "${p.}"))
        # clangd has read the projection once it has said what it thinks of "p.".
        self.cpp(uri)
        # "<b>${p.}</b>": the cursor after "p.".
        request_id = self.server.send_request("textDocument/completion", {
            "textDocument": {"uri": uri}, "position": {"line": 12, "character": 7},
            "context": {"triggerKind": 2, "triggerCharacter": "."}})
        completion = self.server.wait_for(lambda m: m.get("id") == request_id, 60)["result"]
        by_label = {item["label"].strip(): item for item in completion["items"]}
        self.assertIn("title", by_label)
        self.assertIn("id", by_label)
        self.assertEqual(by_label["title"]["textEdit"]["range"], {"start": {"line": 12, "character": 7},
                                                                  "end": {"line": 12, "character": 7}})
        self.change(uri, 2, POST_PAGE)
        # "<b>${p.title}</b>": on "title".
        at = {"textDocument": {"uri": uri}, "position": {"line": 12, "character": 9}}
        [definition] = self.server.request("textDocument/definition", at)["result"]
        self.assertEqual(definition["uri"], uri_of(os.path.join(self.folder, "include", "model.h")))
        self.assertEqual(definition["range"]["start"], {"line": 4, "character": 14})
        hover = self.server.request("textDocument/hover", at)["result"]["contents"]["value"]
        own, theirs = hover.split("\n\n---\n\n")
        self.assertIn("_serialize.escape(p.title)", own)
        self.assertIn("std::string", theirs)
        # "% std::string part = local.substr(0, 1);": after the comma.
        signatures = self.server.request("textDocument/signatureHelp", {
            "textDocument": {"uri": uri}, "position": {"line": 10, "character": 38}})["result"]
        self.assertTrue(any("substr" in s["label"] for s in signatures["signatures"]), signatures)
        self.assertEqual(signatures["activeParameter"], 1)

    def test_calls_through_parent_child_and_members_are_checked_at_their_columns(self):
        # The layout calls its child, the page its parent and a member object: each call is
        # checked with the page as the child and the post as the data.
        family = textwrap.dedent("""\
            % #include "model.h"
            % // tamro: data site::post
            % namespace site {
            $class badge
            % void render(int n) {
            <i>${n} ${data.title}</i>
            % }
            $endclass
            $class layout
            % void render() {
            <main>$call{child.content()}</main>
            % }
            % void head() {
            % }
            $endclass
            $class page : layout
            $member badge mark
            % void content() {
            %   parent.head();
            $call{mark.render(data.id)}
            % }
            $endclass
            % }
            """)
        uri = self.open("family.tpl", family)
        self.assertEqual(self.server.diagnostics(uri), [])
        self.assertEqual(self.settled(uri, 1), [])
        cases = [
            ("through child.", "child.content()", "child.contnet()", 10, 18, 25,
             "No member named 'contnet' in 'site::page_t<tamro::terminal_t>'"),
            ("through parent.", "parent.head()", "parent.haed()", 18, 11, 15,
             "No member named 'haed' in 'site::layout_t<site::page_t<tamro::terminal_t>>'"),
            ("through a member", "mark.render(", "mark.rendr(", 19, 11, 16,
             "No member named 'rendr' in 'site::badge_t<site::page_t<tamro::terminal_t>>'"),
        ]
        version = 1
        for name, right, wrong, line, begin, end, message in cases:
            with self.subTest(name):
                version += 1
                self.change(uri, version, family.replace(right, wrong))
                [diagnostic] = self.cpp(uri, version)
                self.assertEqual(diagnostic["message"].split("\n")[0], message)
                self.assertEqual(diagnostic["range"], {"start": {"line": line, "character": begin},
                                                       "end": {"line": line, "character": end}})
                version += 1
                self.change(uri, version, family)
                self.assertEqual(self.settled(uri, version), [])
        # clangd 14 and 19 give no signatures for these calls, whose object's type depends on
        # the derived class: the heads of the blocks that the server's index finds stand for them.
        at = lambda line, character: {"textDocument": {"uri": uri}, "position": {"line": line, "character": character}}
        help = self.server.request("textDocument/signatureHelp", at(19, 21))["result"]
        self.assertEqual(help["signatures"], [{"label": "void render(int n)", "parameters": [{"label": "int n"}]}])
        self.assertEqual(help["activeParameter"], 0)
        # References and rename of a block through the server's index, clangd aside.
        found = self.server.request("textDocument/references",
                                    dict(at(12, 8), context={"includeDeclaration": True}))["result"]
        self.assertEqual(sorted((place["range"]["start"]["line"], place["range"]["start"]["character"])
                                for place in found), [(12, 7), (18, 11)])
        edits = self.server.request("textDocument/rename", dict(at(18, 12), newName="top"))["result"]["changes"][uri]
        renamed = family
        for edit in sorted(edits, key=lambda e: (e["range"]["start"]["line"], e["range"]["start"]["character"]),
                           reverse=True):
            renamed = apply_change(renamed, dict(edit, text=edit["newText"]))
        self.assertIn("% void top() {", renamed)
        self.assertIn("%   parent.top();", renamed)
        version += 1
        self.change(uri, version, renamed)
        self.assertEqual(self.settled(uri, version), [])

    def test_a_fix_of_clangds_comes_back_as_a_code_action_on_the_template(self):
        # "% int count = 1": clangd's fix inserts the ";" after the copied code.
        uri = self.open("page.tpl", POST_PAGE.replace("% int count = 1;", "% int count = 1"))
        [diagnostic] = self.cpp(uri)
        self.assertTrue(diagnostic["message"].startswith("Expected ';'"), diagnostic["message"])
        line = diagnostic["range"]["start"]["line"]
        actions = self.server.request("textDocument/codeAction", {
            "textDocument": {"uri": uri}, "range": diagnostic["range"],
            "context": {"diagnostics": [diagnostic]}})["result"]
        fixes = [action for action in actions if action["title"] == "insert ';'"]
        self.assertEqual(len(fixes), 1, actions)
        self.assertEqual(fixes[0]["edit"]["changes"][uri], [
            {"range": {"start": {"line": 9, "character": 15}, "end": {"line": 9, "character": 15}}, "newText": ";"}])
        self.assertLessEqual(9, line)

    def test_an_unquoted_attribute_value_is_quoted_by_the_servers_fix(self):
        page = POST_PAGE.replace("% // tamro: data site::post\n", "% // tamro: data site::post\n% // tamro: html\n")
        uri = self.open("page.tpl", page.replace("<li>${data.title}</li>", "<li class=item-${data.id}>x</li>"))
        [diagnostic] = [d for d in self.server.diagnostics(uri) if d["source"] == "tamro2cpp"]
        self.assertEqual(diagnostic["range"], {"start": {"line": 7, "character": 10},
                                               "end": {"line": 7, "character": 25}})
        actions = self.server.request("textDocument/codeAction", {
            "textDocument": {"uri": uri}, "range": diagnostic["range"],
            "context": {"diagnostics": [diagnostic]}})["result"]
        [fix] = [action for action in actions if action["title"] == "Quote the attribute value"]
        fixed = page.replace("<li>${data.title}</li>", "<li class=item-${data.id}>x</li>")
        for edit in reversed(fix["edit"]["changes"][uri]):
            fixed = apply_change(fixed, dict(edit, text=edit["newText"]))
        self.assertIn('<li class="item-${data.id}">x</li>', fixed)
        self.change(uri, 2, fixed)
        self.assertEqual(self.settled(uri, 2), [])

    def test_references_of_a_member_of_the_model_come_back_to_the_template(self):
        uri = self.open("page.tpl", POST_PAGE)
        # clangd has read the projection once it has said what it thinks of a wrong member.
        self.change(uri, 2, POST_PAGE.replace("${p.title}", "${p.titel}"))
        self.cpp(uri, 2)
        self.change(uri, 3, POST_PAGE)
        self.settled(uri, 3)
        # "<li>${data.title}</li>": on "title".
        at = {"textDocument": {"uri": uri}, "position": {"line": 6, "character": 13}}
        found = self.server.request("textDocument/references", dict(at, context={"includeDeclaration": True}))
        places = sorted((place["uri"] == uri, place["range"]["start"]["line"], place["range"]["start"]["character"])
                        for place in found["result"])
        self.assertEqual(places, [(True, 6, 11), (True, 12, 7)])

    def test_a_local_is_renamed_through_clangd_and_a_name_declared_elsewhere_is_not(self):
        # The expression of $call{} is copied twice into the header: one edit in the template.
        text = POST_PAGE.replace("<p>${local.size()}</p>\n", "<p>${local.size()}</p>\n$call{(void)local.size()}\n")
        uri = self.open("page.tpl", text)
        self.change(uri, 2, text.replace("${p.title}", "${p.titel}"))
        self.cpp(uri, 2)
        self.change(uri, 3, text)
        self.settled(uri, 3)
        at = lambda line, character: {"textDocument": {"uri": uri}, "position": {"line": line, "character": character}}
        edits = self.server.request("textDocument/rename", dict(at(8, 6), newName="word"))["result"]["changes"]
        self.assertEqual(list(edits), [uri])
        self.assertEqual(sorted((e["range"]["start"]["line"], e["range"]["start"]["character"], e["newText"])
                                for e in edits[uri]),
                         [(7, 14, "word"), (8, 5, "word"), (9, 12, "word"), (11, 21, "word")])
        renamed = text.replace("local", "word")
        self.change(uri, 4, renamed)
        self.assertEqual(self.settled(uri, 4), [])
        # "title" of "${data.title}" is the model's, which files that clangd does not see may use.
        refused = self.server.request("textDocument/rename", dict(at(6, 12), newName="name"))
        self.assertIn("Only names declared inside a block of this template", refused["error"]["message"])

    def test_a_template_error_withdraws_the_cpp_diagnostics(self):
        wrong = POST_PAGE.replace("${data.title}", "${data.titel}")
        uri = self.open("page.tpl", wrong)
        [diagnostic] = self.cpp(uri)
        self.assertEqual(diagnostic["range"]["start"], {"line": 6, "character": 11})
        self.change(uri, 2, wrong.replace("${local.size()}", "${local.size()"))
        message = self.server.wait_for(lambda m: m.get("method") == "textDocument/publishDiagnostics"
                                       and m["params"].get("version") == 2)
        [diagnostic] = message["params"]["diagnostics"]
        self.assertEqual(diagnostic["source"], "tamro2cpp")
        self.change(uri, 3, wrong)
        [diagnostic] = self.cpp(uri, 3)
        self.assertEqual(diagnostic["range"]["start"], {"line": 6, "character": 11})


# A project built with CMake and the project's function: its templates are translated into the
# build folder, and the compile database names the model's folder but not the runtime's.
PROJECT_CMAKE = textwrap.dedent("""\
    cmake_minimum_required(VERSION 3.16)
    project(site CXX)
    add_executable(tamro2cpp::tamro2cpp IMPORTED)
    set_target_properties(tamro2cpp::tamro2cpp PROPERTIES IMPORTED_LOCATION "%(tool)s")
    include("%(function)s")
    add_executable(site main.cpp)
    target_include_directories(site PRIVATE include)
    tamro2cpp_add_templates(site TEMPLATES pages/layout.tpl)
    """)
LAYOUT = textwrap.dedent("""\
    % #include <string>
    % namespace site {
    $class layout
    % void heading(const std::string& text) {
    <h1>${text}</h1>
    % }
    % void render() {
    <html>$call{child.body()}</html>
    % }
    $endclass
    % }
    """)
CHILD = textwrap.dedent("""\
    % #include "layout.h"
    % #include "model.h"
    % // tamro: data site::post
    % namespace site {
    $class page : layout
    % void body() {
    <main>$call{parent.heading(data.title)}</main>
    % }
    $endclass
    % }
    """)
UNNAMED = POST_PAGE.replace("% // tamro: data site::post\n", "")


@unittest.skipUnless(shutil.which("clangd") and shutil.which("cmake"), "needs clangd and CMake")
class CMakeProject(unittest.TestCase):
    """One server and one clangd for a project that CMake configured and built: the projections
    take the place of the built headers and are read with the flags of the compile database."""

    @classmethod
    def setUpClass(cls):
        if not TOOL:
            raise unittest.SkipTest("needs the tool")
        cls.folder = tempfile.mkdtemp()
        try:
            cls.make_project()
            cls.server = Server(SERVER)
            cls.server.initialize(root=cls.folder)
        except BaseException:
            shutil.rmtree(cls.folder, True)
            raise

    @classmethod
    def tearDownClass(cls):
        cls.server.close()
        shutil.rmtree(cls.folder, True)

    @classmethod
    def make_project(cls):
        files = {
            "CMakeLists.txt": PROJECT_CMAKE % {"tool": os.path.abspath(TOOL),
                                               "function": os.path.join(os.path.abspath(REPOSITORY), "cmake",
                                                                        "tamro2cpp_add_templates.cmake")},
            "main.cpp": "int main() {}\n",
            "include/model.h": MODEL,
            "pages/layout.tpl": LAYOUT,
        }
        for name, text in files.items():
            path = os.path.join(cls.folder, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as out:
                out.write(text)
        build = os.path.join(cls.folder, "build")
        generator = ["-G", "Ninja"] if shutil.which("ninja") else []
        for command in (["cmake", "-S", cls.folder, "-B", build, "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON", *generator],
                        ["cmake", "--build", build]):
            subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)
        cls.built = os.path.join(build, "tamro2cpp", "site", "pages")
        assert os.path.exists(os.path.join(cls.built, "layout.h"))

    def open(self, name, text):
        uri = uri_of(os.path.join(self.folder, name))
        self.server.notify("textDocument/didOpen", open_params(uri, text))
        self.addCleanup(self.server.notify, "textDocument/didClose", {"textDocument": {"uri": uri}})
        return uri

    def change(self, uri, version, text):
        self.server.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": version},
                                                      "contentChanges": [{"text": text}]})

    def clangd_said(self, uri, version, wanted, timeout=60):
        """The last diagnostics of the version once wanted holds for them."""
        deadline = time.monotonic() + timeout
        while True:
            published = [m["params"]["diagnostics"] for m in self.server.pending
                         if m.get("method") == "textDocument/publishDiagnostics" and m["params"]["uri"] == uri
                         and m["params"].get("version") == version]
            if published and wanted(published[-1]):
                return published[-1]
            if time.monotonic() > deadline:
                raise AssertionError("no wanted diagnostics for version %d: %r" % (version, published[-1:]))
            time.sleep(0.2)
            self.server.request("textDocument/documentSymbol", {"textDocument": {"uri": uri}})

    def test_a_misspelt_member_is_found_at_its_template_columns_with_the_build_flags(self):
        uri = self.open("pages/page.tpl", POST_PAGE.replace("${data.title}", "${data.titel}"))
        [diagnostic] = self.clangd_said(uri, 1, lambda d: d)
        self.assertTrue(diagnostic["message"].startswith("No member named 'titel' in 'site::post'"),
                        diagnostic["message"])
        self.assertEqual(diagnostic["range"], {"start": {"line": 6, "character": 11},
                                               "end": {"line": 6, "character": 16}})
        self.change(uri, 2, POST_PAGE)
        self.assertEqual(self.settled(uri, 2), [])

    def test_the_data_types_setting_binds_a_class_that_its_template_leaves_unbound(self):
        wrong = UNNAMED.replace("${data.title}", "${data.titel}")
        uri = self.open("pages/unnamed.tpl", wrong)
        self.assertEqual(self.settled(uri, 1), [])
        self.server.notify("workspace/didChangeConfiguration",
                           {"settings": {"tamro": {"dataTypes": {"page": "site::post"}}}})
        [diagnostic] = self.clangd_said(uri, 1, lambda d: d)
        self.assertTrue(diagnostic["message"].startswith("No member named 'titel' in 'site::post'"),
                        diagnostic["message"])
        self.assertEqual(diagnostic["range"]["start"], {"line": 5, "character": 11})
        self.server.notify("workspace/didChangeConfiguration", {"settings": {"tamro": {"dataTypes": {}}}})
        self.clangd_said(uri, 1, lambda d: not d)

    def test_a_parent_from_another_template_comes_from_its_built_header(self):
        uri = self.open("pages/child.tpl", CHILD)
        self.assertEqual(self.settled(uri, 1), [])
        self.change(uri, 2, CHILD.replace("data.title", "data.titel"))
        # Once, though the expression of $call{} is copied twice.
        [diagnostic] = self.clangd_said(uri, 2, lambda d: d)
        self.assertTrue(diagnostic["message"].startswith("No member named 'titel' in 'site::post'"),
                        diagnostic["message"])
        self.assertEqual(diagnostic["range"], {"start": {"line": 6, "character": 32},
                                               "end": {"line": 6, "character": 37}})

    def test_completion_after_a_local_of_a_class_that_derives_from_a_layout(self):
        # The class derives from the layout of another template and names its data type inside;
        # completion is asked at once, before clangd has read the template's includes, as a user
        # types: clangd's guess from the words of the file and its index is not what comes back.
        page = textwrap.dedent("""\
            % #include "layout.h"
            % #include "model.h"
            % #include <vector>
            % namespace site {
            $class page : layout
            % // tamro: data std::vector<site::post>
            % void body() {
            % for (const post& p : data) {
            <h2>${p.}</h2>
            % }
            % }
            $endclass
            % }
            """)
        # clangd runs, with the includes of another template read.
        warm = self.open("pages/warm.tpl", CHILD)
        self.settled(warm, 1)
        for name, text in (("a local of a range for", page),
                           ("a local set from data", page.replace("% for (const post& p : data) {",
                                                                   "% const post& p = data[0]; {"))):
            with self.subTest(name):
                uri = self.open("pages/posts_%d.tpl" % len(name), text)
                request_id = self.server.send_request("textDocument/completion", {
                    "textDocument": {"uri": uri}, "position": {"line": 8, "character": 8},
                    "context": {"triggerKind": 2, "triggerCharacter": "."}})
                items = self.server.wait_for(lambda m: m.get("id") == request_id, 60)["result"]["items"]
                labels = {item["label"].strip() for item in items}
                self.assertIn("title", labels)
                self.assertIn("id", labels)
                self.assertNotIn("_serialize", labels)

    def test_definition_of_a_class_of_a_closed_template_goes_to_its_class_line(self):
        child = CHILD.replace("% void body() {\n",
                              "% void body() {\n% using base_pointer [[maybe_unused]] = layout_t<int, int, int>*;\n")
        uri = self.open("pages/pointing.tpl", child)
        self.assertEqual(self.settled(uri, 1), [])
        # On "layout_t": clangd's answer is in the built header, which leads to the class line.
        [definition] = self.server.request("textDocument/definition", {
            "textDocument": {"uri": uri}, "position": {"line": 6, "character": 42}})["result"]
        self.assertEqual(definition, {"uri": uri_of(os.path.join(self.folder, "pages", "layout.tpl")),
                                      "range": {"start": {"line": 2, "character": 7},
                                                "end": {"line": 2, "character": 13}}})

    def test_an_open_parent_template_is_read_from_its_projection(self):
        # Unsaved: the open layout binds its data type and declares a struct that its built
        # header lacks.
        layout = LAYOUT.replace("% namespace site {\n", "% #include \"model.h\"\n% // tamro: data site::post\n"
                                "% namespace site {\n% struct layout_note { int size; };\n")
        layout_uri = self.open("pages/layout.tpl", layout)
        self.assertEqual(self.settled(layout_uri, 1), [])
        child = CHILD.replace("% void body() {\n", "% void body() {\n${layout_note{}.size}\n")
        uri = self.open("pages/noted.tpl", child)
        self.assertEqual(self.settled(uri, 1), [])
        self.change(uri, 2, child.replace(".size}", ".sise}"))
        [diagnostic] = self.clangd_said(uri, 2, lambda d: d)
        self.assertTrue(diagnostic["message"].startswith("No member named 'sise' in 'site::layout_note'"),
                        diagnostic["message"])
        self.assertEqual(diagnostic["range"], {"start": {"line": 6, "character": 16},
                                               "end": {"line": 6, "character": 20}})
        # Closed, the layout is its built header again, which declares no such struct.
        self.server.notify("textDocument/didClose", {"textDocument": {"uri": layout_uri}})
        self.clangd_said(uri, 2, lambda d: any("layout_note" in each["message"] for each in d))

    def test_related_information_in_the_projection_points_into_the_template(self):
        text = textwrap.dedent("""\
            % #include "model.h"
            % namespace site {
            % inline void show(int count) {}
            $class notes
            % void render() {
            $call{show("x")}
            % }
            $endclass
            % }
            """)
        uri = self.open("pages/notes.tpl", text)
        [diagnostic] = self.clangd_said(uri, 1, lambda d: d)
        self.assertEqual(diagnostic["range"]["start"], {"line": 5, "character": 6})
        [note] = diagnostic["relatedInformation"]
        self.assertEqual(note["location"]["uri"], uri)
        self.assertEqual(note["location"]["range"]["start"], {"line": 2, "character": 14})

    def settled(self, uri, version, quiet=3.0):
        """The last diagnostics of the version once nothing new came for a while."""
        last, since = None, time.monotonic()
        while time.monotonic() - since < quiet:
            time.sleep(0.3)
            self.server.request("textDocument/documentSymbol", {"textDocument": {"uri": uri}})
            published = [m["params"]["diagnostics"] for m in self.server.pending
                         if m.get("method") == "textDocument/publishDiagnostics" and m["params"]["uri"] == uri
                         and m["params"].get("version") == version]
            if published and published[-1] != last:
                last, since = published[-1], time.monotonic()
        return last


def main():
    global SERVER, TOOL
    SERVER = sys.argv[1]
    arguments = sys.argv[2:]
    if arguments and not arguments[0].startswith("-"):
        TOOL = arguments.pop(0)
    unittest.main(argv=[sys.argv[0], "-v"] + arguments)


if __name__ == "__main__":
    main()
