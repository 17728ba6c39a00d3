'use strict';
// The extension's code: highlighting is declared in the manifest and needs
// none; this starts the language server `tamro2cpp-lsp` for the templates, so
// that their errors, outline, folds, definitions and hovers come from the
// tool's own reader. Without a server the extension says so once and goes on
// highlighting.

const vscode = require('vscode');
const { LanguageClient, TransportKind } = require('vscode-languageclient/node');
const { locateServer, clientOptions, initializationOptions, restartSettings, missingServerMessage } = require('./server');

let output;
let client;
// The reason last reported for having no server, so that it is shown once.
let reported;
// Starts and stops run one after the other.
let queue = Promise.resolve();

function configuration() {
  return vscode.workspace.getConfiguration('tamro');
}

// The first workspace folder on disk, which paths of the settings start from.
function workspaceFolder() {
  const folder = vscode.workspace.workspaceFolders?.[0];
  return folder?.uri.scheme === 'file' ? folder.uri.fsPath : undefined;
}

async function start() {
  const found = locateServer(configuration().get('server.path'), {
    workspaceFolder: workspaceFolder(),
    trusted: vscode.workspace.isTrusted,
  });
  if (found.error) {
    const message = missingServerMessage(found.error);
    output.appendLine(message);
    if (reported !== found.error) {
      reported = found.error;
      vscode.window.showWarningMessage(message, 'Open Settings').then((choice) => {
        if (choice) {
          vscode.commands.executeCommand('workbench.action.openSettings', 'tamro.server.path');
        }
      });
    }
    return;
  }
  reported = undefined;
  output.appendLine(`tamro2cpp: starting ${found.path}`);
  const started = new LanguageClient(
    'tamro2cpp',
    'tamro2cpp language server',
    { command: found.path, transport: TransportKind.stdio },
    { ...clientOptions(configuration(), { workspaceFolder: workspaceFolder() }), outputChannel: output },
  );
  try {
    await started.start();
    client = started;
  } catch (error) {
    // The client has shown its own message already.
    output.appendLine(`tamro2cpp: ${found.path} did not start: ${error?.message ?? error}`);
    await started.dispose().catch(() => {});
  }
}

async function stop() {
  const running = client;
  client = undefined;
  if (running) {
    await running.stop().catch(() => {});
  }
}

// Tells the running server the settings as they are now.
function sendSettings() {
  queue = queue.then(async () => {
    const settings = initializationOptions(configuration(), { workspaceFolder: workspaceFolder() });
    await client?.sendNotification('workspace/didChangeConfiguration', { settings }).catch((error) => {
      output.appendLine(`tamro2cpp: the settings were not sent: ${error?.message ?? error}`);
    });
  });
  return queue;
}

function restart({ again = false } = {}) {
  if (again) {
    reported = undefined;
  }
  queue = queue.then(stop).then(start);
  return queue;
}

function activate(context) {
  output = vscode.window.createOutputChannel('tamro2cpp');
  context.subscriptions.push(
    output,
    vscode.commands.registerCommand('tamro.restartServer', () => restart({ again: true })),
    vscode.workspace.onDidChangeConfiguration((event) => {
      if (restartSettings.some((name) => event.affectsConfiguration(name))) {
        restart();
      } else if (event.affectsConfiguration('tamro')) {
        sendSettings();
      }
    }),
    vscode.workspace.onDidGrantWorkspaceTrust(() => restart()),
  );
  // Not awaited: a server slow to answer must not hold up the editor.
  queue = queue.then(start);
}

function deactivate() {
  queue = queue.then(stop);
  return queue;
}

module.exports = { activate, deactivate };
