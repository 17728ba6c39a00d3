"""The language server with the real clangd beside it, driven over pipes: clangd started with the
first template and restarted when killed, the C++ diagnostics and requests of a small project at
their places in the templates, and a project that CMake configured and built.

Usage: python3 lsp_real_clangd_test.py SERVER [TOOL]
The cases are skipped when there is no clangd on PATH, those of the CMake project also without
CMake or without the tool (tamro2cpp) to translate its templates.
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest

import clangd_case
from clangd_case import PAGE, ClangdCase, apply_change, children, open_params, uri_of
from lsp_client import Server, wait_until

TOOL = None
REPOSITORY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
RUNTIME_INCLUDE = os.path.join(REPOSITORY, "runtime", "include")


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
            cls.server = Server(clangd_case.SERVER)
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
    global TOOL
    clangd_case.SERVER = sys.argv[1]
    arguments = sys.argv[2:]
    if arguments and not arguments[0].startswith("-"):
        TOOL = arguments.pop(0)
    unittest.main(argv=[sys.argv[0], "-v"] + arguments)


if __name__ == "__main__":
    main()
