// The scopes that the TextMate grammars give to every construct of the
// template language, tokenized by vscode-textmate as an editor does.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { describe as dump, editorsDir, loadGrammar, scopesOf, splitLines, tokenize, tokenizeText, tokensOf } from './support/textmate.mjs';

const fixture = (name) => readFileSync(path.join(editorsDir, 'test', 'fixtures', name), 'utf8');

// Asserts that every character of `needle` in the line carries each of the
// scopes in `expected`, and none of those in `absent`.
function expectScopes(line, needle, expected, { occurrence = 0, absent = [] } = {}) {
  const scopes = scopesOf(line, needle, occurrence);
  for (const scope of expected) {
    assert.ok(scopes.includes(scope), `${JSON.stringify(needle)} lacks ${scope}\n${dump(line)}`);
  }
  for (const scope of absent) {
    assert.ok(!scopes.includes(scope), `${JSON.stringify(needle)} has ${scope}\n${dump(line)}`);
  }
  return scopes;
}

// Asserts that `needle` is template text: nothing beyond the grammar's own scope.
function expectText(line, needle, root = 'text.tamro', occurrence = 0) {
  for (const token of tokensOf(line, needle, occurrence)) {
    assert.deepEqual(token.scopes, [root], `${JSON.stringify(needle)} is not plain text\n${dump(line)}`);
  }
}

function lineStarting(lines, start) {
  const line = lines.find((l) => l.text.startsWith(start));
  assert.ok(line, `no line starts with ${JSON.stringify(start)}`);
  return line;
}

const cppLine = ['meta.embedded.line.cpp', 'source.cpp'];
const cppExpression = ['meta.embedded.expression.cpp', 'source.cpp'];
const begin = 'punctuation.section.embedded.begin.tamro';
const end = 'punctuation.section.embedded.end.tamro';
const directive = 'keyword.control.directive.tamro';
const invalid = 'invalid.illegal.unknown-command.tamro';

test('a C++ line: the % is punctuation, the rest is C++, blanks before the % included', async () => {
  const lines = await tokenizeText('text.tamro', fixture('constructs.tpl'));
  const comment = lineStarting(lines, '% //');
  expectScopes(comment, '%', ['punctuation.definition.cpp-line.tamro'], { absent: cppLine });
  expectScopes(comment, '// Every construct', [...cppLine, 'comment.line.double-slash.cpp']);

  const indented = lineStarting(lines, '  % for');
  expectText(indented, '  ');
  expectScopes(indented, '%', ['punctuation.definition.cpp-line.tamro']);
  expectScopes(indented, 'for', [...cppLine, 'keyword.control.for.cpp']);
  expectScopes(indented, 'const', cppLine);

  // A preprocessor directive, which C++ grammars know only at the start of a line.
  const include = lineStarting(lines, '% #include');
  expectScopes(include, '#include', [...cppLine, 'keyword.control.directive.cpp']);
  expectScopes(include, '"layout.h"', [...cppLine, 'string.quoted.include.cpp']);

  // The C++ of one line does not run on into the next: the brace that a
  // namespace opens leaves the directive line after it alone.
  const namespace = lineStarting(lines, '% namespace');
  expectScopes(namespace, 'namespace', cppLine);
  expectScopes(lineStarting(lines, '  $class'), '$class', [directive], { absent: ['source.cpp'] });
});

test('the class directive: keyword, class name, colon and parent, after blanks too', async () => {
  const lines = await tokenizeText('text.tamro', fixture('constructs.tpl'));
  const line = lineStarting(lines, '  $class');
  expectScopes(line, '  ', [], { absent: [directive] });
  expectScopes(line, '$class', [directive]);
  expectScopes(line, 'item_list', ['entity.name.type.class.tamro']);
  expectScopes(line, ':', ['punctuation.separator.inheritance.tamro']);
  expectScopes(line, 'layout', ['entity.other.inherited-class.tamro']);
});

test('the member directive, after a tab and with no blank after the keyword', async () => {
  const lines = await tokenizeText('text.tamro', fixture('constructs.tpl'));
  const tabbed = lineStarting(lines, '\t$member');
  expectScopes(tabbed, '$member', [directive]);
  expectScopes(tabbed, 'widgets::badge', ['entity.name.type.member-class.tamro']);
  expectScopes(tabbed, 'top_badge', ['variable.other.member.tamro']);

  const joined = lineStarting(lines, '$memberwidgets');
  expectScopes(joined, '$member', [directive]);
  expectScopes(joined, 'widgets::badge', ['entity.name.type.member-class.tamro']);
  expectScopes(joined, 'bottom_badge', ['variable.other.member.tamro']);
});

test('a keyword with letters joined to it is still the directive, as the tool reads it', async () => {
  const lines = await tokenizeText('text.tamro', fixture('constructs.tpl'));
  // The tool tests the keyword as a prefix: $classes opens the class "es".
  const classes = lineStarting(lines, '$classes');
  expectScopes(classes, '$class', [directive]);
  expectScopes(classes, 'es', ['entity.name.type.class.tamro']);

  // Whatever follows $endclass is ignored by the tool.
  const end = lineStarting(lines, '$endclass the rest');
  expectScopes(end, '$endclass', [directive]);
  expectScopes(end, ' the rest is ignored', ['comment.line.ignored.tamro']);
});

