"""Checks the DOM that headless Chromium dumped of the fortunes page: the table holds the messages of
fortunes.sql and the row added at request time, decoded, sorted by their UTF-8 bytes, and the
document holds no script element (the one in row 11 is text).

Usage: check_dom.py DOM_FILE FORTUNES_SQL
"""
import html.parser
import re
import sys


class table_reader(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.rows = []
        self.scripts = 0
        self.cell = None

    def handle_starttag(self, tag, attrs):
        if tag == "script":
            self.scripts += 1
        elif tag == "tr":
            self.rows.append([])
        elif tag == "td":
            self.cell = ""

    def handle_endtag(self, tag):
        if tag == "td" and self.cell is not None:
            self.rows[-1].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def main():
    dom_file, sql_file = sys.argv[1:]
    with open(sql_file, encoding="utf-8") as sql:
        rows = [(int(id), message.replace("''", "'"))
                for id, message in re.findall(r"VALUES \((\d+), '((?:[^']|'')*)'\);", sql.read())]
    rows.append((0, "Additional fortune added at request time."))
    expected = [[str(id), message] for id, message in sorted(rows, key=lambda row: row[1].encode("utf-8"))]

    reader = table_reader()
    with open(dom_file, encoding="utf-8") as dom:
        reader.feed(dom.read())
    shown = [row for row in reader.rows if row]
    failures = []
    if len(expected) != 13:
        failures.append(f"fortunes.sql gave {len(expected) - 1} rows, not 12")
    if shown != expected:
        failures.append("the table differs:\n  shown    %s\n  expected %s" % (shown, expected))
    if reader.scripts:
        failures.append(f"the document holds {reader.scripts} script element(s)")
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        sys.exit(1)
    print(f"DOM: {len(shown)} rows in order, no script")


main()
