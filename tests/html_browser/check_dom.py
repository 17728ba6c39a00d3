"""Checks the DOM that headless Chromium made of the page of hostile values: no value added an element
or an attribute or ran a script, each value reads back whole from the paragraph's text and title, the
URLs (a value whose scheme runs code replaced by about:invalid#tamro), and the strings of the event
handler and of the script, which copied them into data-shown.

Usage: check_dom.py DOM_FILE VALUES_FILE
"""
import html.parser
import re
import sys

ALLOWED = {
    "html": set(), "head": set(), "meta": {"charset"}, "title": set(), "body": set(),
    "div": {"class"}, "p": {"title"}, "a": {"href"}, "img": {"src", "alt", "onerror", "data-shown"},
    "script": {"data-shown"},
}


class page_reader(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.elements = []
        self.text_of = None

    def handle_starttag(self, tag, attrs):
        self.elements.append((tag, dict(attrs), [""]))
        self.text_of = self.elements[-1][2] if tag in ("p", "title") else None

    def handle_endtag(self, tag):
        self.text_of = None

    def handle_data(self, data):
        if self.text_of is not None:
            self.text_of[0] += data


def is_safe_url(url):
    start = 0
    while start < len(url) and ord(url[start]) <= 0x20:
        start += 1
    rest = url[start:]
    first = re.search(r"[:/?#]", rest)
    if first is None or first.group() != ":":
        return True
    return rest[: first.start()].lower() in ("http", "https", "mailto", "tel")


def main():
    dom_file, values_file = sys.argv[1:]
    with open(values_file, encoding="utf-8", newline="") as listed:
        values = listed.read().split("\n")[:-1]
    reader = page_reader()
    with open(dom_file, encoding="utf-8") as dom:
        reader.feed(dom.read())
    failures = []
    for tag, attrs, _ in reader.elements:
        if tag not in ALLOWED:
            failures.append(f"an element that no template wrote: <{tag} {attrs}>")
        elif set(attrs) - ALLOWED[tag]:
            failures.append(f"attributes that no template wrote: <{tag}> {sorted(set(attrs) - ALLOWED[tag])}")
    rows = [[]]
    for element in reader.elements:
        if element[0] == "div":
            rows.append([])
        rows[-1].append(element)
    rows = rows[1:]
    if len(rows) != len(values):
        failures.append(f"{len(rows)} rows for {len(values)} values")
    for value, row in zip(values, rows):
        tags = [tag for tag, _, _ in row]
        if tags != ["div", "p", "a", "a", "img", "script"]:
            failures.append(f"the row of {value!r} holds {tags}")
            continue
        _, p, link, search, img, script = row
        expected_link = value if is_safe_url(value) else "about:invalid#tamro"
        checks = [
            ("paragraph text", p[2][0], value),
            ("title attribute", p[1].get("title"), value),
            ("link", link[1].get("href"), expected_link),
            ("search link", search[1].get("href"), "/search?q=" + value),
            ("event handler string", img[1].get("data-shown"), value),
            ("script strings", script[1].get("data-shown"), value + "|" + value),
        ]
        for name, actual, expected in checks:
            if actual != expected:
                failures.append(f"{name} of {value!r}: {actual!r}, expected {expected!r}")
    if not any(tag == "script" for tag, _, _ in reader.elements):
        failures.append("no script element at all")
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        return 1
    print(f"{len(values)} hostile values stayed text in every place; no script of theirs ran")
    return 0


if __name__ == "__main__":
    sys.exit(main())
