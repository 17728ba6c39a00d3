// Runs the tool itself, for the tests that compare the editors' reading of a
// template with the tool's.
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import os from 'node:os';
import path from 'node:path';
import { editorsDir } from './textmate.mjs';

// The variable `variable` names the executable; without it the release
// build's is used when it has been built. `missing` says why there is none.
function findBuilt(variable, ...built) {
  const named = process.env[variable];
  if (named) {
    if (!existsSync(named)) {
      throw new Error(`${variable} names ${named}, which does not exist`);
    }
    return { tool: named };
  }
  const file = path.resolve(editorsDir, '..', 'build', 'release', ...built);
  return existsSync(file)
    ? { tool: file }
    : { missing: `no ${path.basename(file)}: build the release preset or set ${variable} (looked for ${file})` };
}

// The tool: TAMRO2CPP or build/release/driver/tamro2cpp.
export const findTool = () => findBuilt('TAMRO2CPP', 'driver', 'tamro2cpp');

// The language server: TAMRO2CPP_LSP or build/release/lsp/tamro2cpp-lsp.
export const findServer = () => findBuilt('TAMRO2CPP_LSP', 'lsp', 'tamro2cpp-lsp');

// Translates `text` as the template file `name` in a fresh folder; gives the
// exit status and standard error.
export function translate(tool, text, { name = 'case.tpl', args = [] } = {}) {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'tamro-editors-'));
  try {
    writeFileSync(path.join(dir, name), text);
    const run = spawnSync(tool, [...args, '--output', 'out.h', name], { cwd: dir, encoding: 'utf8', timeout: 20000 });
    if (run.error) {
      throw run.error;
    }
    return { status: run.status, stderr: run.stderr };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
