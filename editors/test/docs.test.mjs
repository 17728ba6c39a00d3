// docs/editors.md names every file of editors/: a path in backquotes names
// that file, a path ending in "/" every file below it, and a "*" any name.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { editorsDir } from './support/textmate.mjs';

const repoDir = path.resolve(editorsDir, '..');
const docs = readFileSync(path.join(repoDir, 'docs', 'editors.md'), 'utf8');

const escape = (text) => text.replace(/[.+?^${}()|[\]\\]/g, '\\$&');
const named = [...docs.matchAll(/`(editors\/[^`\s]+)`/g)].map(([, name]) =>
  new RegExp(`^${escape(name).replaceAll('*', '[^/]*')}${name.endsWith('/') ? '' : '$'}`));

function filesBelow(folder) {
  return readdirSync(path.join(repoDir, folder), { withFileTypes: true }).flatMap((entry) => {
    const file = `${folder}/${entry.name}`;
    if (entry.name === 'node_modules') {
      return [];
    }
    return entry.isDirectory() ? filesBelow(file) : [file];
  });
}

test('docs/editors.md names every file of editors/', () => {
  const unnamed = filesBelow('editors').filter((file) => !named.some((pattern) => pattern.test(file)));
  assert.deepEqual(unnamed, []);
});
