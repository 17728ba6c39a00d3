// Packages the VS Code extension into a .vsix with @vscode/vsce.
//
//   node tools/package-vsix.mjs [OUTPUT.vsix]
//
// The extension's folder holds its manifest, README and language
// configuration; the grammars live in ../textmate, where every TextMate
// editor finds them. Both go into a staging folder, which vsce packages. The
// default output is build/editors/tamro-VERSION.vsix in the repository.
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

const output = path.resolve(
  process.argv[2] ?? path.join(repoDir, 'build', 'editors', `${manifest.name}-${manifest.version}.vsix`),
);
const stage = path.join(path.dirname(output), 'vsix-stage');

rmSync(stage, { recursive: true, force: true });
mkdirSync(path.join(stage, 'syntaxes'), { recursive: true });
for (const file of ['package.json', 'README.md', 'language-configuration.json']) {
  cpSync(path.join(extensionDir, file), path.join(stage, file));
}
for (const grammar of manifest.contributes.grammars) {
  const file = path.basename(grammar.path);
  cpSync(path.join(editorsDir, 'textmate', file), path.join(stage, 'syntaxes', file));
}

const vsce = path.join(path.dirname(require.resolve('@vscode/vsce/package.json')), 'vsce');
const run = spawnSync(
  process.execPath,
  [vsce, 'package', '--no-dependencies', '--skip-license', '--allow-missing-repository', '--out', output],
  { cwd: stage, stdio: ['ignore', 'inherit', 'inherit'], timeout: 120000 },
);
if (run.error || run.status !== 0) {
  console.error(`vsce failed: ${run.error ?? `exit status ${run.status}`}`);
  process.exit(1);
}
console.log(`packaged ${output}`);
