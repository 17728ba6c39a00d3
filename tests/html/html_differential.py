#!/usr/bin/env python3
"""Differential check of two builds of the translator's --html mode.

Writes random --html templates, made of the constructs of the HTML tests (the string literals of
tests/html/*.cpp, the pages of tests/html_browser) cut into tokens and shuffled with tags, attributes,
references, comments, scripts, styles, SVG, values, raw values, calls and C++ lines, and translates
each with both executables: their headers, messages and exit statuses must be byte for byte the same.
A change to the HTML context tracker that is meant to change no verdict is checked this way against
the build before it.

  tests/html/html_differential.py OLD_TAMRO2CPP NEW_TAMRO2CPP [--count N] [--seed S] [--jobs J]

Prints the number of templates, how many ended in a header and how many in each error, and the first
templates that differ (kept in a folder it names). Not part of CI: a few thousand templates take a
minute or so.
"""
import argparse
import collections
import os
import random
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# The commands of the template language that stand for text: a value, a raw value, a call.
COMMANDS = ["${v}", "${w}", "$raw{r}", "$call{c()}"]

# Constructs that the tracker tells apart, beside what the tests hold.
CONSTRUCTS = [
    "<", ">", "</", "/>", "<!", "<!--", "-->", "--!>", "<!-->", "<!--->", "<?", "<![CDATA[", "]]>", "]]",
    "=", "\"", "'", "`", " ", "\t", "\r", "\f", "&", "&amp;", "&amp", "&lt", "&#", "&#x", "&#106;",
    "&#x6A", "&#0000106", "&quot;", "&apos;", "&colon;", "&Tab;", "&NewLine;", "&nbsp;", "&eacute;",
    "&#39", "&#x27;", ";", "/", "\\", "?", "#", ":", ",", "-", "!", "(", ")", "{", "}", "[", "]", "*",
    "+", "\u2028", "\u00e9",
    "<p>", "</p>", "<a ", "<a href=\"", "<a href='", "<a href=", "<img src=\"", "<img srcset=\"",
    "<link href=\"", "<script>", "</script>", "<script type=\"", "<script type=\"module\">",
    "<script type=\"application/json\">", "<script type=\"application/ld+json\">",
    "<script type=\"text/plain\">", "<script language=\"", "<SCRIPT>", "</SCRIPT >", "<style>",
    "</style>", "<title>", "</title>", "<textarea>", "</textarea>", "<xmp>", "</xmp>", "<iframe>",
    "</iframe>", "<noscript>", "</noscript>", "<noembed>", "</noembed>", "<noframes>", "</noframes>",
    "<plaintext>", "<svg>", "</svg>", "<math>", "</math>", "<g>", "</g>", "<foreignObject>",
    "</foreignObject>", "<desc>", "<mi>", "<annotation-xml>", "<div>", "</div>", "<br/>", "<input ",
    " onclick=\"", " onload='", " style=\"", " style=", " srcset=\"", " imagesrcset=\"", " srcdoc=\"",
    " title=\"", " href=\"", " src=\"", " action=\"", " formaction=\"", " data=\"", " xlink:href=\"",
    " type=\"", " class=\"", " id=", " value=", " disabled", " HREF=\"", " On", " ON", "javascript:",
    "JavaScript:", "http:", "https://", "mailto:", "tel:", "data:", "//", "/p/", "?q=", "#f",
    "url(", "url(\"", "color: ", "; ", "background: url(", "/*", "*/", "@import ", "</", "var x = ",
    "'", "\"", "`", "${", "/re/", " / ", "// ", "\n", "if (x) ", "return ", "x = {", "};", "a: ",
    "[1, ", "\"key\": ", "{\"a\": ", "true", "null", "<!--<script>", "--><script>", "1x, ", " 2x",
]


