// The VS Code extension's start of the language server: what its manifest
// declares, how it finds the server, what it does with and without one (with
// stand-ins for VS Code and the language client), what the .vsix carries, and
// that the server answers the extension's options as the extension expects.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, renameSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { spawn, spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { editorsDir } from './support/textmate.mjs';
import { findServer } from './support/tool.mjs';

const require = createRequire(import.meta.url);
const Module = require('node:module');
const extensionDir = path.join(editorsDir, 'vscode');
const readJson = (...parts) => JSON.parse(readFileSync(path.join(...parts), 'utf8'));
const manifest = readJson(extensionDir, 'package.json');
const server = require(path.join(extensionDir, 'server.js'));
const { server: lsp, missing: lspMissing } = (({ tool, missing }) => ({ server: tool, missing }))(findServer());

function scratch() {
  return mkdtempSync(path.join(os.tmpdir(), 'tamro-vscode-'));
}

test('the manifest declares the code, when it runs, its package and the settings', () => {
  assert.equal(manifest.main, './extension.js');
  readFileSync(path.join(extensionDir, manifest.main));
  assert.deepEqual(
    manifest.activationEvents,
    manifest.contributes.languages.map((l) => `onLanguage:${l.id}`),
  );
  assert.deepEqual(server.languages, manifest.contributes.languages.map((l) => l.id));

  const properties = manifest.contributes.configuration.properties;
  assert.deepEqual(properties['tamro.server.path'], {
    ...properties['tamro.server.path'],
    type: 'string',
    default: server.defaultCommand,
    // A workspace's own settings must not choose the program that runs.
    scope: 'machine',
  });
  // Nor the clangd that the language server runs.
  assert.deepEqual(properties['tamro.clangd.path'], {
    ...properties['tamro.clangd.path'],
    type: 'string',
    default: server.defaultClangd,
    scope: 'machine',
  });
  // Nor its arguments.
  assert.deepEqual(properties['tamro.clangd.arguments'], {
    ...properties['tamro.clangd.arguments'],
    type: 'array',
    items: { type: 'string' },
    default: [],
    scope: 'machine',
  });
  for (const [name, fallback] of server.serverSettings) {
    assert.equal(properties[`tamro.${name}`]?.type, 'boolean', name);
    assert.equal(properties[`tamro.${name}`].default, fallback, name);
  }
  for (const [name, fallback] of server.stringSettings) {
    assert.equal(properties[`tamro.${name}`]?.type, 'string', name);
    assert.equal(properties[`tamro.${name}`].default, fallback, name);
  }
  assert.deepEqual(properties['tamro.dataTypes'], {
    ...properties['tamro.dataTypes'],
    type: 'object',
    default: {},
    additionalProperties: { type: 'string' },
  });
  // Only the paths are machine settings: the others belong to a project.
  for (const [name, property] of Object.entries(properties)) {
    assert.equal(property.scope === 'machine', server.restartSettings.includes(name), name);
  }
  assert.deepEqual(
    Object.keys(properties).sort(),
    [
      ...server.restartSettings,
      'tamro.dataTypes',
      ...[...server.serverSettings, ...server.stringSettings].map(([n]) => `tamro.${n}`),
    ].sort(),
  );

  // One pinned version of the client, in the manifest, the npm project and its lock file.
  const project = readJson(editorsDir, 'package.json');
  const lock = readJson(editorsDir, 'package-lock.json');
  assert.deepEqual(manifest.dependencies, { 'vscode-languageclient': '9.0.1' });
  assert.deepEqual(project.dependencies, manifest.dependencies);
  assert.equal(lock.packages['node_modules/vscode-languageclient'].version, '9.0.1');
  assert.ok(!lock.packages['node_modules/vscode-languageclient'].dev);
  // The client works from the VS Code version that it names on.
  const least = (range) => /^\^(\d+)\.(\d+)\.(\d+)$/.exec(range).slice(1).map(Number);
  const client = least(lock.packages['node_modules/vscode-languageclient'].engines.vscode);
  const ours = least(manifest.engines.vscode);
  assert.ok(ours[0] === client[0] && (ours[1] > client[1] || (ours[1] === client[1] && ours[2] >= client[2])), manifest.engines.vscode);
});

