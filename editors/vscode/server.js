'use strict';
// What the extension needs to know before it starts the language server:
// where `tamro2cpp-lsp` is, and what it is started with. Nothing here uses the
// editor's API, so it runs (and is tested) under plain Node.js.

const fs = require('fs');
const os = require('os');
const path = require('path');

const defaultCommand = 'tamro2cpp-lsp';

// The languages whose documents the server reads.
const languages = ['tamro', 'tamro-html'];

// The settings of the section `tamro` that the server reads, with the
// defaults it has when a client sends none.
const serverSettings = [
  ['strict', true],
  ['reportExceptions', false],
  ['lineDirectives', true],
  ['html', false],
];

function isExecutableFile(file, platform) {
  try {
    if (!fs.statSync(file).isFile()) {
      return false;
    }
    if (platform !== 'win32') {
      fs.accessSync(file, fs.constants.X_OK);
    }
    return true;
  } catch {
    return false;
  }
}

// The server that the setting `tamro.server.path` names: a command name,
// looked up on PATH, or an absolute path, which may start with `~/` or
// `${workspaceFolder}`. Answers {path} with the absolute path of an
// executable file, or {error} with the reason there is none.
//
// PATH entries that are not absolute are skipped, so that no file of the
// folder that happens to be current is run. `${workspaceFolder}` is refused
// in a workspace that is not trusted: its files are not to be run.
function locateServer(setting, options = {}) {
  const {
    env = process.env,
    platform = process.platform,
    homedir = os.homedir(),
    workspaceFolder,
    trusted = true,
    isExecutable = (file) => isExecutableFile(file, platform),
  } = options;
  const paths = platform === 'win32' ? path.win32 : path.posix;
  const windows = platform === 'win32';
  let value = typeof setting === 'string' ? setting.trim() : '';
  if (value === '') {
    value = defaultCommand;
  }
  const given = value;

  if (value.includes('${workspaceFolder}')) {
    if (workspaceFolder === undefined) {
      return { error: `"${given}" names \${workspaceFolder}, but no folder is open` };
    }
    if (!trusted) {
      return { error: `"${given}" is inside the workspace, which is not trusted` };
    }
    value = value.split('${workspaceFolder}').join(workspaceFolder);
  }
  if (value === '~' || value.startsWith('~/') || (windows && value.startsWith('~\\'))) {
    value = paths.join(homedir, value.slice(1));
  }
  // On Windows a program may be named without its .exe.
  const candidates = (file) => (windows && paths.extname(file) === '' ? [file, `${file}.exe`] : [file]);

  if (paths.isAbsolute(value)) {
    const found = candidates(paths.normalize(value)).find(isExecutable);
    return found ? { path: found } : { error: `"${given}" is not an executable file` };
  }
  if (value.includes('/') || (windows && value.includes('\\'))) {
    return { error: `"${given}" is neither a command name nor an absolute path` };
  }
  const searchPath = (windows ? env.Path ?? env.PATH : env.PATH) ?? '';
  for (const folder of searchPath.split(paths.delimiter)) {
    if (folder === '' || !paths.isAbsolute(folder)) {
      continue;
    }
    const found = candidates(paths.join(folder, value)).find(isExecutable);
    if (found) {
      return { path: found };
    }
  }
  return { error: `"${given}" is not on PATH` };
}

// The settings that the server starts with, from the configuration section
// `tamro` (anything with get(name)); a value that is not a boolean counts as
// unset.
function initializationOptions(configuration) {
  const settings = {};
  for (const [name, fallback] of serverSettings) {
    const value = configuration.get(name);
    settings[name] = typeof value === 'boolean' ? value : fallback;
  }
  return { tamro: settings };
}

// The language client's options, less those that need the editor's objects.
function clientOptions(configuration) {
  return {
    documentSelector: languages.flatMap((language) => [
      { scheme: 'file', language },
      { scheme: 'untitled', language },
    ]),
    initializationOptions: initializationOptions(configuration),
    // Changes of the section reach the server as didChangeConfiguration.
    synchronize: { configurationSection: 'tamro' },
  };
}

// The one message shown when there is no server to start.
function missingServerMessage(error) {
  return (
    `tamro2cpp: the language server was not started: ${error}. ` +
    'Templates are highlighted but not checked; install tamro2cpp-lsp or set "tamro.server.path".'
  );
}

module.exports = {
  defaultCommand,
  languages,
  serverSettings,
  locateServer,
  initializationOptions,
  clientOptions,
  missingServerMessage,
};
