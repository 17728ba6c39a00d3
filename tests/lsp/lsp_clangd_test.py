"""The language server with clangd beside it, driven over pipes: without clangd, with build files
that would hold it up, and with a clangd of the test's own, which is started, spoken to,
restarted and turned off, and the template features the same without it. (The real clangd's cases
are lsp_real_clangd_test.py's.)

Usage: python3 lsp_clangd_test.py SERVER
"""

import json
import os
import shutil
import sys
import tempfile
import textwrap
import unittest

import clangd_case
from clangd_case import OFF, PAGE, ClangdCase, apply_change, children, uri_of
from lsp_client import wait_until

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


def main():
    clangd_case.SERVER = sys.argv[1]
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[2:])


if __name__ == "__main__":
    main()
