// Packages the VS Code extension into a .vsix with @vscode/vsce.
//
//   node tools/package-vsix.mjs [OUTPUT.vsix [SCREENSHOT.png]]
//
// The extension's folder holds its manifest, README, icon, language
// configuration and code; the grammars live in ../textmate, where every
// TextMate editor finds them. esbuild bundles the code with the packages it
// needs at run time (the manifest's dependencies and theirs, as installed from
// package-lock.json) into one extension.js, so that the extension needs no
// download once installed and VS Code loads one file; the licences of the
// bundled packages go into ThirdPartyNotices.txt, the repository's licence in
// as the extension's. All of it goes into a temporary staging folder, which vsce packages
// and lists, and the listing must be the files below and nothing else. The
// default output is build/editors/tamro-VERSION.vsix in the repository, and
// the README's screenshot docs/editor-highlighting.png (CI gives the one that
// tools/render-picture.mjs has just rendered).
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import os from 'node:os';
import path from 'node:path';
import { build } from 'esbuild';

const require = createRequire(import.meta.url);
const editorsDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const repoDir = path.resolve(editorsDir, '..');
const extensionDir = path.join(editorsDir, 'vscode');
const manifest = JSON.parse(readFileSync(path.join(extensionDir, 'package.json'), 'utf8'));
const lock = JSON.parse(readFileSync(path.join(editorsDir, 'package-lock.json'), 'utf8'));

const output = path.resolve(
  process.argv[2] ?? path.join(repoDir, 'build', 'editors', `${manifest.name}-${manifest.version}.vsix`),
);
// The staging folder is a temporary one, removed when the script ends.
const stage = mkdtempSync(path.join(os.tmpdir(), 'tamro-vsix-'));
process.on('exit', () => rmSync(stage, { recursive: true, force: true }));
const screenshot = path.resolve(process.argv[3] ?? path.join(repoDir, 'docs', 'editor-highlighting.png'));

// What the .vsix holds, besides the manifest and the README that vsce always takes.
const bundled = manifest.main.replace(/^\.\//, '');
const expected = [
  'LICENSE',
  'ThirdPartyNotices.txt',
  bundled,
  'language-configuration.json',
  manifest.icon,
  'images/screenshot.png',
  ...manifest.contributes.grammars.map((grammar) => grammar.path.replace(/^\.\//, '')),
];

mkdirSync(path.join(stage, 'syntaxes'), { recursive: true });
mkdirSync(path.dirname(output), { recursive: true });
for (const file of ['package.json', 'README.md', 'language-configuration.json', manifest.icon]) {
  mkdirSync(path.dirname(path.join(stage, file)), { recursive: true });
  cpSync(path.join(extensionDir, file), path.join(stage, file));
}
cpSync(path.join(repoDir, 'LICENSE'), path.join(stage, 'LICENSE'));
cpSync(screenshot, path.join(stage, 'images', 'screenshot.png'));
for (const grammar of manifest.contributes.grammars) {
  const file = path.basename(grammar.path);
  cpSync(path.join(editorsDir, 'textmate', file), path.join(stage, 'syntaxes', file));
}

// The run-time packages must be the ones the lock file pins.
for (const [name, version] of Object.entries(manifest.dependencies ?? {})) {
  const entry = lock.packages[`node_modules/${name}`];
  if (entry?.version !== version || lock.packages[''].dependencies?.[name] !== version) {
    console.error(`the extension needs ${name} ${version}; package.json and package-lock.json must pin the same`);
    process.exit(1);
  }
}

// One file of CommonJS for VS Code's Node.js (18 in VS Code 1.82); `vscode` is VS Code's own.
const result = await build({
  entryPoints: [path.join(extensionDir, 'extension.js')],
  outfile: path.join(stage, bundled),
  bundle: true,
  platform: 'node',
  format: 'cjs',
  target: 'node18',
  external: ['vscode'],
  metafile: true,
  minify: true,
  legalComments: 'none',
  logLevel: 'warning',
});

// The notices: each bundled package with its version and licence text.
const packages = new Map();
for (const input of Object.keys(result.metafile.inputs)) {
  // The innermost package: a package's own node_modules holds packages of its own.
  const match = [...input.matchAll(/(?<=^|\/)node_modules\/((?:@[^/]+\/)?[^/]+)\//g)].pop();
  if (match) {
    const folder = path.join(editorsDir, input.slice(0, match.index + match[0].length));
    packages.set(`${match[1]}@${folder}`, { name: match[1], folder });
  }
}
const notices = [...packages.values()].sort((a, b) => a.name.localeCompare(b.name)).map(({ name, folder }) => {
  const info = JSON.parse(readFileSync(path.join(folder, 'package.json'), 'utf8'));
  const licence = readdirSync(folder).find((file) => /^licen[cs]e/i.test(file));
  if (!licence) {
    console.error(`${name} has no licence file to carry`);
    process.exit(1);
  }
  const text = readFileSync(path.join(folder, licence), 'utf8').trim();
  return `${name} ${info.version} (${info.license})\n\n${text}\n`;
});
writeFileSync(
  path.join(stage, 'ThirdPartyNotices.txt'),
  `The extension's extension.js holds these packages, under their licences:\n\n${notices.join('\n\n')}`,
);
for (const file of expected) {
  if (!existsSync(path.join(stage, file))) {
    console.error(`the staging folder lacks ${file}`);
    process.exit(1);
  }
}

const vsce = path.join(path.dirname(require.resolve('@vscode/vsce/package.json')), 'vsce');
const vsceRun = (...args) =>
  spawnSync(process.execPath, [vsce, ...args, '--no-yarn', '--no-dependencies'], {
    cwd: stage,
    stdio: ['ignore', 'pipe', 'inherit'],
    encoding: 'utf8',
    timeout: 120000,
  });
const listing = vsceRun('ls');
if (listing.error || listing.status !== 0) {
  console.error(`vsce ls failed: ${listing.error ?? `exit status ${listing.status}`}`);
  process.exit(1);
}
const listed = listing.stdout.split('\n').filter(Boolean).sort();
const wanted = ['README.md', 'package.json', ...expected].sort();
if (JSON.stringify(listed) !== JSON.stringify(wanted)) {
  console.error(`vsce would package [${listed.join(', ')}], not [${wanted.join(', ')}]`);
  process.exit(1);
}
// The marketplace shows the README's images and links from the project's site (vsce finds a
// repository's own addresses only on GitHub and GitLab).
const base = new URL('vscode/', `${manifest.homepage.replace(/\/$/, '')}/`).href;
const run = vsceRun('package', '--out', output, '--baseContentUrl', base, '--baseImagesUrl', base);
if (run.error || run.status !== 0) {
  process.stdout.write(run.stdout ?? '');
  console.error(`vsce failed: ${run.error ?? `exit status ${run.status}`}`);
  process.exit(1);
}
console.log(`packaged ${output}`);