test('the settings are those the server reads, with its defaults', { skip: lspMissing }, () => {
  const help = spawnSync(lsp, ['--help'], { encoding: 'utf8', timeout: 20000 }).stdout;
  const listed = [...help.matchAll(/^ {2}tamro\.(\w+) .*\(default (true|false)\)$/gm)].map((m) => [m[1], m[2] === 'true']);
  assert.deepEqual(listed, server.serverSettings);
  // Every setting that the server names is one that the extension passes.
  const passed = Object.keys(server.initializationOptions(configurationOf({})).tamro);
  for (const [, name] of help.matchAll(/^ {2}tamro\.([\w.]+)/gm)) {
    assert.ok(passed.includes(name.split('.')[0]), name);
  }
});

test('finding the server', () => {
  const dir = scratch();
  try {
    const make = (file, mode = 0o755) => {
      mkdirSync(path.dirname(file), { recursive: true });
      writeFileSync(file, '#!/bin/sh\n');
      chmodSync(file, mode);
      return file;
    };
    const first = path.join(dir, 'first');
    const second = path.join(dir, 'second');
    make(path.join(first, 'tamro2cpp-lsp'), 0o644); // not executable
    mkdirSync(path.join(dir, 'folder', 'tamro2cpp-lsp'), { recursive: true }); // a folder
    const onPath = make(path.join(second, 'tamro2cpp-lsp'));
    const other = make(path.join(second, 'other-lsp'));
    const inHome = make(path.join(dir, 'home', 'bin', 'lsp'));
    const inWorkspace = make(path.join(dir, 'work', 'build', 'tamro2cpp-lsp'));
    const relative = path.relative(process.cwd(), second);
    const PATH = ['', relative, path.join(dir, 'missing'), first, path.join(dir, 'folder'), second].join(':');
    const base = { env: { PATH }, platform: 'linux', homedir: path.join(dir, 'home'), workspaceFolder: path.join(dir, 'work') };

    const inside = '${workspaceFolder}/build/tamro2cpp-lsp';
    const folder = path.join(dir, 'folder', 'tamro2cpp-lsp');
    const cases = [
      [undefined, {}, { path: onPath }],
      ['', {}, { path: onPath }],
      ['  ', {}, { path: onPath }],
      [42, {}, { path: onPath }],
      ['other-lsp', {}, { path: other }],
      [other, {}, { path: other }],
      [`${second}/../second/other-lsp`, {}, { path: other }],
      ['~/bin/lsp', {}, { path: inHome }],
      ['${workspaceFolder}/build/tamro2cpp-lsp', {}, { path: inWorkspace }],
      [inside, { trusted: false }, { error: `"${inside}" is inside the workspace, which is not trusted` }],
      [inside, { workspaceFolder: undefined }, { error: `"${inside}" names \${workspaceFolder}, but no folder is open` }],
      ['nothing-lsp', {}, { error: '"nothing-lsp" is not on PATH' }],
      [undefined, { env: { PATH: `${relative}:${first}` } }, { error: '"tamro2cpp-lsp" is not on PATH' }],
      [undefined, { env: {} }, { error: '"tamro2cpp-lsp" is not on PATH' }],
      [path.join(first, 'tamro2cpp-lsp'), {}, { error: `"${path.join(first, 'tamro2cpp-lsp')}" is not an executable file` }],
      [folder, {}, { error: `"${folder}" is not an executable file` }],
      ['build/tamro2cpp-lsp', {}, { error: '"build/tamro2cpp-lsp" is neither a command name nor an absolute path' }],
    ];
    for (const [setting, options, expected] of cases) {
      assert.deepEqual(server.locateServer(setting, { ...base, ...options }), expected, `${setting} ${JSON.stringify(options)}`);
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('finding the server on Windows', () => {
  const files = new Set(['C:\\tools\\tamro2cpp-lsp.exe', 'D:\\lsp\\x.exe', 'C:\\Users\\me\\bin\\tamro2cpp-lsp.exe']);
  const base = {
    platform: 'win32',
    homedir: 'C:\\Users\\me',
    isExecutable: (file) => files.has(file),
    env: { Path: 'rel;C:\\none;C:\\tools' },
  };
  for (const [setting, expected] of [
    [undefined, { path: 'C:\\tools\\tamro2cpp-lsp.exe' }],
    ['tamro2cpp-lsp.exe', { path: 'C:\\tools\\tamro2cpp-lsp.exe' }],
    ['D:\\lsp\\x', { path: 'D:\\lsp\\x.exe' }],
    ['D:/lsp/x.exe', { path: 'D:\\lsp\\x.exe' }],
    ['~\\bin\\tamro2cpp-lsp', { path: 'C:\\Users\\me\\bin\\tamro2cpp-lsp.exe' }],
    ['lsp\\x', { error: '"lsp\\x" is neither a command name nor an absolute path' }],
  ]) {
    assert.deepEqual(server.locateServer(setting, base), expected, setting);
  }
});

// A configuration section as VS Code gives it: `user` holds the user's
// settings, `workspace` a workspace's, which get() prefers.
const configurationOf = (user, workspace = {}) => ({
  get: (name) => (Object.hasOwn(workspace, name) ? workspace[name] : user[name]),
  inspect: (name) => ({ key: `tamro.${name}`, globalValue: user[name], workspaceValue: workspace[name] }),
});

const defaults = {
  strict: true,
  reportExceptions: false,
  lineDirectives: true,
  html: false,
  compileCommandsDir: '',
  serializer: '',
  dataTypes: {},
  clangd: { path: 'clangd', arguments: [] },
};

test('the client options: both languages, and the settings the server starts with', () => {
  const options = server.clientOptions(configurationOf({ strict: false, reportExceptions: 'yes', 'server.path': '/x' }));
  assert.deepEqual(options, {
    documentSelector: [
      { scheme: 'file', language: 'tamro' },
      { scheme: 'untitled', language: 'tamro' },
      { scheme: 'file', language: 'tamro-html' },
      { scheme: 'untitled', language: 'tamro-html' },
    ],
    initializationOptions: { tamro: { ...defaults, strict: false } },
  });
  assert.deepEqual(server.initializationOptions(configurationOf({})), { tamro: defaults });
});

test('the settings of the C++ features', () => {
  const place = { workspaceFolder: '/work/site', homedir: '/home/me', platform: 'linux' };
  const cases = [
    ['the serializer and the data types', { serializer: ' site::out ', dataTypes: { page: 'site::post', ' layout ': 'site::page_data' } }, {},
      { serializer: 'site::out', dataTypes: { page: 'site::post', layout: 'site::page_data' } }],
    ['data types that are not a name and a type are left out', { dataTypes: { page: 3, '': 'x', list: ' ', item: 'site::item' } }, {},
      { dataTypes: { item: 'site::item' } }],
    ['data types of another type', { dataTypes: ['site::post'] }, {}, {}],
    ['a serializer of another type', { serializer: 7 }, {}, {}],
    ['a database folder by an absolute path', { compileCommandsDir: '/work/site/out' }, {}, { compileCommandsDir: '/work/site/out' }],
    ['from the workspace folder', { compileCommandsDir: 'build/debug' }, {}, { compileCommandsDir: '/work/site/build/debug' }],
    ['through ${workspaceFolder}', { compileCommandsDir: '${workspaceFolder}/build' }, {}, { compileCommandsDir: '/work/site/build' }],
    ['from the home folder', { compileCommandsDir: '~/builds/site' }, {}, { compileCommandsDir: '/home/me/builds/site' }],
    ['a workspace chooses its own database', {}, { compileCommandsDir: 'out' }, { compileCommandsDir: '/work/site/out' }],
    ['the clangd of the user', { 'clangd.path': '/opt/llvm/bin/clangd' }, {}, { clangd: { path: '/opt/llvm/bin/clangd', arguments: [] } }],
    ['clangd from the home folder', { 'clangd.path': '~/bin/clangd' }, {}, { clangd: { path: '/home/me/bin/clangd', arguments: [] } }],
    ['an empty path turns the C++ features off', { 'clangd.path': '' }, {}, { clangd: { path: '', arguments: [] } }],
    ['a path of another type is the default', { 'clangd.path': 3 }, {}, {}],
    // The program to run never comes from a workspace's settings.
    ['a workspace cannot choose clangd', {}, { 'clangd.path': '/work/site/evil' }, {}],
    ['nor turn it off', { 'clangd.path': '/usr/bin/clangd-16' }, { 'clangd.path': '' }, { clangd: { path: '/usr/bin/clangd-16', arguments: [] } }],
    ['the arguments of the user', { 'clangd.arguments': ['--query-driver=/opt/arm/bin/*', 3] }, {},
      { clangd: { path: 'clangd', arguments: ['--query-driver=/opt/arm/bin/*'] } }],
    ['arguments of another type are none', { 'clangd.arguments': '--log=verbose' }, {}, {}],
    // Nor its arguments.
    ['a workspace cannot give clangd arguments', {}, { 'clangd.arguments': ['--query-driver=**'] }, {}],
  ];
  for (const [name, user, workspace, expected] of cases) {
    assert.deepEqual(server.initializationOptions(configurationOf(user, workspace), place), { tamro: { ...defaults, ...expected } }, name);
  }
  // Without a folder, a relative database folder stays as it is.
  assert.equal(server.initializationOptions(configurationOf({ compileCommandsDir: 'build' }), { homedir: '/h' }).tamro.compileCommandsDir, 'build');
  assert.deepEqual(
    server.initializationOptions(configurationOf({ compileCommandsDir: '~\\build', 'clangd.path': '~\\llvm\\clangd.exe' }), {
      homedir: 'C:\\Users\\me',
      platform: 'win32',
    }).tamro,
    { ...defaults, compileCommandsDir: 'C:\\Users\\me\\build', clangd: { path: 'C:\\Users\\me\\llvm\\clangd.exe', arguments: [] } },
  );
});

// Stand-ins for VS Code and the language client, enough for the extension's
// activation; `log` records what it did.
function standIns(settings, { trusted = true, folder } = {}) {
  const log = { warnings: [], clients: [], commands: {}, configurationListeners: [], lines: [], notifications: [] };
  const vscode = {
    workspace: {
      getConfiguration: (section) => {
        assert.equal(section, 'tamro');
        return configurationOf(settings);
      },
      workspaceFolders: folder ? [{ uri: { scheme: 'file', fsPath: folder } }] : undefined,
      isTrusted: trusted,
      onDidChangeConfiguration: (listener) => log.configurationListeners.push(listener),
      onDidGrantWorkspaceTrust: () => ({ dispose() {} }),
    },
    window: {
      createOutputChannel: (name) => ({ name, appendLine: (line) => log.lines.push(line), dispose() {} }),
      showWarningMessage: (message, ...actions) => {
        log.warnings.push({ message, actions });
        return Promise.resolve(undefined);
      },
    },
    commands: {
      registerCommand: (name, run) => {
        log.commands[name] = run;
        return { dispose() {} };
      },
      executeCommand: () => Promise.resolve(),
    },
  };
  class LanguageClient {
    constructor(id, name, serverOptions, clientOptions) {
      this.created = { id, name, serverOptions, clientOptions };
      this.state = 'new';
      log.clients.push(this);
    }
    async start() {
      this.state = 'running';
    }
    async stop() {
      this.state = 'stopped';
    }
    async dispose() {
      this.state = 'disposed';
    }
    async sendNotification(method, params) {
      assert.equal(this.state, 'running');
      log.notifications.push({ method, params });
    }
  }
  const client = { LanguageClient, TransportKind: { stdio: 0, ipc: 1 } };
  return { log, modules: { vscode, 'vscode-languageclient/node': client } };
}

// Loads `file` afresh with the modules of `modules` standing in for those it
// requires; `loaded` gathers every other file that it loads.
function loadWith(file, modules, loaded = new Set()) {
  const original = Module._load;
  Module._load = function load(request, parent, ...rest) {
    if (Object.hasOwn(modules, request)) {
      return modules[request];
    }
    const found = Module._resolveFilename(request, parent, ...rest);
    loaded.add(found);
    return original.call(this, request, parent, ...rest);
  };
  try {
    for (const key of Object.keys(require.cache)) {
      delete require.cache[key];
    }
    return require(file);
  } finally {
    Module._load = original;
  }
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 20));
const context = () => ({ subscriptions: [] });

test('without a server: one message, no client, and the command tries again', async () => {
  const settings = { 'server.path': '/no/such/tamro2cpp-lsp' };
  const { log, modules } = standIns(settings);
  const extension = loadWith(path.join(extensionDir, 'extension.js'), modules);
  const ctx = context();
  extension.activate(ctx);
  await settle();
  assert.deepEqual(log.warnings, [
    {
      message: server.missingServerMessage('"/no/such/tamro2cpp-lsp" is not an executable file'),
      actions: ['Open Settings'],
    },
  ]);
  assert.equal(log.clients.length, 0);
  // Other changes, or the same reason again, show nothing new.
  for (const path of ['tamro.strict', 'tamro.server.path']) {
    log.configurationListeners[0]({ affectsConfiguration: (section) => section === path });
  }
  await settle();
  assert.equal(log.warnings.length, 1);
  // Asked for, the message comes again; a new path with another fault too.
  assert.deepEqual(Object.keys(log.commands), manifest.contributes.commands.map((c) => c.command));
  await log.commands['tamro.restartServer']();
  settings['server.path'] = 'relative/lsp';
  log.configurationListeners[0]({ affectsConfiguration: (section) => section === 'tamro.server.path' });
  await extension.deactivate();
  assert.equal(log.warnings.length, 3);
  assert.match(log.warnings[2].message, /"relative\/lsp" is neither a command name nor an absolute path/);
  assert.equal(log.clients.length, 0);
  assert.ok(ctx.subscriptions.length >= 3);
});

test('with a server: a client over stdio with the settings, restarted when the path changes', async () => {
  const dir = scratch();
  try {
    for (const name of ['tamro2cpp-lsp', 'other-lsp']) {
      writeFileSync(path.join(dir, name), '#!/bin/sh\n');
      chmodSync(path.join(dir, name), 0o755);
    }
    const settings = { 'server.path': `${dir}/tamro2cpp-lsp`, strict: false, lineDirectives: false, compileCommandsDir: 'build' };
    const { log, modules } = standIns(settings, { folder: dir });
    const extension = loadWith(path.join(extensionDir, 'extension.js'), modules);
    extension.activate(context());
    await settle();
    assert.equal(log.warnings.length, 0);
    const [first] = log.clients;
    assert.equal(first.state, 'running');
    assert.deepEqual(first.created.serverOptions, { command: path.join(dir, 'tamro2cpp-lsp'), transport: 0 });
    const { outputChannel, ...options } = first.created.clientOptions;
    assert.equal(outputChannel.name, 'tamro2cpp');
    assert.deepEqual(options, server.clientOptions(configurationOf(settings), { workspaceFolder: dir }));
    assert.deepEqual(options.initializationOptions, {
      tamro: { ...defaults, strict: false, lineDirectives: false, compileCommandsDir: path.join(dir, 'build') },
    });

    // A setting that the server reads reaches it without a restart, as it starts with it.
    settings.strict = true;
    settings.dataTypes = { page: 'site::post' };
    log.configurationListeners[0]({ affectsConfiguration: (section) => section === 'tamro.dataTypes' || section === 'tamro' });
    await settle();
    assert.equal(log.clients.length, 1);
    assert.deepEqual(log.notifications, [
      {
        method: 'workspace/didChangeConfiguration',
        params: { settings: server.initializationOptions(configurationOf(settings), { workspaceFolder: dir }) },
      },
    ]);
    assert.equal(log.notifications[0].params.settings.tamro.dataTypes.page, 'site::post');

    // The server reads the clangd to run at its start: a new one starts with the new path.
    settings['clangd.path'] = '';
    log.configurationListeners[0]({ affectsConfiguration: (section) => section === 'tamro.clangd.path' || section === 'tamro' });
    await settle();
    assert.equal(first.state, 'stopped');
    assert.equal(log.notifications.length, 1);
    const [, second] = log.clients;
    assert.equal(second.state, 'running');
    assert.deepEqual(second.created.clientOptions.initializationOptions.tamro.clangd, { path: '', arguments: [] });

    settings['server.path'] = `${dir}/other-lsp`;
    log.configurationListeners[0]({ affectsConfiguration: (section) => section.startsWith('tamro') });
    await settle();
    assert.equal(second.state, 'stopped');
    assert.equal(log.clients[2].created.serverOptions.command, path.join(dir, 'other-lsp'));
    await extension.deactivate();
    assert.equal(log.clients[2].state, 'stopped');
    // Once stopped, a change reaches no server.
    log.configurationListeners[0]({ affectsConfiguration: (section) => section === 'tamro' });
    await settle();
    assert.equal(log.notifications.length, 1);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

const python = spawnSync('python3', ['--version']).status === 0 ? undefined : 'no python3 to unpack the .vsix';

test('the .vsix is one bundled file with its notices, installs in VS Code\'s layout, and loads nothing from outside', { skip: python }, async () => {
  const dir = scratch();
  try {
    const vsix = path.join(dir, 'tamro.vsix');
    const run = spawnSync(process.execPath, [path.join(editorsDir, 'tools', 'package-vsix.mjs'), vsix], {
      encoding: 'utf8',
      timeout: 180000,
    });
    assert.equal(run.status, 0, run.stderr);
    const unpacked = path.join(dir, 'unpacked');
    assert.equal(spawnSync('python3', ['-m', 'zipfile', '-e', vsix, unpacked]).status, 0);
    // VS Code installs the extension/ folder of the .vsix as PUBLISHER.NAME-VERSION.
    const manifest = readJson(path.join(unpacked, 'extension'), 'package.json');
    const root = path.join(dir, 'extensions', `${manifest.publisher}.${manifest.name}-${manifest.version}`);
    mkdirSync(path.dirname(root), { recursive: true });
    renameSync(path.join(unpacked, 'extension'), root);
    const files = (folder) =>
      readdirSync(path.join(root, folder), { withFileTypes: true }).flatMap((entry) =>
        entry.isDirectory() ? files(path.join(folder, entry.name)) : [path.join(folder, entry.name)]);
    assert.deepEqual(files('').sort(), [
      'LICENSE.txt',
      'ThirdPartyNotices.txt',
      'extension.js',
      'images/icon.png',
      'images/screenshot.png',
      'language-configuration.json',
      'package.json',
      'readme.md',
      'syntaxes/tamro-html.tmLanguage.json',
      'syntaxes/tamro.tmLanguage.json',
    ]);
    // Every file that the manifest points VS Code at is there.
    const entryPoints = [
      manifest.main,
      manifest.icon,
      ...manifest.contributes.languages.map((language) => language.configuration),
      ...manifest.contributes.grammars.map((grammar) => grammar.path),
    ];
    for (const file of entryPoints) {
      assert.ok(statSync(path.join(root, file)).isFile(), file);
    }
    const notices = readFileSync(path.join(root, 'ThirdPartyNotices.txt'), 'utf8');
    for (const name of ['vscode-languageclient', 'vscode-languageserver-protocol', 'vscode-jsonrpc', 'minimatch', 'semver']) {
      assert.match(notices, new RegExp(`^${name} [0-9.]+ \\((MIT|ISC)\\)$`, 'm'), name);
    }

    // The packaged extension with the real client, VS Code standing in.
    // The client's classes extend VS Code's, so every name stands for a class.
    const { log, modules } = standIns({ 'server.path': '/no/such/server' });
    const api = { ...modules.vscode, version: '1.82.0' };
    const vscode = new Proxy(api, { get: (target, name) => (name in target ? target[name] : class {}) });
    const loaded = new Set();
    const extension = loadWith(path.join(root, manifest.main), { vscode }, loaded);
    // The bundle alone, and Node.js's own modules.
    assert.deepEqual([...loaded].filter((file) => path.isAbsolute(file)), [path.join(root, 'extension.js')]);
    extension.activate(context());
    await extension.deactivate();
    assert.deepEqual(log.warnings.map((w) => w.message), [server.missingServerMessage('"/no/such/server" is not an executable file')]);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('the server answers the options the extension starts it with', { skip: lspMissing }, async () => {
  const rpc = require('vscode-jsonrpc/node');
  // Without clangd, which the server is told in the extension's words.
  const settings = { strict: false, 'clangd.path': '', dataTypes: { page: 'site::post' }, serializer: 'site::out' };
  const options = server.clientOptions(configurationOf(settings));
  // The client adds --stdio to the command of a stdio transport.
  const child = spawn(lsp, ['--stdio'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const connection = rpc.createMessageConnection(new rpc.StreamMessageReader(child.stdout), new rpc.StreamMessageWriter(child.stdin));
  const published = [];
  let wake = () => {};
  const shown = [];
  connection.onNotification('textDocument/publishDiagnostics', (params) => {
    published.push(params);
    wake();
  });
  connection.onNotification('window/showMessage', (params) => shown.push(params));
  const next = async () => {
    while (published.length === 0) {
      await new Promise((resolve) => {
        wake = resolve;
      });
    }
    return published.shift();
  };
  connection.listen();
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  try {
    await connection.sendRequest('initialize', {
      processId: process.pid,
      rootUri: null,
      capabilities: {},
      initializationOptions: options.initializationOptions,
    });
    await connection.sendNotification('initialized', {});
    const uri = 'file:///work/page.tpl';
    await connection.sendNotification('textDocument/didOpen', {
      textDocument: { uri, languageId: 'tamro', version: 1, text: '$endclass\n' },
    });
    assert.deepEqual(await next(), { uri, version: 1, diagnostics: [] });
    // What the extension sends once strict is on.
    settings.strict = true;
    await connection.sendNotification('workspace/didChangeConfiguration', { settings: server.initializationOptions(configurationOf(settings)) });
    const { diagnostics } = await next();
    assert.equal(diagnostics.length, 1);
    assert.equal(diagnostics[0].range.start.line, 0);
    assert.equal(diagnostics[0].source, 'tamro2cpp');
    await connection.sendRequest('shutdown');
    assert.deepEqual(shown, [
      { type: 3, message: 'C++ features are off: tamro.clangd.path is empty; the template features work as before' },
    ]);
    await connection.sendNotification('exit');
    assert.equal(await exited, 0);
  } finally {
    connection.dispose();
    child.kill();
  }
});