def string_literals(source):
    """The C++ string literals of a source file, decoded."""
    literals = []
    for match in re.finditer(r'"((?:[^"\\\n]|\\.)*)"', source):
        text = match.group(1)
        try:
            literals.append(text.encode("latin-1", "backslashreplace").decode("unicode_escape"))
        except UnicodeDecodeError:
            continue
    return literals


def corpus_tokens():
    """The tokens of the HTML tests' templates and of the browser pages, commands kept whole."""
    texts = []
    folder = os.path.join(ROOT, "tests", "html")
    for name in sorted(os.listdir(folder)):
        if name.endswith(".cpp"):
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                texts += [t for t in string_literals(f.read()) if any(c in t for c in "<&$")]
    with open(os.path.join(ROOT, "tests", "html_browser", "pages.tpl"), encoding="utf-8") as f:
        texts += [line.replace("$|", "") for line in f.read().split("\n")
                  if line and not line.startswith(("%", "$class", "$end"))]
    pieces = re.compile(r"(\$(?:raw|call)?\{[^{}]*\}|\$\||<[^<>]{0,40}>?|&#?\w*;?|\s+|[^<&$\s]{1,12}|.)", re.S)
    tokens = []
    for text in texts:
        tokens += [t for t in pieces.findall(text) if t and t != "$|"]
    return texts, tokens


def varied(rng, token):
    """The token, or its beginning, or with its letters' case changed here and there."""
    roll = rng.random()
    if roll < 0.15 and len(token) > 1:
        return token[:rng.randrange(1, len(token))]
    if roll < 0.25:
        return "".join(c.swapcase() if rng.random() < 0.3 else c for c in token)
    return token


def random_line(rng, texts, tokens):
    choice = rng.random()
    if choice < 0.2:
        # A whole line of a test, perhaps cut.
        text = rng.choice(texts).split("\n")[0]
        if rng.random() < 0.5:
            cut = rng.randrange(len(text) + 1)
            text = text[:cut] + rng.choice(COMMANDS) + text[cut:]
        return text
    parts = []
    for _ in range(rng.randint(1, 14)):
        kind = rng.random()
        if kind < 0.45:
            parts.append(varied(rng, rng.choice(tokens)))
        elif kind < 0.75:
            parts.append(varied(rng, rng.choice(CONSTRUCTS)))
        elif kind < 0.95:
            parts.append(rng.choice(COMMANDS[:2]) if rng.random() < 0.7 else rng.choice(COMMANDS))
        else:
            parts.append(rng.choice("abcXYZ019 <>&;#=\"'/-!?`\t\f\r]"))
    return "".join(parts).replace("\n", " ")


# The pieces of a structured page: elements by the way their text is read, attributes by the kind of
# their value, and what goes in them.
PLAIN_ELEMENTS = ["p", "a", "div", "span", "img", "input", "li", "td", "b", "font", "table", "form", "base",
                  "link", "object", "embed", "frame", "button", "meta", "br", "h1", "pre", "body", "ruby"]
TEXT_ELEMENTS = ["title", "textarea", "script", "style", "xmp", "iframe", "noembed", "noframes", "noscript"]
FOREIGN_ELEMENTS = ["svg", "math", "g", "circle", "text", "foreignObject", "desc", "mi", "mtext",
                    "annotation-xml", "mrow"]
ATTRIBUTES = ["href", "src", "action", "formaction", "data", "xlink:href", "poster", "style", "srcset",
              "imagesrcset", "srcdoc", "onclick", "onload", "onerror", "title", "class", "id", "type",
              "language", "value", "disabled", "alt", "ping", "xmlns", "cite", "name"]
URL_PIECES = ["http://x/", "https://a.b/c", "javascript:", "JaVaScRiPt:", "java", "script:", "data:", "mailto:",
              "tel:", "/p/", "p/", "//h/", "?q=", "#f", "&amp;", "&#106;", "&#x6A", "&colon;", "&Tab;",
              "&NewLine;", "\t", " ", ":", "/", "\\", "?", "#", "=", ",", " 2x", "1x, ", "&lt", "&", "vbscript:"]
