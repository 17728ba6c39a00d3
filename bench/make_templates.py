#!/usr/bin/env python3
"""Writes large templates for timing the translator.

  make_templates.py realistic SIZE_BYTES OUT.tpl
      namespaces of layout and page classes with parents and members, member
      functions with loops in "%" lines, text lines with every inline command,
      blank lines; repeated until the file holds at least SIZE_BYTES.
  make_templates.py long_line SCALE OUT.tpl     one text line of SCALE bytes
  make_templates.py colons SCALE OUT.tpl        a member class name of SCALE colons
  make_templates.py tiny_lines SCALE OUT.tpl    SCALE lines of one or two bytes
  make_templates.py deep_nesting SCALE OUT.tpl  SCALE nested braces, text at the bottom
  make_templates.py small SIZE_BYTES OUT.tpl    like realistic, for a small file
"""
import sys


def realistic_unit(n):
    """One namespace with a layout class, a badge class and a page class."""
    return f"""% namespace site_{n} {{
$class layout_{n}
% void render() {{
<!DOCTYPE html>
<html lang="${{data.language}}">
  <head>
    <meta charset="utf-8">
    <title>${{data.title}} &mdash; page {n}</title>
    <link rel="stylesheet" href="/static/site.css?v=${{data.version}}">
  </head>
  <body class="$raw{{data.body_class}}">
    <header>
      <nav>
% for (const auto& link : data.links) {{
        <a href="${{link.url}}">${{link.label}}</a>
% }}
      </nav>
    </header>
    <main>
$call{{child.body()}}
    </main>
    <footer>Costs $$5 or 100$% off, "quoted" \\ back\\slashed</footer>
  </body>
</html>
% }}
$endclass

$class badge_{n}
% void render(int count) {{
<span class="badge">${{count}}</span>$|
% }}
$endclass

$class page_{n} : layout_{n}
$member ::site_{n}::badge_{n} badge
$member badge_{n} other_badge
% void body() {{
      <h1>${{data.heading}}</h1>
      <p class="lead">Welcome back, ${{data.user.name}}. You have ${{data.user.messages}} new messages.</p>

% for (const auto& item : data.items) {{
%   if (item.visible) {{
      <li id="item-${{item.id}}">${{item.name}}: $raw{{item.html}} $|
$|        ($call{{badge.render(item.count)}}) $$${{item.price}}
%   }} else {{
      <li class="hidden">${{item.name}}</li>
%   }}
% }}
      <table>
        <tr><th>Name</th><th>Price</th><th>Stock</th></tr>
% for (const auto& row : data.rows) {{
        <tr><td>${{row.name}}</td><td>${{row.price}}</td><td>${{row.stock}}</td></tr>
% }}
      </table>
      <p>Total: ${{data.items.size()}} items, {{literal braces}} and a tab\there.</p>
% }}
$endclass
% }}

"""


def realistic(size):
    parts = []
    total = 0
    n = 0
    while total < size:
        unit = realistic_unit(n)
        parts.append(unit)
        total += len(unit)
        n += 1
    return "".join(parts)


def small(size):
    # Whole units that fit, then blank lines up to the exact size.
    text = realistic_unit(0)
    n = 1
    while len(text) + len(realistic_unit(n)) <= size:
        text += realistic_unit(n)
        n += 1
    return text + "\n" * max(0, size - len(text))


def long_line(scale):
    # One text line inside a member function, with a command every kilobyte.
    chunk = "x" * 1000 + '"q"\\${v}$$'
    body = (chunk * (scale // len(chunk) + 1))[:scale]
    # Cutting may leave a partial command at the end; finish on plain text.
    body = body[: body.rfind("x") + 1]
    return "$class long_line\n% void render() {\n" + body + "\n% }\n$endclass\n"


def colons(scale):
    return "$class holder\n$member " + ":" * scale + " m\n$endclass\n"


def tiny_lines(scale):
    # Alternating one-byte text lines, a line of "$|" and blank lines, inside one function.
    cycle = ["a", "$|", "", "%"]
    lines = [cycle[i % len(cycle)] for i in range(scale)]
    return "$class tiny\n% void render() {\n" + "\n".join(lines) + "\n% }\n$endclass\n"


def deep_nesting(scale):
    return (
        "$class deep\n% void render() {\n"
        + "% {\n" * scale
        + "deep ${value} text\n"
        + "% }\n" * scale
        + "% }\n$endclass\n"
    )


def escape_lines(scale):
    # Lines made only of "${x}" commands, ten to a line, inside one function.
    line = "${x}" * 10 + "\n"
    return "$class escapes\n% void render() {\n" + line * (scale // len(line)) + "% }\n$endclass\n"


def main():
    kind, scale, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    makers = {
        "realistic": realistic,
        "small": small,
        "long_line": long_line,
        "colons": colons,
        "tiny_lines": tiny_lines,
        "deep_nesting": deep_nesting,
        "escape_lines": escape_lines,
    }
    text = makers[kind](scale)
    with open(out, "w", newline="\n") as f:
        f.write(text)


if __name__ == "__main__":
    main()
