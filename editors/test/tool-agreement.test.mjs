// The grammar marks a line invalid exactly when the tool refuses it. Each case
// is one line in a template that puts it where it belongs (a text line in a
// member function body, a class directive where no class is open, a member
// directive inside a class); the tool translates the template, and the
// grammar, handed the lines as the tool reads them (a carriage return stays in
// its line), must mark something on the case's line invalid when and only
// when the tool reports an error on that line.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { describe as dump, tokenizeText } from './support/textmate.mjs';
import { accepted, places, refused } from './support/cases.mjs';
import { findTool, translate } from './support/tool.mjs';

const { tool, missing } = findTool();

function template(place, line) {
  const lines = places[place];
  return { text: lines.map((l) => (l === null ? line : l)).join('\n') + '\n', lineNumber: lines.indexOf(null) + 1 };
}

async function check(place, line, expectAccepted) {
  const { text, lineNumber } = template(place, line);
  const run = translate(tool, text);
  const reported = /^Line number: (\d+)$/m.exec(run.stderr);
  if (expectAccepted) {
    assert.equal(run.status, 0, `the tool refuses ${JSON.stringify(line)}:\n${run.stderr}`);
  } else {
    assert.equal(run.status, 1, `the tool accepts ${JSON.stringify(line)}`);
    assert.equal(Number(reported?.[1]), lineNumber, `the tool's error is not on the line:\n${run.stderr}`);
  }
  const lines = await tokenizeText('text.tamro', text, { keepCarriageReturns: true });
  lines.forEach((tokenized, i) => {
    const invalid = tokenized.tokens.some((t) => t.scopes.some((s) => s.startsWith('invalid.')));
    const shouldBe = !expectAccepted && i + 1 === lineNumber;
    assert.equal(invalid, shouldBe, `${shouldBe ? 'nothing' : 'something'} marked invalid:\n${dump(tokenized)}`);
  });
}

for (const [place, lines] of Object.entries(accepted)) {
  test(`lines the tool accepts are not marked invalid (${place})`, { skip: missing }, async () => {
    for (const line of lines) {
      await check(place, line, true);
    }
  });
}

for (const [place, lines] of Object.entries(refused)) {
  test(`lines the tool refuses are marked invalid (${place})`, { skip: missing }, async () => {
    for (const line of lines) {
      await check(place, line, false);
    }
  });
}

test('the fixtures and the examples are templates that the tool translates, with nothing marked invalid', { skip: missing }, async () => {
  const { readdirSync, readFileSync } = await import('node:fs');
  const path = await import('node:path');
  const { editorsDir } = await import('./support/textmate.mjs');
  const examples = path.join(editorsDir, '..', 'examples');
  const templates = [
    path.join(editorsDir, 'test', 'fixtures', 'constructs.tpl'),
    path.join(editorsDir, 'test', 'fixtures', 'page.html.tpl'),
    ...readdirSync(examples, { recursive: true })
      .filter((name) => name.endsWith('.tpl'))
      .map((name) => path.join(examples, name)),
  ];
  assert.ok(templates.length > 3);
  for (const file of templates) {
    const text = readFileSync(file, 'utf8');
    const run = translate(tool, text, { name: path.basename(file) });
    assert.equal(run.status, 0, `${file}: ${run.stderr}`);
    for (const scope of ['text.tamro', 'text.html.tamro']) {
      for (const line of await tokenizeText(scope, text, { keepCarriageReturns: true })) {
        assert.ok(!line.tokens.some((t) => t.scopes.some((s) => s.startsWith('invalid.'))), `${file}, ${scope}:\n${dump(line)}`);
      }
    }
  }
});
