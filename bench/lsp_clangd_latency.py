"""How soon the C++ diagnostics of a template arrive after a keystroke, against clangd alone.

Usage: python3 bench/lsp_clangd_latency.py SERVER [--keystrokes N] [--lines N] [--clangd PATH]
                                           [--baseline OTHER_SERVER]

Writes a project to a temporary folder (a model header, its compile database and a template of
2,000 lines: classes whose member functions loop over the model's members in `${}` and `%` lines,
with a misspelt member in one of them), then:

1. runs SERVER with a logging stand-in for clangd in front of the real one, to record the
   arguments and the messages that the server gives clangd: the handshake, the projection it
   opens and the change of each keystroke;
2. runs, side by side, (A) SERVER with the real clangd, and (B) that clangd alone, started with
   the recorded arguments and handshake; both open their document and wait for its diagnostics;
3. types into the misspelt member, one letter per keystroke, in A and in B by turns, in a random
   order per keystroke: A gets the template's didChange and is timed until the server publishes
   clangd's diagnostic for that version (it names the member as typed); B gets the recorded
   change of its projection and is timed until clangd publishes for it;
4. times, in the same turns, the template diagnostics alone: (C) SERVER with `tamro.clangd.path`
   empty, from didChange to the publication for that version, against A's first publication of
   each version (the template's own diagnostics, before clangd answers);
5. with --baseline, times (D) OTHER_SERVER as C, in the same turns, to compare two builds.

Prints the medians, the median of the ratios A/B over the keystrokes, that of A's first
publication over C and, with --baseline, that of C over D.
"""

import argparse
import json
import os
import random
import shutil
import statistics
import sys
import tempfile
import textwrap

from lsp_peer import Peer

HERE = os.path.dirname(os.path.abspath(__file__))
RUNTIME_INCLUDE = os.path.normpath(os.path.join(HERE, "..", "runtime", "include"))
# Where the template holds the misspelt member.
MEMBER = "@MEMBER@"

MODEL = textwrap.dedent("""\
    #pragma once
    #include <string>
    #include <vector>
    namespace site {
    struct author {
      std::string name;
      int karma = 0;
    };
    struct comment {
      std::string author;
      std::string text;
      int likes = 0;
    };
    struct post {
      std::string title;
      author writer;
      std::vector<comment> comments;
      std::vector<std::string> tags;
      int views = 0;
      bool published = false;
    };
    }  // namespace site
    """)

SECTION = textwrap.dedent("""\
    $class section_{k}
    % void render() {{
    <section id="s{k}">
    <h2>${{data.{title}}}</h2>
    <p class="by">by ${{data.writer.name}} (${{data.writer.karma}})</p>
    % if (data.published) {{
    <p>${{data.views}} views</p>
    % }}
    <ul class="tags">
    % for (const std::string& tag : data.tags) {{
      <li>${{tag}}</li>
    % }}
    </ul>
    % render_comments(data.comments);
    </section>
    % }}
    % void render_comments(const std::vector<comment>& comments) {{
    % int shown = 0;
    % for (const comment& c : comments) {{
    %   if (c.likes < {k}) {{
    %     continue;
    %   }}
    <div class="comment">
      <b>${{c.author}}</b>: ${{c.text}}
      <span>${{c.likes}} likes</span>
    </div>
    %   ++shown;
    % }}
    <p>${{shown}} of ${{comments.size()}} comments</p>
    % }}
    $endclass
    """)

# A stand-in for clangd that runs the real one and logs, one JSON line each, the arguments it was
# started with and the messages that the server writes to it.
SHIM = textwrap.dedent("""\
    #!{python}
    import json, subprocess, sys, threading
    real = subprocess.Popen([{clangd!r}] + sys.argv[1:], stdin=subprocess.PIPE, stdout=sys.stdout.buffer)
    log = open({log!r}, "w")
    log.write(json.dumps({{"arguments": sys.argv[1:]}}) + "\\n")
    source = sys.stdin.buffer
    while True:
        length = None
        headers = b""
        while True:
            line = source.readline()
            if not line:
                real.stdin.close()
                sys.exit(real.wait())
            headers += line
            if not line.strip():
                break
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-length":
                length = int(value)
        body = source.read(length)
        log.write(body.decode() + "\\n")
        log.flush()
        real.stdin.write(headers + body)
        real.stdin.flush()
    """)


