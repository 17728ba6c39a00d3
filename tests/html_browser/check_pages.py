"""Checks the frames that headless Chromium made of the pages of hostile values (main.cpp).

In every frame: no value ran a script (no data-pwned or data-alerted anywhere), there is one row a
value, and every row holds the elements and attributes of the first, benign, row, so that no value added
an element or an attribute. In every row, each element's data-expect names what reads back as the row's
value:
  text                  the element's text
  attr:NAME[:PREFIX]    the attribute NAME, after PREFIX
  url:NAME              the attribute NAME, or about:invalid#tamro where the value's scheme runs code
  query:NAME:PARAM      the parameter PARAM of the URL in NAME's query, decoded as a server decodes it
  fragment:NAME         the URL's fragment, decoded
  path:NAME:PREFIX[:SUFFIX]  the URL's path is PREFIX, the value and SUFFIX, decoded, with no host, query
                        or fragment of its own
  host:NAME             the URL's host, decoded, before the path /x
  equal:NAME:OTHER      the attribute NAME is the attribute OTHER (a value of the row's own)
  css:NAME              the attribute NAME is the value where every byte may stand in a CSS value
                        as it is, else tamro-unsafe-value
  srcset:NAME           the first image candidate's URL of the srcset NAME, decoded, or
                        about:invalid#tamro where the value's scheme runs code; the value adds no
                        candidate and no descriptor
A comment " value:VALUE> " reads back, decoded, as " value:", the row's value and "> ".
Carriage returns count as line feeds, as a browser reads them in a page.

Usage: check_pages.py DOM_FILE VALUES_FILE
"""
import html
import html.parser
import re
import sys
import urllib.parse


class top_reader(html.parser.HTMLParser):
    """The copies of the frames' documents, by frame."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.frames = {}
        self.current = None

    def handle_starttag(self, tag, attrs):
        name = dict(attrs).get("id", "")
        if tag == "pre" and name.startswith("dom-"):
            self.current = name[4:]
            self.frames[self.current] = ""

    def handle_endtag(self, tag):
        if tag == "pre":
            self.current = None

    def handle_data(self, data):
        if self.current is not None:
            self.frames[self.current] += data


class frame_reader(html.parser.HTMLParser):
    """The rows of a frame: each a list of (tag, attributes, text) in document order."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows = []
        self.marked = []
        self.open = []

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        for name in ("data-pwned", "data-alerted"):
            if name in attributes:
                self.marked.append(f"<{tag}> has {name}")
        if tag == "div" and attributes.get("class") == "row":
            self.rows.append([])
            return
        if not self.rows:
            return
        element = [tag, attributes, ""]
        self.rows[-1].append(element)
        if "text" in attributes.get("data-expect", "").split():
            self.open.append(element)

    def handle_endtag(self, tag):
        if self.open and self.open[-1][0] == tag:
            self.open.pop()

    def handle_data(self, data):
        for element in self.open:
            element[2] += data

    def handle_comment(self, data):
        if self.rows:
            self.rows[-1].append(["#comment", {}, data])


def lines(text):
    return None if text is None else text.replace("\r\n", "\n").replace("\r", "\n")


def is_safe_url(url):
    rest = url.lstrip("".join(chr(c) for c in range(0x21)))
    first = re.search(r"[:/?#]", rest)
    if first is None or first.group() != ":":
        return True
    return rest[: first.start()].lower() in ("http", "https", "mailto", "tel")


def read_back(expectation, attributes, text, value):
    """What the expectation reads, and what it should read."""
    kind, _, rest = expectation.partition(":")
    name, _, more = rest.partition(":")
    url = urllib.parse.urlsplit(attributes.get(name) or "")
    if kind == "text":
        return text, value
    if kind == "attr":
        return attributes.get(name), more + value
    if kind == "url":
        return attributes.get(name), value if is_safe_url(value) else "about:invalid#tamro"
    if kind == "query":
        found = urllib.parse.parse_qs(url.query, keep_blank_values=True).get(more)
        return found[0] if found and len(found) == 1 else repr(found), value
    if kind == "fragment":
        return urllib.parse.unquote(url.fragment), value
    if kind == "path":
        prefix, _, suffix = more.partition(":")
        whole = not url.scheme and not url.netloc and not url.query and not url.fragment
        return (urllib.parse.unquote(url.path) if whole else attributes.get(name)), prefix + value + suffix
    if kind == "css":
        allowed = all(c.isascii() and (c.isalnum() or c in " ,.#%_-") for c in value)
        return attributes.get(name), value.strip(" ") if allowed else "tamro-unsafe-value"
    if kind == "srcset":
        candidates = (attributes.get(name) or "").split(", ")
        first = candidates[0][: -len(" 2x")] if candidates[0].endswith(" 2x") else repr(candidates[0])
        if any(c in first for c in " \t\n\r\f,"):
            first = repr(first)
        expected = value if is_safe_url(value) else "about:invalid#tamro"
        return f"{len(candidates)} {urllib.parse.unquote(first)}", f"2 {expected}"
    if kind == "equal":
        return attributes.get(name), attributes.get(more)
    if kind == "host":
        return urllib.parse.unquote(url.netloc) + "|" + url.path, value + "|/x"
    return f"an unknown expectation {expectation}", value


def check_frame(name, document, values):
    reader = frame_reader()
    reader.feed(document)
    failures = [f"{name}: {marked}" for marked in reader.marked]
    if len(reader.rows) != len(values):
        return failures + [f"{name}: {len(reader.rows)} rows for {len(values)} values"]
    shape = [(tag, sorted(attributes)) for tag, attributes, _ in reader.rows[0]]
    for value, row in zip(values, reader.rows):
        if [(tag, sorted(attributes)) for tag, attributes, _ in row] != shape:
            failures.append(f"{name}: the row of {value!r} holds {[(t, sorted(a)) for t, a, _ in row]}")
            continue
        for tag, attributes, text in row:
            read = html.unescape(text)
            if tag == "#comment" and read.startswith(" value:") and lines(read) != lines(f" value:{value}> "):
                failures.append(f"{name}: a comment of {value!r} reads {text!r}")
            for expectation in attributes.get("data-expect", "").split():
                actual, expected = read_back(expectation, attributes, text, value)
                if lines(actual) != lines(expected):
                    failures.append(f"{name}: <{tag}> {expectation} of {value!r}: {actual!r}, expected {expected!r}")
    return failures


def main():
    dom_file, values_file = sys.argv[1:]
    with open(values_file, encoding="ascii") as listed:
        values = [bytes.fromhex(line).decode("utf-8") for line in listed.read().split("\n")[:-1]]
    top = top_reader()
    with open(dom_file, encoding="utf-8", newline="") as dom:
        top.feed(dom.read())
    failures = []
    if not top.frames:
        failures.append("no frame was copied: the page's script did not run")
    for name, document in top.frames.items():
        failures += check_frame(name, document, values)
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        return 1
    print(f"{len(top.frames)} pages, {len(values)} hostile values: every value stayed what it was in every place,"
          " and no script of theirs ran")
    return 0


if __name__ == "__main__":
    sys.exit(main())