test('the commands of a text line and the text around them', async () => {
  const lines = await tokenizeText('text.tamro', fixture('constructs.tpl'));
  const line = lineStarting(lines, 'Item');
  expectText(line, 'Item ');
  expectScopes(line, '${', [begin]);
  expectScopes(line, 'item.name', cppExpression);
  expectScopes(line, '}', [end]);
  expectText(line, ' costs ');
  expectScopes(line, '$$', ['constant.character.escape.tamro']);
  expectScopes(line, '${', [begin], { occurrence: 1 });
  expectScopes(line, '$%', ['constant.character.escape.tamro']);
  expectText(line, ' off: ');
  expectScopes(line, '$', [begin], { occurrence: 5, absent: ['keyword.other.command.tamro'] });
  expectScopes(line, 'raw', [begin, 'keyword.other.command.tamro']);
  expectScopes(line, 'item.note_html', cppExpression);
  expectScopes(line, '$|', ['keyword.operator.trim.tamro']);

  const call = lineStarting(lines, '$call');
  expectScopes(call, '$', [begin], { absent: [directive] });
  expectScopes(call, 'call', [begin, 'keyword.other.command.tamro']);
  expectScopes(call, 'top_badge', cppExpression);
  expectScopes(call, '(', cppExpression);
  expectScopes(call, '}', [end]);
});

test('$| at the start of a line, after blanks, and as a line of its own', async () => {
  const lines = await tokenizeText('text.tamro', fixture('constructs.tpl'));
  const start = lineStarting(lines, '  $|');
  expectText(start, '  ');
  expectScopes(start, '$|', ['keyword.operator.trim.tamro']);
  expectText(start, '  tail of a line');
  const alone = lines.find((l) => l.text === '$|');
  expectScopes(alone, '$|', ['keyword.operator.trim.tamro']);
});

test('an expression ends at the brace that balances the opening one, strings or not', async () => {
  const lines = await tokenizeText('text.tamro', fixture('constructs.tpl'));
  const nested = lineStarting(lines, 'nested');
  expectScopes(nested, 'f({1, {2}})', cppExpression);
  expectScopes(nested, '}', [end], { occurrence: 3 });
  expectText(nested, ' and ');
  expectScopes(nested, 'g(', cppExpression);
  expectScopes(nested, '"x"', [...cppExpression, 'string.quoted.double.cpp']);
  expectText(nested, ' done');

  // The tool ends ${label("}")} at the first }, in the string: the expression
  // is label(" and the rest of the line is text.
  const cut = lineStarting(lines, 'cut');
  expectScopes(cut, 'label', cppExpression);
  expectScopes(cut, '"', cppExpression);
  expectScopes(cut, '}', [end]);
  expectText(cut, '")} short');
});

test('what the tool refuses is marked invalid', async () => {
  const cases = [
    // [line, the part marked, its scope]
    ['price: $5', '$5', invalid],
    ['an unknown $command here', '$command', invalid],
    ['a $raw {x} with a blank', '$raw', invalid],
    ['upper case $RAW{x}', '$RAW', invalid],
    ['a dollar at the end $', '$', invalid],
    ['trim $| in the middle', '$|', 'invalid.illegal.misplaced-trim.tamro'],
    ['never closed ${f(x)', '${f(x)', 'invalid.illegal.missing-closing-brace.tamro'],
    ['unbalanced $call{f({)}', '$call{f({)}', 'invalid.illegal.missing-closing-brace.tamro'],
    ['$class name : parent extra', 'extra', 'invalid.illegal.unexpected-characters.tamro'],
    ['$class name parent', 'parent', 'invalid.illegal.unexpected-characters.tamro'],
    ['$class name :', ':', 'invalid.illegal.missing-parent.tamro'],
    ['$member type name extra', 'extra', 'invalid.illegal.unexpected-characters.tamro'],
  ];
  const lines = await tokenizeText('text.tamro', cases.map(([text]) => text).join('\n'));
  cases.forEach(([, needle, scope], i) => expectScopes(lines[i], needle, [scope]));
});

test('blanks are space and tab only: another blank before % or $class makes a text line', async () => {
  const lines = await tokenizeText('text.tamro', '\v% not code\n\f$class not_a_class');
  expectText(lines[0], '% not code');
  expectText(lines[1], 'not_a_class');
  expectScopes(lines[1], '$class', [invalid]);
});

test('C++ that a line leaves open ends with the line', async () => {
  const lines = await tokenizeText('text.tamro', '% /* a comment that goes on\ntext ${"a string that goes on}\nafter');
  expectScopes(lines[0], 'goes on', ['comment.block.cpp']);
  expectText(lines[1], 'text ');
  expectText(lines[2], 'after');
});

