// Runs the tool itself, for the tests that compare the editors' reading of a
// template with the tool's.
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import os from 'node:os';
import path from 'node:path';
import { editorsDir } from './textmate.mjs';

// TAMRO2CPP names the executable; without it the release build's is used when
// it has been built. `missing` says why there is none.
export function findTool() {
  const named = process.env.TAMRO2CPP;
  if (named) {
    if (!existsSync(named)) {
      throw new Error(`TAMRO2CPP names ${named}, which does not exist`);
    }
    return { tool: named };
  }
  const built = path.resolve(editorsDir, '..', 'build', 'release', 'driver', 'tamro2cpp');
  return existsSync(built)
    ? { tool: built }
    : { missing: `no tamro2cpp: build the release preset or set TAMRO2CPP (looked for ${built})` };
}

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