SCRIPT_PIECES = ["var s = '", "';", "\"", "`", "$${", "}", "/re/", " / ", "// c", "/* c */", "\n", "if (a) ",
                 "x = {", "};", "return ", "a: ", "[1, ", "\"key\": ", "{\"a\": ", "true", "null", "<!--",
                 "-->", "<script", "</scr", "<", "(", ")", ";", "\\", "f(", "=> ", "function g() {", "'a'"]
STYLE_PIECES = ["a { color: ", "; }", "url(", "url(\"", "\")", ")", "/*", "*/", "\"", "'", "@import ",
                "b { background: ", ": ", ";", "{", "}", "<", "</sty", "\\"]
TEXT_PIECES = ["text", " ", "\t", "&amp;", "&amp", "&lt;", "&#39;", "&", "<", "< ", "</", "<!", "<!--",
               "-->", "--!>", "<!-->", "<!--->", "<?x>", "<![CDATA[", "]]>", "]", ">", "\"", "'", "=", "/",
               "-", "!", "a-b", "--", "<3", "]]", "]] >", "]]x>", "]>", "-- >", "--x>", "-!>", "--!->", "--!-->",
               "---->", "<!---->", "<!-- <!-- -->", "</x", "</ ", "</>"]


def command(rng):
    return rng.choice(COMMANDS[:2]) if rng.random() < 0.75 else rng.choice(COMMANDS)


def case_of(rng, name):
    return name if rng.random() < 0.7 else "".join(c.swapcase() if rng.random() < 0.5 else c for c in name)


def attribute(rng, pieces):
    name = rng.choice(ATTRIBUTES)
    pieces.append(rng.choice([" ", " ", "\t", "  ", "/", "\f"]) + case_of(rng, name))
    roll = rng.random()
    if roll < 0.1:
        return
    pieces.append(rng.choice(["=", "=", " = ", "= "]))
    quote = rng.choice(["\"", "\"", "'", ""])
    pieces.append(quote)
    source = SCRIPT_PIECES if name.startswith("on") else STYLE_PIECES if name == "style" else URL_PIECES
    for _ in range(rng.randint(0, 5)):
        pieces.append(command(rng) if rng.random() < 0.3 else rng.choice(source + TEXT_PIECES[:8]))
    pieces.append(quote)


def start_tag(rng, name, pieces):
    pieces.append("<" + case_of(rng, name))
    for _ in range(rng.randint(0, 3)):
        attribute(rng, pieces)
    pieces.append(rng.choice([">", ">", ">", " >", "/>", " />", "\t>"]))


def end_tag(rng, name, pieces):
    pieces.append("</" + case_of(rng, name) + rng.choice([">", ">", ">", " >", "/>", "\t>", "x>", " a>", ""]))


def markup(rng, pieces, depth):
    for _ in range(rng.randint(1, 6)):
        roll = rng.random()
        if roll < 0.2:
            pieces.append(rng.choice(TEXT_PIECES))
        elif roll < 0.35:
            pieces.append(command(rng))
        elif roll < 0.55 or depth > 3:
            name = rng.choice(PLAIN_ELEMENTS)
            start_tag(rng, name, pieces)
            if depth <= 3 and rng.random() < 0.5:
                markup(rng, pieces, depth + 1)
            if rng.random() < 0.8:
                end_tag(rng, name, pieces)
        elif roll < 0.8:
            name = rng.choice(TEXT_ELEMENTS)
            start_tag(rng, name, pieces)
            source = SCRIPT_PIECES if name == "script" else STYLE_PIECES if name == "style" else TEXT_PIECES
            for _ in range(rng.randint(0, 6)):
                pieces.append(command(rng) if rng.random() < 0.3 else rng.choice(source))
            if rng.random() < 0.9:
                end_tag(rng, name, pieces)
        else:
            name = rng.choice(FOREIGN_ELEMENTS)
            start_tag(rng, name, pieces)
            if rng.random() < 0.3:
                pieces.append("<![CDATA[")
                pieces += [rng.choice(TEXT_PIECES) for _ in range(rng.randint(0, 4))]
                if rng.random() < 0.7:
                    pieces.append("]]>")
            markup(rng, pieces, depth + 1)
            if rng.random() < 0.8:
                end_tag(rng, name, pieces)


