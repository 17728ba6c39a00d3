// The Vim files, run headless in Vim and in Neovim: the syntax on the same
// fixtures as the TextMate grammars (the syntax items and their highlight
// groups at chosen places, and an Error on exactly the lines that the tool
// refuses), the file type, and the compiler's error format on the tool's
// errors.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import os from 'node:os';
import path from 'node:path';
import { editorsDir } from './support/textmate.mjs';
import { accepted, refused } from './support/cases.mjs';
import { findTool, translate } from './support/tool.mjs';

const fixtures = path.join(editorsDir, 'test', 'fixtures');
const runtime = path.join(editorsDir, 'vim');

const editors = {
  vim: ['vim', '-es', '-N'],
  neovim: ['nvim', '--headless', '-es'],
};

function found(command) {
  return spawnSync(command, ['--version'], { timeout: 20000 }).status === 0;
}

// Opens `file` in the editor with only this runtime folder added, filetype
// detection and syntax on, sources the probe script `script` from
// test/support/ with `env`, and gives the JSON that it writes to
// $TAMRO_PROBE_RESULT. Lines are read as the tool reads them, a carriage
// return before a line feed included.
function runEditor(editor, script, file, env) {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'tamro-vim-'));
  try {
    const resultFile = path.join(dir, 'result.json');
    const [command, ...flags] = editors[editor];
    const run = spawnSync(
      command,
      [
        ...flags,
        '-u', 'NONE', '-i', 'NONE',
        '--cmd', `set runtimepath^=${runtime} fileformats=unix`,
        '--cmd', 'filetype on',
        '--cmd', 'syntax on',
        '-S', path.join(editorsDir, 'test', 'support', script),
        file,
      ],
      {
        cwd: dir,
        encoding: 'utf8',
        timeout: 60000,
        stdio: ['ignore', 'pipe', 'pipe'],
        env: { ...process.env, ...env, TAMRO_PROBE_RESULT: resultFile },
      },
    );
    if (run.error) {
      throw run.error;
    }
    assert.equal(run.status, 0, `${command} failed:\n${run.stdout}\n${run.stderr}`);
    return JSON.parse(readFileSync(resultFile, 'utf8'));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The syntax at the probes, [line, column] each (see syntax-probe.vim).
function probe(editor, file, probes) {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'tamro-vim-probes-'));
  try {
    const probesFile = path.join(dir, 'probes.json');
    writeFileSync(probesFile, JSON.stringify(probes));
    return runEditor(editor, 'syntax-probe.vim', file, { TAMRO_PROBES: probesFile });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The quickfix entries that the tamro2cpp compiler makes of `output`.
function quickfix(editor, output) {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'tamro-vim-errors-'));
  try {
    const errors = path.join(dir, 'errors.txt');
    writeFileSync(errors, output);
    return runEditor(editor, 'quickfix-probe.vim', errors, { TAMRO_ERRORS: errors });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// [line start, needle, occurrence, syntax item, highlight group]: the group
// that a tamro item links to, and for a C++ item the group its links end at.
const expectations = [
  ['% //', '%', 0, 'tamroCppMark', 'PreProc'],
  ['% //', 'Every', 0, 'cCommentL', 'Comment'],
  ['% #include', '#include', 0, 'tamroCppPreProc', 'PreProc'],
  ['% #include', '"layout.h"', 0, 'tamroCppIncluded', 'String'],
  ['  $class', '$class', 0, 'tamroDirective', 'Statement'],
  ['  $class', 'item_list', 0, 'tamroClassName', 'Type'],
  ['  $class', ':', 0, 'tamroInheritance', 'Delimiter'],
  ['  $class', 'layout', 0, 'tamroParentName', 'Type'],
  ['\t$member', '$member', 0, 'tamroDirective', 'Statement'],
  ['\t$member', 'widgets::badge', 0, 'tamroMemberClass', 'Type'],
  ['\t$member', 'top_badge', 0, 'tamroMemberName', 'Identifier'],
  ['$memberwidgets', 'widgets::badge', 0, 'tamroMemberClass', 'Type'],
  ['$memberwidgets', 'bottom_badge', 0, 'tamroMemberName', 'Identifier'],
  ['  % for', '%', 0, 'tamroCppMark', 'PreProc'],
  ['  % for', 'for', 0, 'cRepeat', 'Statement'],
  ['Item', 'Item', 0, '', ''],
  ['Item', '${', 0, 'tamroDelimiter', 'Delimiter'],
  ['Item', 'item.name', 0, 'tamroExpression', ''],
  ['Item', '$$', 0, 'tamroEscape', 'Special'],
  ['Item', '$%', 0, 'tamroEscape', 'Special'],
  ['Item', '$raw{', 0, 'tamroCommand', 'Statement'],
  ['Item', '$|', 0, 'tamroTrim', 'Operator'],
  ['$call', '$call{', 0, 'tamroCommand', 'Statement'],
  ['$call', '}', 0, 'tamroDelimiter', 'Delimiter'],
  ['  $|', '$|', 0, 'tamroTrim', 'Operator'],
  ['  $|', 'tail', 0, '', ''],
  ['nested', '1', 0, 'cppNumber', 'Constant'],
  ['nested', '}})', 0, 'tamroExpression', ''],
  ['nested', '}', 2, 'tamroDelimiter', 'Delimiter'],
  ['nested', ' and ', 0, '', ''],
  ['nested', '"x"', 0, 'cppString', 'Constant'],
  ['cut', '"', 0, 'cppString', 'Constant'],
  ['cut', '}', 0, 'tamroDelimiter', 'Delimiter'],
  ['cut', '")} short', 0, '', ''],
  ['$endclass the', '$endclass', 0, 'tamroDirective', 'Statement'],
  ['$endclass the', 'the rest', 0, 'tamroIgnored', 'Comment'],
  ['$classes', '$class', 0, 'tamroDirective', 'Statement'],
  ['$classes', 'es', 0, 'tamroClassName', 'Type'],
  ['$|', '$|', 0, 'tamroTrim', 'Operator'],
];

function place(lines, [start, needle, occurrence]) {
  const index = start === '$|' ? lines.indexOf('$|') : lines.findIndex((l) => l.startsWith(start));
  assert.ok(index >= 0, `no line starts with ${JSON.stringify(start)}`);
  let at = -1;
  for (let i = 0; i <= occurrence; ++i) {
    at = lines[index].indexOf(needle, at + 1);
  }
  assert.ok(at >= 0, `${JSON.stringify(needle)} not in ${JSON.stringify(lines[index])}`);
  return [index + 1, at + 1];
}

const { tool, missing } = findTool();
const help = tool ? spawnSync(tool, ['--help'], { encoding: 'utf8', timeout: 20000 }).stdout : '';
const erroneous = '% namespace n {\n$class c\n% void f() {\nHi $nmae}\n% }\n$endclass\n% }\n';

for (const editor of Object.keys(editors)) {
  const skip = found(editors[editor][0]) ? false : `${editors[editor][0]} is not installed`;

  test(`${editor}: the constructs of the fixture, with their highlight groups`, { skip }, () => {
    const file = path.join(fixtures, 'constructs.tpl');
    const lines = readFileSync(file, 'utf8').split('\n');
    const probes = [];
    for (const expectation of expectations) {
      const [line, column] = place(lines, expectation);
      const needle = expectation[1];
      for (let i = 0; i < needle.length; ++i) {
        probes.push([line, column + i]);
      }
    }
    const result = probe(editor, file, probes);
    assert.equal(result.filetype, 'tamro');
    let next = 0;
    for (const [start, needle, , item, group] of expectations) {
      for (let i = 0; i < needle.length; ++i) {
        const [name, link, final] = result.probes[next++];
        const actual = [name, name.startsWith('tamro') ? link : final];
        assert.deepEqual(actual, [item, group], `${JSON.stringify(needle)} in the line ${JSON.stringify(start)}`);
      }
    }
  });

  test(`${editor}: text lines are not C++, and *.html.tpl files are templates too`, { skip }, () => {
    const dir = mkdtempSync(path.join(os.tmpdir(), 'tamro-vim-case-'));
    try {
      const file = path.join(dir, 'page.html.tpl');
      writeFileSync(file, 'for int return\n');
      const result = probe(editor, file, [[1, 0]]);
      assert.equal(result.filetype, 'tamro');
      assert.deepEqual(new Set(result.probes[0].map(([item]) => item)), new Set(['']));
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  test(`${editor}: Error on exactly the lines that the tool refuses`, { skip }, () => {
    const dir = mkdtempSync(path.join(os.tmpdir(), 'tamro-vim-case-'));
    try {
      const cases = [
        ...Object.values(accepted).flat().map((line) => [line, false]),
        ...Object.values(refused).flat().map((line) => [line, true]),
      ];
      const file = path.join(dir, 'cases.tpl');
      writeFileSync(file, cases.map(([line]) => line).join('\n') + '\n');
      const result = probe(editor, file, cases.map((_, i) => [i + 1, 0]));
      cases.forEach(([line, isRefused], i) => {
        const groups = result.probes[i].map(([, , final]) => final);
        assert.equal(groups.includes('Error'), isRefused, `${JSON.stringify(line)}: ${JSON.stringify(result.probes[i])}`);
      });
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  test(`${editor}: the compiler's error format reads both forms of a template error`, { skip }, () => {
    const output = [
      '[1/3] Generating page.h',
      'Parse error in file: templates/page.tpl',
      'Line number: 7',
      'Message: Unknown command: nmae}',
      'Line: Hello $nmae}',
      'templates/list.tpl:12:5: error: missing closing brace',
      'templates/home.tpl:1:1: error: Unexpected text outside of member function',
      'templates/home.tpl:1:1: note: the file starts with a UTF-8 byte order mark, which templates read as text; save it without one',
      'templates/end.tpl:9: error: not enough closing curly braces',
      'tamro2cpp: error: Could not open templates/gone.tpl',
      'a line of the build',
    ].join('\n');
    const result = quickfix(editor, output + '\n');
    assert.match(result.makeprg, /^tamro2cpp --strict --output \S+ %:S$/);
    assert.deepEqual(result.entries, [
      ['templates/page.tpl', 7, 0, 'E', 'Unknown command: nmae}'],
      ['templates/list.tpl', 12, 5, 'e', 'missing closing brace'],
      ['templates/home.tpl', 1, 1, 'e', 'Unexpected text outside of member function'],
      [
        'templates/home.tpl', 1, 1, 'n',
        'the file starts with a UTF-8 byte order mark, which templates read as text; save it without one',
      ],
      ['templates/end.tpl', 9, 0, 'e', 'not enough closing curly braces'],
      ['', 0, 0, '', 'tamro2cpp: error: Could not open templates/gone.tpl'],
    ]);
  });

  test(`${editor}: the compiler checks strictly, and as HTML where the template or the buffer says so`, { skip }, () => {
    const dir = mkdtempSync(path.join(os.tmpdir(), 'tamro-vim-compiler-'));
    try {
      const errors = path.join(dir, 'errors.txt');
      writeFileSync(errors, '');
      const page = path.join(dir, 'page.tpl');
      writeFileSync(page, '% namespace site {\n  %  // tamro: html\n$class page\n');
      const mail = path.join(dir, 'mail.tpl');
      writeFileSync(mail, '% // tamro: data site::mail\n$class mail\n');
      const makeprg = (file, env = {}) =>
        runEditor(editor, 'quickfix-probe.vim', file, { TAMRO_ERRORS: errors, ...env }).makeprg;
      assert.match(makeprg(page), /^tamro2cpp --strict --html --output \S+ %:S$/);
      assert.match(makeprg(mail), /^tamro2cpp --strict --output \S+ %:S$/);
      assert.match(makeprg(mail, { TAMRO_BUFFER_HTML: '1' }), /^tamro2cpp --strict --html --output \S+ %:S$/);
      assert.match(makeprg(page, { TAMRO_BUFFER_HTML: '0' }), /^tamro2cpp --strict --output \S+ %:S$/);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  test(`${editor}: the compiler's error format reads the tool's own report`, { skip: skip || missing }, () => {
    const run = translate(tool, erroneous, { name: 'page.tpl' });
    assert.deepEqual(quickfix(editor, run.stderr).entries, [['page.tpl', 4, 0, 'E', 'Unknown command: nmae}']]);
  });

  const gnu = skip || missing || (help.includes('--error-format') ? false : 'this tamro2cpp has no --error-format');
  test(`${editor}: the compiler's error format reads the tool's gnu format`, { skip: gnu }, () => {
    const run = translate(tool, erroneous, { name: 'page.tpl', args: ['--error-format', 'gnu'] });
    assert.deepEqual(quickfix(editor, run.stderr).entries, [['page.tpl', 4, 4, 'e', 'Unknown command: nmae}']]);
    const bom = translate(tool, '\ufeff% namespace n {\n% }\n', { name: 'page.tpl', args: ['--error-format', 'gnu'] });
    assert.deepEqual(quickfix(editor, bom.stderr).entries, [
      ['page.tpl', 1, 1, 'e', 'Unexpected text outside of member function'],
      ['page.tpl', 1, 1, 'n', 'the file starts with a UTF-8 byte order mark, which templates read as text; save it without one'],
    ]);
  });
}
