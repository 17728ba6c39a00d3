// The VS Code extension: its manifest names the grammars and configuration
// that exist, and its problem matchers read the errors that the tool prints.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { editorsDir } from './support/textmate.mjs';
import { findTool, translate } from './support/tool.mjs';

const readJson = (...parts) => JSON.parse(readFileSync(path.join(editorsDir, ...parts), 'utf8'));
const manifest = readJson('vscode', 'package.json');
const matchers = Object.fromEntries(manifest.contributes.problemMatchers.map((m) => [m.name, m]));

test('every language has its grammar, and every grammar is one of the TextMate grammars', () => {
  const languages = manifest.contributes.languages.map((l) => l.id);
  assert.deepEqual(languages, ['tamro', 'tamro-html']);
  for (const language of manifest.contributes.languages) {
    readJson('vscode', language.configuration);
  }
  for (const grammar of manifest.contributes.grammars) {
    assert.ok(languages.includes(grammar.language), grammar.language);
    assert.match(grammar.path, /^\.\/syntaxes\/[^/]+\.tmLanguage\.json$/);
    const source = readJson('textmate', path.basename(grammar.path));
    assert.equal(source.scopeName, grammar.scopeName);
    assert.deepEqual(Object.keys(grammar.embeddedLanguages).slice(0, 2), ['meta.embedded.line.cpp', 'meta.embedded.expression.cpp']);
  }
});

