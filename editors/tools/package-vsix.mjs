// Packages the VS Code extension into a .vsix with @vscode/vsce.
//
//   node tools/package-vsix.mjs [OUTPUT.vsix]
//
// The extension's folder holds its manifest, README, language configuration
// and code; the grammars live in ../textmate, where every TextMate editor
// finds them. Both go into a staging folder, with the packages that the code
// needs at run time (the manifest's dependencies and theirs, as installed
// from package-lock.json), and vsce packages that folder, so that the
// extension needs no download once installed; the repository's licence goes
// in as the extension's. The default output is
// build/editors/tamro-VERSION.vsix in the repository.
import { cpSync, mkdirSync, readFileSync, rmSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const require = createRequire(import.meta.url);
const editorsDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const repoDir = path.resolve(editorsDir, '..');
const extensionDir = path.join(editorsDir, 'vscode');
const manifest = JSON.parse(readFileSync(path.join(extensionDir, 'package.json'), 'utf8'));
const lock = JSON.parse(readFileSync(path.join(editorsDir, 'package-lock.json'), 'utf8'));

const output = path.resolve(
  process.argv[2] ?? path.join(repoDir, 'build', 'editors', `${manifest.name}-${manifest.version}.vsix`),
);
const stage = path.join(path.dirname(output), 'vsix-stage');

rmSync(stage, { recursive: true, force: true });
mkdirSync(path.join(stage, 'syntaxes'), { recursive: true });
// The manifest's own files; its wildcards stand for the grammars and the
// packages, and LICENSE for the repository's, copied below.
for (const file of ['package.json', 'README.md', ...manifest.files.filter((f) => !f.includes('*') && f !== 'LICENSE')]) {
  cpSync(path.join(extensionDir, file), path.join(stage, file));
}
cpSync(path.join(repoDir, 'LICENSE'), path.join(stage, 'LICENSE'));
for (const grammar of manifest.contributes.grammars) {
  const file = path.basename(grammar.path);
  cpSync(path.join(editorsDir, 'textmate', file), path.join(stage, 'syntaxes', file));
}

// The lock file's folder for the package `name` as required from the package
// at `from` (a lock file key, '' for the top), found as Node.js finds it.
function locate(name, from) {
  for (let at = from; ; at = at.includes('/node_modules/') ? at.slice(0, at.lastIndexOf('/node_modules/')) : '') {
    const key = `${at ? `${at}/` : ''}node_modules/${name}`;
    if (lock.packages[key]) {
      return key;
    }
    if (at === '') {
      throw new Error(`package-lock.json has no ${name} for ${from || 'the top'}`);
    }
  }
}

const runtime = new Set();
const visit = (key) => {
  if (runtime.has(key)) {
    return;
  }
  runtime.add(key);
  for (const name of Object.keys(lock.packages[key].dependencies ?? {})) {
    visit(locate(name, key));
  }
};
for (const [name, version] of Object.entries(manifest.dependencies ?? {})) {
  const key = locate(name, '');
  if (lock.packages[key].version !== version || lock.packages[''].dependencies?.[name] !== version) {
    console.error(`the extension needs ${name} ${version}; package.json and package-lock.json must pin the same`);
    process.exit(1);
  }
  visit(key);
}
for (const key of runtime) {
  const source = path.join(editorsDir, key);
  // A package's own node_modules holds other lock entries, copied when needed.
  cpSync(source, path.join(stage, key), {
    recursive: true,
    filter: (file) => !path.relative(source, file).split(path.sep).includes('node_modules'),
  });
}

const vsce = path.join(path.dirname(require.resolve('@vscode/vsce/package.json')), 'vsce');
const run = spawnSync(
  process.execPath,
  [vsce, 'package', '--no-yarn', '--allow-missing-repository', '--out', output],
  { cwd: stage, stdio: ['ignore', 'inherit', 'inherit'], timeout: 120000 },
);
if (run.error || run.status !== 0) {
  console.error(`vsce failed: ${run.error ?? `exit status ${run.status}`}`);
  process.exit(1);
}
console.log(`packaged ${output}`);
