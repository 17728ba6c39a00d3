// The Vim syntax, run headless in Vim and in Neovim on the same fixtures as
// the TextMate grammars: the syntax items and their highlight groups at chosen
// places, and an Error on exactly the lines that the tool refuses.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import os from 'node:os';
import path from 'node:path';
import { editorsDir } from './support/textmate.mjs';
import { accepted, refused } from './support/cases.mjs';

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
// detection and syntax on, and gives the probe script's result. Lines are read
// as the tool reads them, a carriage return before a line feed included.
function probe(editor, file, probes) {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'tamro-vim-'));
  try {
    const probesFile = path.join(dir, 'probes.json');
    const resultFile = path.join(dir, 'result.json');
    writeFileSync(probesFile, JSON.stringify(probes));
    const [command, ...flags] = editors[editor];
    const run = spawnSync(
      command,
      [
        ...flags,
        '-u', 'NONE', '-i', 'NONE',
        '--cmd', `set runtimepath^=${runtime} fileformats=unix`,
        '--cmd', 'filetype on',
        '--cmd', 'syntax on',
        '-S', path.join(editorsDir, 'test', 'support', 'syntax-probe.vim'),
        file,
      ],
      {
        cwd: dir,
        encoding: 'utf8',
        timeout: 60000,
        stdio: ['ignore', 'pipe', 'pipe'],
        env: { ...process.env, TAMRO_PROBES: probesFile, TAMRO_PROBE_RESULT: resultFile },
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
}
