"""The bridge to clangd with a stand-in clangd built for the server's platform: the same
scenario on Linux and, for a Windows server (SERVER ends in .exe), under Wine, where the
server's paths and URIs are Windows ones (Z:\\tmp\\... for /tmp/...).

Usage: python3 lsp_standin_test.py SERVER STANDIN
"""

import json
import os
import shutil
import signal
import sys
import tempfile
import unittest
import urllib.parse

from lsp_client import Server, peak_memory, wait_until

SERVER = None
STANDIN = None
WINDOWS = False

# "Hello ${data.titel}!": the stand-in marks every "titel" of the projection.
PAGE = "% namespace site {\n$class page\n% void render() {\nHello ${data.titel}!\n% }\n$endclass\n% }\n"
OFF = "C++ features are off: %s; the template features work as before"
RESTARTED_HUNG = "clangd answered none of the last three requests in time; it was restarted"
RESTARTED_BAD = "clangd sent 10 messages within a minute that could not be read; it was restarted"


def windows_path(path):
    """The path as the Windows server under Wine sees a path of this system: on drive Z:."""
    return "Z:" + path.replace("/", "\\")


def server_path(path):
    return windows_path(path) if WINDOWS else path


def uri_of(path, spelling="plain"):
    """The URI of a path, as a client spells it: on Windows "file:///Z:/x" or, as some
    clients write it, "file:///z%3A/x"."""
    path = urllib.parse.quote(path)
    if not WINDOWS:
        return "file://" + path
    if spelling == "escaped":
        return "file:///z%3A" + path
    return "file:///Z:" + path


