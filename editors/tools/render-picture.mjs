// Renders a template highlighted with the HTML grammar, as a picture for the
// docs: shiki colours it (with VS Code's default light theme), and headless
// Chromium takes the screenshot. Given a page too, the picture shows the
// template beside that page as Chromium renders it (the README's first
// picture: a template and the page that its program prints).
//
//   node tools/render-picture.mjs [OUTPUT.png [TEMPLATE [PAGE.html]]]
//
// The defaults are docs/editor-highlighting.png and the HTML fixture of the
// tests, with no page. Chromium is found as `chromium` on the PATH, or named by
// CHROMIUM.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import os from 'node:os';
import path from 'node:path';
import { createHighlighter } from 'shiki';

const editorsDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const output = path.resolve(process.argv[2] ?? path.join(editorsDir, '..', 'docs', 'editor-highlighting.png'));
const template = path.resolve(process.argv[3] ?? path.join(editorsDir, 'test', 'fixtures', 'page.html.tpl'));
const shownPage = process.argv[4] ? path.resolve(process.argv[4]) : undefined;

const grammar = (file, name) => ({
  ...JSON.parse(readFileSync(path.join(editorsDir, 'textmate', file), 'utf8')),
  name,
  embeddedLangs: ['cpp', 'html'],
});

const highlighter = await createHighlighter({
  themes: ['light-plus'],
  langs: ['cpp', 'html', grammar('tamro.tmLanguage.json', 'tamro'), grammar('tamro-html.tmLanguage.json', 'tamro-html')],
});
const code = readFileSync(template, 'utf8').replace(/\n$/, '');
const lines = code.split('\n').length;
const highlighted = highlighter.codeToHtml(code, { lang: 'tamro-html', theme: 'light-plus' });
const width = shownPage ? 1280 : 760;
const height = lines * 22 + 32;
// The page beside the template, in a frame of the template's height, on a background of its own.
const escapeAttribute = (text) => text.replaceAll('&', '&amp;').replaceAll('"', '&quot;');
const beside = shownPage
  ? `<iframe srcdoc="${escapeAttribute(readFileSync(shownPage, 'utf8'))}"></iframe>`
  : '';
const page = `<!doctype html>
<meta charset="utf-8">
<style>
  html, body { margin: 0; background: #ffffff; }
  body { display: flex; }
  pre.shiki { margin: 0; padding: 16px 20px; font: 15px/22px "DejaVu Sans Mono", monospace; }
  iframe { flex: 1; height: ${height}px; border: 0; border-left: 1px solid #d0d0d0; background: #ffffff; }
</style>
<body>${highlighted}${beside}</body>
`;

const scratch = mkdtempSync(path.join(os.tmpdir(), 'tamro-picture-'));
try {
  const html = path.join(scratch, 'page.html');
  writeFileSync(html, page);
  mkdirSync(path.dirname(output), { recursive: true });
  // Chromium refuses to run as root with its sandbox on; users are not root.
  const asRoot = process.getuid?.() === 0;
  const chromium = process.env.CHROMIUM ?? 'chromium';
  const run = spawnSync(
    chromium,
    [
      '--headless',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--hide-scrollbars',
      '--force-device-scale-factor=1',
      ...(asRoot ? ['--no-sandbox'] : []),
      `--user-data-dir=${path.join(scratch, 'profile')}`,
      `--window-size=${width},${height}`,
      `--screenshot=${output}`,
      `file://${html}`,
    ],
    { stdio: ['ignore', 'pipe', 'pipe'], encoding: 'utf8', timeout: 120000 },
  );
  if (run.error || run.status !== 0) {
    console.error(run.stderr);
    console.error(`${chromium} failed: ${run.error ?? `exit status ${run.status}`}`);
    process.exit(1);
  }
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
console.log(`wrote ${output}`);