test('the extension carries the version and the licence of the tool', () => {
  const cmake = readFileSync(path.join(editorsDir, '..', 'CMakeLists.txt'), 'utf8');
  assert.equal(manifest.version, /project\(tamro2cpp VERSION ([0-9.]+)/.exec(cmake)[1]);
  assert.equal(manifest.license, 'BSL-1.0');
  const licence = readFileSync(path.join(editorsDir, '..', 'LICENSE'), 'utf8');
  assert.match(licence, /^Boost Software License - Version 1\.0 - August 17th, 2003\n/);
});

test('the folding markers are the class and endclass directives', () => {
  const { folding } = readJson('vscode', 'language-configuration.json');
  const start = new RegExp(folding.markers.start);
  const end = new RegExp(folding.markers.end);
  assert.ok(start.test('\t$class page : layout') && start.test('$classes'));
  assert.ok(end.test('  $endclass'));
  assert.ok(!start.test('% $class') && !start.test('text $class') && !end.test('% // $endclass'));
});

// The problems that VS Code's task runner finds in `output` with the named
// matchers: a matcher of n patterns is tried on the last n lines each time a
// line comes, and fills each field from the first pattern that captures it.
function problems(names, output) {
  const found = [];
  const lines = output.split('\n');
  lines.forEach((_, last) => {
    for (const name of names) {
      const matcher = matchers[name];
      const patterns = [matcher.pattern].flat();
      const first = last - patterns.length + 1;
      if (first < 0) {
        continue;
      }
      const data = {};
      const all = patterns.every((pattern, i) => {
        const match = new RegExp(pattern.regexp).exec(lines[first + i]);
        for (const field of ['file', 'line', 'column', 'message', 'severity']) {
          if (match && pattern[field] !== undefined && data[field] === undefined && match[pattern[field]] !== undefined) {
            data[field] = match[pattern[field]].trim();
          }
        }
        return match;
      });
      if (all && data.file && data.line && data.message) {
        found.push({
          matcher: name,
          file: data.file,
          line: Number(data.line),
          column: data.column === undefined ? null : Number(data.column),
          message: data.message,
          severity: data.severity ?? 'error',
        });
      }
    }
  });
  return found;
}

const both = ['tamro2cpp', 'tamro2cpp-gnu'];

test('the problem matchers read both formats, and only lines that name a template line', () => {
  const output = [
    '[1/3] Generating page.h',
    'Parse error in file: templates/page.tpl',
    'Line number: 7',
    'Message: Unknown command: nmae}',
    'Line: Hello $nmae}',
    'templates/list.tpl:12:5: error: missing closing brace',
    'C:\\site\\home.tpl:3:9: error: Trailing characters after trim-right ($|)',
    'templates/end.tpl:9: error: not enough closing curly braces',
    'home.tpl:1:1: note: the file starts with a UTF-8 byte order mark, which templates read as text; save it without one',
    'tamro2cpp: error: Could not open templates/gone.tpl',
    'tamro2cpp: error: Extra argument: b.tpl:1: error: x',
    'Parse error in file: cut.tpl',
    'Line number: 2',
  ].join('\n');
  const note = 'the file starts with a UTF-8 byte order mark, which templates read as text; save it without one';
  assert.deepEqual(problems(both, output), [
    { matcher: 'tamro2cpp', file: 'templates/page.tpl', line: 7, column: null, message: 'Unknown command: nmae}', severity: 'error' },
    { matcher: 'tamro2cpp-gnu', file: 'templates/list.tpl', line: 12, column: 5, message: 'missing closing brace', severity: 'error' },
    {
      matcher: 'tamro2cpp-gnu',
      file: 'C:\\site\\home.tpl',
      line: 3,
      column: 9,
      message: 'Trailing characters after trim-right ($|)',
      severity: 'error',
    },
    {
      matcher: 'tamro2cpp-gnu',
      file: 'templates/end.tpl',
      line: 9,
      column: null,
      message: 'not enough closing curly braces',
      severity: 'error',
    },
    { matcher: 'tamro2cpp-gnu', file: 'home.tpl', line: 1, column: 1, message: note, severity: 'note' },
  ]);
});

const { tool, missing } = findTool();

test('the four-line report of the tool itself, a carriage return in its line too', { skip: missing }, () => {
  for (const [text, message] of [
    ['% namespace n {\n$class c\n% void f() {\nHi $nmae}\n% }\n$endclass\n% }\n', 'Unknown command: nmae}'],
    ['% namespace n {\r\n$class c\r\n% void f() {\r\nHi $x\r\n', 'Unknown command: x'],
  ]) {
    const run = translate(tool, text, { name: 'page.tpl' });
    assert.equal(run.status, 1);
    assert.deepEqual(problems(both, run.stderr), [
      { matcher: 'tamro2cpp', file: 'page.tpl', line: 4, column: null, message, severity: 'error' },
    ]);
  }
});

const help = tool ? spawnSync(tool, ['--help'], { encoding: 'utf8', timeout: 20000 }).stdout : '';
const gnuMissing = missing ?? (help.includes('--error-format') ? undefined : 'this tamro2cpp has no --error-format');

test('the gnu format of the tool itself', { skip: gnuMissing }, () => {
  const run = translate(tool, '% namespace n {\n$class c\n% void f() {\nHi $nmae}\n% }\n$endclass\n% }\n', {
    name: 'page.tpl',
    args: ['--error-format', 'gnu'],
  });
  assert.equal(run.status, 1);
  assert.deepEqual(problems(both, run.stderr), [
    { matcher: 'tamro2cpp-gnu', file: 'page.tpl', line: 4, column: 4, message: 'Unknown command: nmae}', severity: 'error' },
  ]);
  const bom = translate(tool, '\ufeff% namespace n {\n% }\n', { name: 'page.tpl', args: ['--error-format', 'gnu'] });
  assert.deepEqual(problems(both, bom.stderr), [
    { matcher: 'tamro2cpp-gnu', file: 'page.tpl', line: 1, column: 1, message: 'Unexpected text outside of member function', severity: 'error' },
    {
      matcher: 'tamro2cpp-gnu',
      file: 'page.tpl',
      line: 1,
      column: 1,
      message: 'the file starts with a UTF-8 byte order mark, which templates read as text; save it without one',
      severity: 'note',
    },
  ]);
});