test('CR LF line ends give the same scopes as LF line ends', async () => {
  const lf = fixture('constructs.tpl');
  const crlf = lf.replace(/\n/g, '\r\n');
  assert.ok(crlf.includes('\r\n'));
  const strip = (lines) => lines.map((l) => l.tokens.map((t) => [t.text, t.scopes]));
  assert.deepEqual(strip(await tokenizeText('text.tamro', crlf)), strip(await tokenizeText('text.tamro', lf)));
});

test('a carriage return handed to the grammar is an ordinary character, as for the tool', async () => {
  // An editor that keeps the CR in the line shows what the tool makes of it.
  const lines = await tokenizeText('text.tamro', 'text $|\r\n$class name\r\n$class name \r\nok ${x}\r\n', {
    keepCarriageReturns: true,
  });
  expectScopes(lines[0], '$|', ['invalid.illegal.misplaced-trim.tamro']);
  expectScopes(lines[1], 'name\r', ['entity.name.type.class.tamro']);
  expectScopes(lines[2], '\r', ['invalid.illegal.unexpected-characters.tamro']);
  expectScopes(lines[3], 'x', cppExpression);
  expectText(lines[3], '\r');
});

test('text.html.tamro: the text is HTML, and the rules of the language win inside it', async () => {
  const lines = await tokenizeText('text.html.tamro', fixture('page.html.tpl'));
  const html = ['text.html.tamro'];

  const title = lineStarting(lines, '<h1');
  expectScopes(title, 'h1', [...html, 'entity.name.tag.html']);
  expectScopes(title, '${', [begin]);
  expectScopes(title, 'data.title', cppExpression);

  // Commands inside attribute values, double- and single-quoted.
  const link = lineStarting(lines, '<a href');
  expectScopes(link, '${', [begin, 'string.quoted.double.html']);
  expectScopes(link, 'data.id', [...cppExpression, 'string.quoted.double.html']);
  expectScopes(link, 'raw', ['keyword.other.command.tamro', 'string.quoted.single.html']);
  expectScopes(link, '$$', ['constant.character.escape.tamro']);
  expectScopes(link, 'b', ['entity.name.tag.html'], { occurrence: 0 });

  // A C++ line and a command inside an HTML comment that spans lines.
  const inComment = lineStarting(lines, '% if');
  expectScopes(inComment, '%', ['punctuation.definition.cpp-line.tamro']);
  expectScopes(inComment, 'if', [...cppLine, 'keyword.control.if.cpp']);
  expectScopes(lineStarting(lines, '  lines:'), 'data.note', cppExpression);
  expectScopes(lineStarting(lines, '-->'), '-->', ['comment.block.html']);

  // Inside a script: the script is JavaScript, the commands and C++ lines are not.
  const script = lineStarting(lines, '  const count');
  expectScopes(script, 'const', ['source.js']);
  expectScopes(script, 'data.count', cppExpression);
  expectScopes(lineStarting(lines, '% for'), 'for', [...cppLine, 'keyword.control.for.cpp']);
  expectScopes(lineStarting(lines, '  tags.push'), 'tag', cppExpression, { occurrence: 1 });

  // Directives and C++ lines keep the scopes of the plain grammar.
  const klass = lineStarting(lines, '$class');
  expectScopes(klass, '$class', [directive]);
  expectScopes(klass, 'product_page', ['entity.name.type.class.tamro']);
  expectScopes(klass, 'layout', ['entity.other.inherited-class.tamro']);
  expectScopes(lineStarting(lines, '$endclass'), '$endclass', [directive]);

  // A tag that spans lines, with a command after it.
  const spanned = lineStarting(lines, '  class="long"');
  expectScopes(spanned, 'class', ['entity.other.attribute-name.html']);
  expectScopes(spanned, 'call', ['keyword.other.command.tamro']);
  expectScopes(spanned, 'footer.render()', cppExpression);
});

test('text.html.tamro: inside C++ the rules of the language do not apply', async () => {
  const lines = await tokenizeText('text.html.tamro', '% auto s = "${not a command}";\n<p>${f("$x")}</p>');
  expectScopes(lines[0], '${not a command}', [...cppLine, 'string.quoted.double.cpp'], { absent: [begin] });
  expectScopes(lines[1], '$x', cppExpression, { absent: [invalid] });
});

test('each grammar, loaded first, brings the grammars it embeds', async () => {
  // An editor loads the grammars that a grammar includes from its patterns;
  // the C++ of lines and commands is handed over from captures, which it does
  // not look into.
  for (const scope of ['text.tamro', 'text.html.tamro']) {
    const grammar = await loadGrammar(scope, { fresh: true });
    const [line, command] = tokenize(grammar, splitLines('% int x = 0;\n${f(1)}'));
    expectScopes(line, 'int', [...cppLine, 'storage.type.primitive.cpp']);
    expectScopes(command, '1', [...cppExpression, 'constant.numeric.decimal.cpp']);
    if (scope === 'text.html.tamro') {
      const [html] = tokenize(grammar, ['<b>${x}</b>']);
      expectScopes(html, 'b', ['entity.name.tag.html']);
      expectScopes(html, '${', [begin]);
    }
  }
});
