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
// defaults it has when a client sends none: the flags, and the strings of the
// C++ features.
const serverSettings = [
  ['strict', true],
  ['reportExceptions', false],
  ['lineDirectives', true],
  ['html', false],
];
const stringSettings = [
  ['compileCommandsDir', ''],
  ['serializer', ''],
];
// The clangd that the server runs, unless the user's settings name another.
const defaultClangd = 'clangd';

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

// `~/` (on Windows also `~\`) at the start of a path is the home folder.
function expandHome(value, homedir, paths) {
  const home = value === '~' || value.startsWith('~/') || (paths === path.win32 && value.startsWith('~\\'));
  return home ? paths.join(homedir, value.slice(1)) : value;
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
  value = expandHome(value, homedir, paths);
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

// The clangd that the server is to run: the value of the user's (or the
// machine's) settings, never a workspace's, so that a folder that is opened
// cannot choose a program to run. Empty turns the C++ features off.
function clangdPath(configuration, { homedir = os.homedir(), platform = process.platform } = {}) {
  const value = configuration.inspect?.('clangd.path')?.globalValue;
  if (typeof value !== 'string') {
    return defaultClangd;
  }
  return expandHome(value.trim(), homedir, platform === 'win32' ? path.win32 : path.posix);
}

// Further arguments for clangd, from the user's (or the machine's) settings
// only, like its path: a workspace's arguments could have clangd run a
// program of its choosing (--query-driver). Entries that are not strings are
// left out.
function clangdArguments(configuration) {
  const value = configuration.inspect?.('clangd.arguments')?.globalValue;
  return Array.isArray(value) ? value.filter((word) => typeof word === 'string') : [];
}

// The folder of the compile database, made absolute: `~/` and
// `${workspaceFolder}` may start it, and a relative path is taken from the
// workspace folder. Empty leaves the search to clangd.
function compileCommandsDir(value, { workspaceFolder, homedir = os.homedir(), platform = process.platform } = {}) {
  const paths = platform === 'win32' ? path.win32 : path.posix;
  let folder = value.trim();
  if (folder === '') {
    return '';
  }
  if (workspaceFolder !== undefined) {
    folder = folder.split('${workspaceFolder}').join(workspaceFolder);
  }
  folder = expandHome(folder, homedir, paths);
  if (!paths.isAbsolute(folder) && workspaceFolder !== undefined && !folder.includes('${')) {
    folder = paths.join(workspaceFolder, folder);
  }
  return folder;
}

// The data type of each class by its name; entries that are not a name and
// a type are left out.
function dataTypes(value) {
  const types = {};
  if (value && typeof value === 'object' && !Array.isArray(value)) {
    for (const [name, type] of Object.entries(value)) {
      if (name.trim() !== '' && typeof type === 'string' && type.trim() !== '') {
        types[name.trim()] = type.trim();
      }
    }
  }
  return types;
}

// The settings of the server, from the configuration section `tamro`
// (anything with get(name) and inspect(name)): what it starts with, and what
// a change sends it. A value of another type counts as unset. `place` holds
// the workspace folder and the home folder that paths are taken from.
function initializationOptions(configuration, place = {}) {
  const settings = {};
  for (const [name, fallback] of serverSettings) {
    const value = configuration.get(name);
    settings[name] = typeof value === 'boolean' ? value : fallback;
  }
  for (const [name, fallback] of stringSettings) {
    const value = configuration.get(name);
    settings[name] = typeof value === 'string' ? value.trim() : fallback;
  }
  settings.compileCommandsDir = compileCommandsDir(settings.compileCommandsDir, place);
  settings.dataTypes = dataTypes(configuration.get('dataTypes'));
  settings.clangd = { path: clangdPath(configuration, place), arguments: clangdArguments(configuration) };
  return { tamro: settings };
}

// The settings that require a new server: the server reads the program to run
// and its arguments at its start only.
const restartSettings = ['tamro.server.path', 'tamro.clangd.path', 'tamro.clangd.arguments'];

// The language client's options, less those that need the editor's objects.
// Changes of the section reach the server from the extension, as
// didChangeConfiguration with the same settings as it started with.
function clientOptions(configuration, place = {}) {
  return {
    documentSelector: languages.flatMap((language) => [
      { scheme: 'file', language },
      { scheme: 'untitled', language },
    ]),
    initializationOptions: initializationOptions(configuration, place),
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
  stringSettings,
  defaultClangd,
  restartSettings,
  locateServer,
  clangdPath,
  clangdArguments,
  initializationOptions,
  clientOptions,
  missingServerMessage,
};