def make_project(folder, lines):
    """The model, its database and a template of the given number of lines; the template's
    text with a placeholder for the misspelt member, and the template's path."""
    with open(os.path.join(folder, "model.h"), "w") as out:
        out.write(MODEL)
    with open(os.path.join(folder, "main.cpp"), "w") as out:
        out.write('#include "model.h"\nint main() {}\n')
    with open(os.path.join(folder, "compile_commands.json"), "w") as out:
        json.dump([{"directory": folder, "file": os.path.join(folder, "main.cpp"),
                    "arguments": ["c++", "-std=c++17", "-I" + folder, "-I" + RUNTIME_INCLUDE, "-c",
                                  os.path.join(folder, "main.cpp")]}], out)
    head = ['% #include <string>', '% #include <vector>', '% #include "model.h"', '% // tamro: data site::post',
            '% namespace site {']
    tail = ['% }  // namespace site']
    sections = []
    count = len(head) + len(tail)
    section_lines = SECTION.count("\n")
    while count + section_lines <= lines:
        sections.append(len(sections))
        count += section_lines
    middle = len(sections) // 2
    body = "".join(SECTION.format(k=k, title=MEMBER if k == middle else "title") for k in sections)
    # The lines left over are text lines of one more class.
    if lines - count > 4:
        body += "$class filler\n% void render() {\n" + "".join(
            "<!-- %d -->\n" % i for i in range(lines - count - 4)) + "% }\n$endclass\n"
    text = "\n".join(head) + "\n" + body + "\n".join(tail) + "\n"
    return text, os.path.join(folder, "page.tpl")


def initialize_server(server, folder, clangd_path):
    server.request("initialize", {"processId": os.getpid(), "rootUri": "file://" + folder, "capabilities": {},
                                  "workspaceFolders": [{"uri": "file://" + folder, "name": "bench"}],
                                  "initializationOptions": {"tamro": {"clangd": {"path": clangd_path}}}})
    server.send({"method": "initialized", "params": {}})


def member_at(keystroke):
    """The misspelt member as typed after the keystroke (0: before any)."""
    return "titel" + "".join("abcdefghijklmnopqrstuvwxyz"[i % 26] for i in range(keystroke))


def typed(template, keystroke):
    return template.replace(MEMBER, member_at(keystroke))


def template_change(uri, version, text):
    return {"method": "textDocument/didChange",
            "params": {"textDocument": {"uri": uri, "version": version}, "contentChanges": [{"text": text}]}}


def names_member(diagnostics, member, source="clangd"):
    """Whether a diagnostic (of the source, when given) names the member."""
    return any(source in (None, d.get("source")) and "'%s'" % member in d.get("message", "")
               for d in diagnostics)


def server_published(uri, version, member=None):
    """A publication of the server for the version; with member, one that holds clangd's diagnostic."""
    def wanted(m):
        if m.get("method") != "textDocument/publishDiagnostics" or m["params"]["uri"] != uri:
            return False
        if m["params"].get("version") != version:
            return False
        return member is None or names_member(m["params"]["diagnostics"], member)
    return wanted


def record(server_path, clangd, folder, uri, template, keystrokes):
    """What the server sends clangd for the opening and each keystroke, through the logging stand-in."""
    log = os.path.join(folder, "clangd.log")
    shim = os.path.join(folder, "clangd-shim")
    with open(shim, "w") as out:
        out.write(SHIM.format(python=sys.executable, clangd=clangd, log=log))
    os.chmod(shim, 0o755)
    server = Peer([server_path])
    try:
        initialize_server(server, folder, shim)
        server.send({"method": "textDocument/didOpen", "params": {"textDocument": {
            "uri": uri, "languageId": "tamro", "version": 1, "text": typed(template, 0)}}})
        server.wait_for(server_published(uri, 1, member_at(0)))
        for keystroke in range(1, keystrokes + 1):
            server.send(template_change(uri, keystroke + 1, typed(template, keystroke)))
            server.wait_for(server_published(uri, keystroke + 1, member_at(keystroke)))
    finally:
        server.close()
    with open(log) as lines:
        messages = [json.loads(line) for line in lines]
    arguments = messages[0]["arguments"]
    initialize = next(m for m in messages if m.get("method") == "initialize")
    opened = next(m for m in messages if m.get("method") == "textDocument/didOpen")
    changes = [m for m in messages if m.get("method") == "textDocument/didChange"]
    if len(changes) != keystrokes:
        raise SystemExit("the server sent clangd %d changes for %d keystrokes" % (len(changes), keystrokes))
    return arguments, initialize, opened, changes


def clangd_published(uri, version):
    def wanted(m):
        return m.get("method") == "textDocument/publishDiagnostics" and m["params"]["uri"] == uri \
            and m["params"].get("version") == version
    return wanted