def processes_holding(text):
    """The ids of the processes of this system whose command line holds the text."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % name, "rb") as line:
                if text.encode() in line.read():
                    found.append(int(name))
        except OSError:
            pass
    return found


class Standin(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tamro2cpp-standin-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        os.makedirs(os.path.join(self.folder, "bin"))
        # The stand-in under the name that the server looks up, in a folder of the test's own.
        self.program = os.path.join(self.folder, "bin", "clangd.exe" if WINDOWS else "clangd")
        shutil.copy(STANDIN, self.program)
        self.log = os.path.join(self.folder, "log")
        self.server = None

    def tearDown(self):
        # A stand-in that a case stopped must not outlive it.
        for pid in self.standins():
            try:
                os.kill(pid, signal.SIGCONT)
            except OSError:
                pass

    def start(self, path=None, env=None, cwd=None, arguments=()):
        options = {"tamro": {"clangd": {
            "path": server_path(self.program) if path is None else path,
            "arguments": ["--standin-log=" + server_path(self.log), *arguments]}}}
        self.server = Server(SERVER, env=env, cwd=cwd)
        self.addCleanup(self.server.close)
        root = uri_of(self.folder)
        self.server.request("initialize", {"processId": os.getpid(), "capabilities": {}, "rootUri": root,
                                           "workspaceFolders": [{"uri": root, "name": "root"}],
                                           "initializationOptions": options})
        self.server.notify("initialized", {})
        return self.server

    def open(self, name, text, spelling="plain"):
        uri = uri_of(os.path.join(self.folder, name), spelling)
        self.server.notify("textDocument/didOpen", {"textDocument": {
            "uri": uri, "languageId": "tamro", "version": 1, "text": text}})
        return uri

    def logged(self, suffix=""):
        try:
            with open(self.log + suffix) as lines:
                return [json.loads(line) for line in lines]
        except OSError:
            return []

    def standins(self):
        """The process ids of the stand-ins of the case that run: their command lines name the
        program as the server does (under Wine too, where each is a process of this system)."""
        return processes_holding(server_path(os.path.join(self.folder, "bin")))

    def standin(self):
        """The process id of the one stand-in that runs now."""
        return wait_until(lambda: (lambda found: found[0] if len(found) == 1 else None)(self.standins()),
                          what="one running stand-in")

    def cpp_diagnostics(self, uri, timeout=30):
        message = self.server.wait_for(lambda m: m.get("method") == "textDocument/publishDiagnostics"
                                       and m["params"]["uri"] == uri
                                       and any(d["source"] == "clangd" for d in m["params"]["diagnostics"]), timeout)
        return [d for d in message["params"]["diagnostics"] if d["source"] == "clangd"]

    def set_mode(self, mode):
        """How the stand-ins of the case behave (see standin_clangd.cpp)."""
        with open(self.log + ".mode", "w") as out:
            out.write(mode)

    def notice(self, text):
        return self.server.wait_for(lambda m: m.get("method") == "window/showMessage"
                                    and m["params"]["message"] == text, 60)

    def hover(self, uri):
        return self.server.request("textDocument/hover", {"textDocument": {"uri": uri},
                                                          "position": {"line": 3, "character": 13}})["result"]

    def test_the_handshake_diagnostics_at_template_columns_and_completion(self):
        self.start()
        for spelling in ("plain", "escaped") if WINDOWS else ("plain",):
            with self.subTest(spelling):
                uri = self.open("page-%s.tpl" % spelling, PAGE, spelling)
                [diagnostic] = self.cpp_diagnostics(uri)
                self.assertEqual(diagnostic["range"], {"start": {"line": 3, "character": 13},
                                                       "end": {"line": 3, "character": 18}})
                self.assertEqual(diagnostic["message"], "No member named 'titel'")
                # "Hello ${data.titel}!": after "titel", clangd's item with its edit on the template.
                completion = self.server.request("textDocument/completion", {
                    "textDocument": {"uri": uri}, "position": {"line": 3, "character": 18}})["result"]
                [item] = [i for i in completion["items"] if i["label"] == "name_size"]
                self.assertEqual(item["textEdit"]["range"], {"start": {"line": 3, "character": 14},
                                                             "end": {"line": 3, "character": 18}})
                self.assertIn("standin hover", self.hover(uri)["contents"]["value"])
        methods = [m.get("method") for m in self.logged()]
        self.assertEqual(methods[:2], ["initialize", "initialized"])
        [opened, *_] = [m for m in self.logged() if m.get("method") == "textDocument/didOpen"]
        self.assertEqual(opened["params"]["textDocument"]["uri"],
                         uri_of(os.path.join(self.folder, "page-plain.tpl.h")))
        # The stand-in's words arrive as they were given, quoting and all.
        self.assertEqual(self.logged(".arguments")[0][-1], "--standin-log=" + server_path(self.log))

    def test_the_projection_is_the_header_that_the_build_writes_as_its_database_says(self):
        # A CMake build folder as CMake writes it where the server runs: on Windows its folders
        # with forward slashes (here also a drive letter in lower case, as some tools give it)
        # and a command whose paths hold backslashes, which stay whole; in a folder whose name
        # is not ASCII, as a user's folder often is.
        def written(path):
            return "z:" + path if WINDOWS else path
        project = os.path.join(self.folder, "Jos\u00e9 \u0416")
        output = os.path.join(project, "build", "web", "tamro2cpp", "site")
        source = os.path.join(project, "main.cpp")
        os.makedirs(os.path.join(project, "build"))
        with open(os.path.join(project, "build", "CMakeCache.txt"), "w", encoding="utf-8") as cache:
            cache.write("CMAKE_HOME_DIRECTORY:INTERNAL=%s\n" % written(project))
        with open(os.path.join(project, "build", "compile_commands.json"), "w", encoding="utf-8") as database:
            json.dump([{"directory": written(os.path.join(project, "build")),
                        "command": 'c++ "-I%s" -o main.o -c "%s"' % (server_path(output), server_path(source)),
                        "file": written(source)}], database)
        self.start()
        uri = self.open(os.path.join(project, "web", "page.tpl"), PAGE)
        [diagnostic] = self.cpp_diagnostics(uri)
        self.assertEqual(diagnostic["range"]["start"], {"line": 3, "character": 13})
        header = os.path.join(output, "page.h")
        [opened] = [m for m in self.logged() if m.get("method") == "textDocument/didOpen"]
        self.assertEqual(opened["params"]["textDocument"]["uri"], uri_of(header))
        [configured] = [m["params"]["settings"]["compilationDatabaseChanges"] for m in self.logged()
                        if m.get("method") == "workspace/didChangeConfiguration"]
        command = configured[server_path(header)]["compilationCommand"]
        self.assertIn("-I" + server_path(output), command)
        self.assertNotIn(server_path(source), command)
        self.assertEqual(command[-2:], ["-xc++-header", server_path(header)])

    def test_arguments_reach_clangd_whole_and_clangd_flags_does_not(self):
        words = ["--x=a b", 'say "hi"', "C:\\trailing\\", ""]
        self.start(env=dict(os.environ, CLANGD_FLAGS="--query-driver=**", TAMRO2CPP_TEST_KEPT="1"),
                   arguments=words)
        self.open("page.tpl", PAGE)
        wait_until(lambda: self.logged(".environment"), what="the start of the stand-in")
        self.assertEqual(self.logged(".arguments")[0][-len(words):], words)
        [names] = self.logged(".environment")
        self.assertNotIn("CLANGD_FLAGS", [name.upper() for name in names])
        self.assertIn("TAMRO2CPP_TEST_KEPT", [name.upper() for name in names])

    def test_a_killed_clangd_is_started_again(self):
        self.start()
        uri = self.open("page.tpl", PAGE)
        self.cpp_diagnostics(uri)
        os.kill(self.standin(), signal.SIGKILL)
        wait_until(lambda: len(self.logged(".arguments")) == 2, what="the restart of the stand-in")
        # The projection is opened in the new one, which has its say on it.
        self.cpp_diagnostics(uri)
        self.assertIn("standin hover", self.hover(uri)["contents"]["value"])
        self.server.request("shutdown")
        self.server.notify("exit")
        self.assertEqual(self.server.wait_exit(), 0)
        wait_until(lambda: not self.standins(), what="the end of the stand-in")

    def test_a_hung_clangd_leaves_the_own_answers_is_restarted_after_three_and_ends_with_the_server(self):
        self.start()
        uri = self.open("page.tpl", PAGE)
        self.cpp_diagnostics(uri)
        hung = self.standin()
        os.kill(hung, signal.SIGSTOP)
        # Each request waits its time for clangd, then gets the server's own answer.
        asked = [self.server.send_request("textDocument/hover", {"textDocument": {"uri": uri},
                                                                 "position": {"line": 3, "character": 13}})
                 for _ in range(3)]
        for request_id in asked:
            value = self.server.wait_for(lambda m: m.get("id") == request_id, 40)["result"]["contents"]["value"]
            self.assertIn("_serialize.escape(data.titel)", value)
            self.assertNotIn("standin hover", value)
        # Three in a row unanswered: the hung clangd is ended and another started, which answers.
        self.notice(RESTARTED_HUNG)
        wait_until(lambda: len(self.logged(".arguments")) == 2, what="the restart of the stand-in")
        self.assertNotEqual(self.standin(), hung)
        self.assertIn("standin hover", self.hover(uri)["contents"]["value"])
        # The server's end ends a stopped stand-in too; a Windows server's job object ends it
        # even when the server is killed.
        os.kill(self.standin(), signal.SIGSTOP)
        if WINDOWS:
            # Wine runs the program in the process that the test started.
            os.kill(self.server.process.pid, signal.SIGKILL)
        else:
            self.server.request("shutdown")
            self.server.notify("exit")
            self.assertEqual(self.server.wait_exit(), 0)
        wait_until(lambda: not self.standins(), what="the end of the stand-in")

    def test_messages_of_clangds_that_cannot_be_read_are_dropped_and_ten_restart_it(self):
        self.set_mode("bad")
        self.start()
        uri = self.open("page.tpl", PAGE)
        self.notice(RESTARTED_BAD)
        wait_until(lambda: len(self.logged(".arguments")) == 2, what="the restart of the stand-in")
        [diagnostic] = self.cpp_diagnostics(uri)
        self.assertEqual(diagnostic["range"]["start"], {"line": 3, "character": 13})
        self.assertIn("standin hover", self.hover(uri)["contents"]["value"])

    def test_a_clangd_that_writes_without_end_does_not_starve_the_client(self):
        self.set_mode("flood")
        self.start()
        uri = self.open("page.tpl", PAGE)
        self.cpp_diagnostics(uri, 60)
        # Between its reads of clangd the server answers the client.
        for _ in range(3):
            symbols = self.server.request("textDocument/documentSymbol", {"textDocument": {"uri": uri}})
            self.assertEqual(symbols["result"][0]["name"], "page")

    @unittest.skipUnless(os.path.exists("/proc/self/status"), "needs /proc")
    def test_what_a_clangd_that_reads_nothing_is_sent_stays_bounded(self):
        # Wine, the wrapper of a Windows server, runs it in the process that the test started.
        if os.environ.get("TAMRO2CPP_TEST_SANITIZED") or (os.environ.get("TAMRO2CPP_TEST_WRAPPER") and not WINDOWS):
            self.skipTest("a sanitizer's or memory checker's memory is no measure of the server's")
        self.set_mode("deaf")
        self.start()
        # About 0.9 MB, projected whole: every change of it changes every line of the projection.
        def text(version):
            lines = "".join("<li>%d ${data} %d</li>\n" % (version, n) for n in range(30000))
            return "$class page\n% void render(int data) {\n" + lines + "% }\n$endclass\n"
        uri = self.open("page.tpl", text(0))
        self.server.diagnostics(uri)
        changes = 120
        for version in range(1, changes + 1):
            self.server.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": version},
                                                          "contentChanges": [{"text": text(version)}]})
        last = self.server.wait_for(lambda m: m.get("method") == "textDocument/publishDiagnostics"
                                    and m["params"].get("version") == changes, 120)
        self.assertEqual(last["params"]["diagnostics"], [])
        # Each change's edit of the projection, about 2 MB, would wait for clangd.
        self.assertLess(peak_memory(self.server.process.pid), 100 << 20)

    def test_a_bare_name_is_looked_up_on_the_absolute_folders_of_path_only(self):
        # The editor starts the server in the workspace, which holds a clangd of its own.
        shutil.copy(self.program, os.path.join(self.folder, os.path.basename(self.program)))
        if WINDOWS:
            # Wine makes the Windows PATH of its own folders and of WINEPATH.
            absolute, relative = {"WINEPATH": server_path(os.path.join(self.folder, "bin"))}, {"WINEPATH": ";.;bin"}
        else:
            absolute = {"PATH": os.path.join(self.folder, "bin")}
            relative = {"PATH": "/usr/sbin::.:bin"}
        cases = [
            ("an empty, a dot and a relative entry", relative, "clangd", OFF % "clangd was not found on PATH"),
            ("a relative path", absolute, os.path.join(".", "clangd"),
             OFF % (os.path.join(".", "clangd") + " is neither a bare name nor an absolute path")),
            ("an absolute entry", absolute, "clangd", None),
        ]
        for name, env, program, notice in cases:
            with self.subTest(name):
                for suffix in ("", ".arguments", ".environment"):
                    if os.path.exists(self.log + suffix):
                        os.remove(self.log + suffix)
                self.start(path=program, env=dict(os.environ, **env), cwd=self.folder)
                uri = self.open("page.tpl", PAGE)
                if notice:
                    message = self.server.wait_for(lambda m: m.get("method") == "window/showMessage")
                    self.assertEqual(message["params"]["message"], notice)
                    self.assertEqual(self.logged(".arguments"), [])
                else:
                    self.cpp_diagnostics(uri)
                    self.assertEqual(len(self.logged(".arguments")), 1)
                self.server.close()


def main():
    global SERVER, STANDIN, WINDOWS
    SERVER, STANDIN = sys.argv[1], sys.argv[2]
    WINDOWS = SERVER.lower().endswith(".exe")
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[3:])


if __name__ == "__main__":
    main()
