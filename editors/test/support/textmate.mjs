// Loads the grammars into vscode-textmate, as an editor does, and tokenizes
// templates for the tests.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import vsctm from 'vscode-textmate';
import oniguruma from 'vscode-oniguruma';

const require = createRequire(import.meta.url);
const here = path.dirname(fileURLToPath(import.meta.url));
export const editorsDir = path.resolve(here, '..', '..');

const ourGrammars = {
  'text.tamro': path.join(editorsDir, 'textmate', 'tamro.tmLanguage.json'),
  'text.html.tamro': path.join(editorsDir, 'textmate', 'tamro-html.tmLanguage.json'),
};

// The grammars of the embedded languages, from the package of grammars that
// the tests install; an editor brings its own.
const shippedGrammars = new Map();
for (const file of ['cpp', 'cpp-macro', 'regexp', 'glsl', 'html', 'css', 'javascript']) {
  const grammar = require(`tm-grammars/grammars/${file}.json`);
  shippedGrammars.set(grammar.scopeName, grammar);
}

let wasmLoaded;
let registryPromise;

// One registry serves every test of a file; `fresh` makes a new one, which
// knows no grammar yet, as an editor that opens its first template.
function registry({ fresh = false } = {}) {
  if (registryPromise && !fresh) {
    return registryPromise;
  }
  const made = (async () => {
    wasmLoaded ??= (async () => {
      const wasm = readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm'));
      await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
    })();
    await wasmLoaded;
    return new vsctm.Registry({
      onigLib: Promise.resolve({
        createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
        createOnigString: (text) => new oniguruma.OnigString(text),
      }),
      loadGrammar: async (scopeName) => {
        if (ourGrammars[scopeName]) {
          const file = ourGrammars[scopeName];
          return vsctm.parseRawGrammar(readFileSync(file, 'utf8'), file);
        }
        const shipped = shippedGrammars.get(scopeName);
        return shipped ? vsctm.parseRawGrammar(JSON.stringify(shipped), `${scopeName}.json`) : null;
      },
    });
  })();
  if (!fresh) {
    registryPromise = made;
  }
  return made;
}

export async function loadGrammar(scopeName, options) {
  const grammar = await (await registry(options)).loadGrammar(scopeName);
  if (!grammar) {
    throw new Error(`no grammar ${scopeName}`);
  }
  return grammar;
}

// Splits a template into lines as an editor does: on LF, CR LF or CR, unless
// `keepCarriageReturns` hands a CR before an LF to the grammar as part of the
// line, as the tool reads it.
export function splitLines(text, { keepCarriageReturns = false } = {}) {
  return keepCarriageReturns ? text.split('\n') : text.split(/\r\n|\n|\r/);
}

// Tokenizes the lines one after the other, carrying the state across them.
// Each line becomes { text, tokens: [{ start, end, text, scopes }] }.
export function tokenize(grammar, lines) {
  let state = vsctm.INITIAL;
  return lines.map((text) => {
    const result = grammar.tokenizeLine(text, state);
    state = result.ruleStack;
    const tokens = result.tokens.map((token) => ({
      start: token.startIndex,
      end: Math.min(token.endIndex, text.length),
      text: text.slice(token.startIndex, token.endIndex),
      scopes: token.scopes,
    }));
    return { text, tokens };
  });
}

export async function tokenizeText(scopeName, text, options) {
  return tokenize(await loadGrammar(scopeName), splitLines(text, options));
}

// The tokens that cover `needle` where it stands in the line for the
// occurrence-th time (counting from 0).
export function tokensOf(line, needle, occurrence = 0) {
  let at = -1;
  for (let i = 0; i <= occurrence; ++i) {
    at = line.text.indexOf(needle, at + 1);
    if (at < 0) {
      throw new Error(`${JSON.stringify(needle)} not found ${occurrence + 1} times in ${JSON.stringify(line.text)}`);
    }
  }
  return line.tokens.filter((t) => t.start < at + needle.length && t.end > at);
}

// The scopes that every character of `needle` carries.
export function scopesOf(line, needle, occurrence = 0) {
  const [first, ...others] = tokensOf(line, needle, occurrence);
  return first.scopes.filter((scope) => others.every((t) => t.scopes.includes(scope)));
}

// A readable dump of a tokenized line, for failure messages.
export function describe(line) {
  return [JSON.stringify(line.text), ...line.tokens.map((t) => `  ${JSON.stringify(t.text)}: ${t.scopes.join(' ')}`)].join('\n');
}