def structured_lines(rng):
    """A page of elements, attributes, comments and values, cut into lines at random."""
    pieces = []
    markup(rng, pieces, 0)
    lines = [""]
    for piece in pieces:
        for part in piece.split("\n"):
            lines[-1] += part
            if rng.random() < 0.12:
                lines.append("")
    return [line for line in lines if line.strip() != "" or rng.random() < 0.3]


def random_template(rng, texts, tokens):
    """A namespace with a class or two, each member function body of random lines."""
    lines = ["% namespace site {"]
    for k in range(rng.randint(1, 2)):
        lines.append(f"$class page{k}")
        for f in range(rng.randint(1, 2)):
            lines.append(f"% void render{f}() {{")
            depth = 0
            if rng.random() < 0.5:
                lines += [line.lstrip("%$") for line in structured_lines(rng)]
            for _ in range(rng.randint(0, 8) if rng.random() < 0.5 else 0):
                roll = rng.random()
                if roll < 0.1:
                    lines.append("% if (x) {")
                    depth += 1
                elif roll < 0.16 and depth > 0:
                    lines.append("% }")
                    depth -= 1
                elif roll < 0.2:
                    lines.append("%   int y = 0;")
                else:
                    line = random_line(rng, texts, tokens)
                    if rng.random() < 0.15:
                        line += "$|"
                    lines.append(line)
            lines += ["% }"] * depth
            # Most bodies end with a value, whose place is then judged.
            if rng.random() < 0.6:
                lines.append(rng.choice(COMMANDS[:2]))
            lines.append("% }")
        lines.append("$endclass")
    lines.append("% }")
    return "\n".join(lines) + "\n"


def translate(tool, path):
    run = subprocess.run([tool, "--html", path], capture_output=True, timeout=60)
    return run.returncode, run.stdout, run.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--count", type=int, default=5000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=4)
    args = parser.parse_args()

    texts, tokens = corpus_tokens()
    rng = random.Random(args.seed)
    templates = [random_template(rng, texts, tokens) for _ in range(args.count)]
    outcomes = collections.Counter()
    differing = []
    with tempfile.TemporaryDirectory() as work:
        def check(index):
            path = os.path.join(work, f"t{index}.tpl")
            with open(path, "w", encoding="utf-8") as f:
                f.write(templates[index])
            old = translate(args.old, path)
            new = translate(args.new, path)
            os.remove(path)
            return index, old, new

        with ThreadPoolExecutor(args.jobs) as pool:
            for index, old, new in pool.map(check, range(args.count)):
                if old != new:
                    differing.append(index)
                status, _, errors = old
                if status == 0:
                    outcomes["header"] += 1
                else:
                    report = errors.decode("utf-8", "replace")
                    message = re.search(r"^Message: (.*)$", report, re.M)
                    outcomes[message.group(1)[:70] if message else report[:70]] += 1
    print(f"{args.count} templates (seed {args.seed}), {len(differing)} differ")
    for outcome, number in outcomes.most_common():
        print(f"  {number:6} {outcome}")
    if differing:
        keep = tempfile.mkdtemp(prefix="html-differential-")
        for index in differing[:20]:
            with open(os.path.join(keep, f"t{index}.tpl"), "w", encoding="utf-8") as f:
                f.write(templates[index])
        print(f"the first differing templates are in {keep}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