def measure(server_path, clangd, folder, uri, template, keystrokes, handshake, baseline_path=None):
    """Per keystroke, in seconds: the times of A (the server with clangd) and B (clangd alone),
    of the server's first publication in A, of the publication of C (the server without
    clangd) and of D (the baseline server without clangd; empty without one)."""
    arguments, initialize, opened, changes = handshake
    header_uri = opened["params"]["textDocument"]["uri"]
    alone = Peer([clangd] + arguments)
    server = Peer([server_path])
    without = Peer([server_path])
    baseline = Peer([baseline_path]) if baseline_path else None
    try:
        for peer in [without] + ([baseline] if baseline else []):
            initialize_server(peer, folder, "")
            peer.send({"method": "textDocument/didOpen", "params": {"textDocument": {
                "uri": uri, "languageId": "tamro", "version": 1, "text": typed(template, 0)}}})
            peer.wait_for(server_published(uri, 1))
        alone.request("initialize", initialize["params"])
        alone.send({"method": "initialized", "params": {}})
        alone.send(opened)
        alone.wait_for(clangd_published(header_uri, opened["params"]["textDocument"]["version"]))
        initialize_server(server, folder, clangd)
        server.send({"method": "textDocument/didOpen", "params": {"textDocument": {
            "uri": uri, "languageId": "tamro", "version": 1, "text": typed(template, 0)}}})
        server.wait_for(server_published(uri, 1, member_at(0)))
        with_server, by_itself, first, template_only, baseline_only = [], [], [], [], []
        for keystroke in range(1, keystrokes + 1):
            member = member_at(keystroke)
            version = keystroke + 1

            def run_a():
                sent = server.send(template_change(uri, version, typed(template, keystroke)))
                arrived, _ = server.wait_for(server_published(uri, version))
                first.append(arrived - sent)
                arrived, _ = server.wait_for(server_published(uri, version, member))
                with_server.append(arrived - sent)

            def run_b():
                change = changes[keystroke - 1]
                sent = alone.send(change)
                arrived, message = alone.wait_for(
                    clangd_published(header_uri, change["params"]["textDocument"]["version"]))
                if not names_member(message["params"]["diagnostics"], member, None):
                    raise SystemExit("clangd alone did not report %r: %r" % (member, message))
                by_itself.append(arrived - sent)

            def template_diagnostics(peer, times):
                sent = peer.send(template_change(uri, version, typed(template, keystroke)))
                arrived, _ = peer.wait_for(server_published(uri, version))
                times.append(arrived - sent)

            runs = [run_a, run_b, lambda: template_diagnostics(without, template_only)]
            if baseline:
                runs.append(lambda: template_diagnostics(baseline, baseline_only))
            random.shuffle(runs)
            for run in runs:
                run()
    finally:
        server.close()
        alone.close()
        without.close()
        if baseline:
            baseline.close()
    return with_server, by_itself, first, template_only, baseline_only


def milliseconds(values):
    return "%.1f ms" % (1000 * statistics.median(values))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("server")
    parser.add_argument("--keystrokes", type=int, default=30)
    parser.add_argument("--lines", type=int, default=2000)
    parser.add_argument("--clangd", default=shutil.which("clangd"))
    parser.add_argument("--baseline", help="another build of the server, whose template diagnostics are timed too")
    args = parser.parse_args()
    if not args.clangd:
        raise SystemExit("no clangd on PATH; name one with --clangd")
    clangd = os.path.abspath(args.clangd)
    folder = tempfile.mkdtemp(prefix="tamro-clangd-bench-")
    try:
        template, path = make_project(folder, args.lines)
        uri = "file://" + path
        handshake = record(args.server, clangd, folder, uri, template, args.keystrokes)
        if handshake[1]["params"]["initializationOptions"] is None:
            raise SystemExit("the server's handshake was not recorded")
        with_server, by_itself, first, without, baseline = measure(
            args.server, clangd, folder, uri, template, args.keystrokes, handshake,
            os.path.abspath(args.baseline) if args.baseline else None)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    projection = handshake[2]["params"]["textDocument"]["text"]
    ratios = [a / b for a, b in zip(with_server, by_itself)]
    print("template: %d lines, %d bytes; its projection: %d lines, %d bytes; %d keystrokes"
          % (typed(template, 0).count("\n"), len(typed(template, 0)),
             projection.count("\n"), len(projection), args.keystrokes))
    print("C++ diagnostics after a keystroke: server with clangd %s, clangd alone %s" %
          (milliseconds(with_server), milliseconds(by_itself)))
    print("  median ratio server/clangd %.3f (quartiles %.3f to %.3f, the worst %.3f)" %
          (statistics.median(ratios), *statistics.quantiles(ratios, n=4)[::2], max(ratios)))
    print("template diagnostics after a keystroke: without clangd %s, with clangd %s" %
          (milliseconds(without), milliseconds(first)))
    print("  median ratio with/without clangd %.3f" % statistics.median([a / c for a, c in zip(first, without)]))
    if baseline:
        print("template diagnostics after a keystroke, without clangd: this server %s, the baseline %s" %
              (milliseconds(without), milliseconds(baseline)))
        print("  median ratio this/baseline %.3f (quartiles %.3f to %.3f)" %
              (statistics.median([c / d for c, d in zip(without, baseline)]),
               *statistics.quantiles([c / d for c, d in zip(without, baseline)], n=4)[::2]))


if __name__ == "__main__":
    main()
