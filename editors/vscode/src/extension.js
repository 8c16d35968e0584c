// The velmo extension: starts `velmo lsp` for scripts and benches, and
// offers velmo check and velmo test as tasks.
'use strict';

const path = require('path');
const vscode = require('vscode');
const { LanguageClient, State } = require('vscode-languageclient/node');
const { findVelmo } = require('./velmo-path');

const TASK_TYPE = 'velmo';
// The problem matchers of package.json: check prints FILE:LINE: diagnostics
// and whole-file errors, test also the bench checks that failed.
const MATCHERS = {
    check: ['$velmo', '$velmo-file'],
    test: ['$velmo', '$velmo-file', '$velmo-checks'],
};

let client;
let output;

function workspaceFolders() {
    return (vscode.workspace.workspaceFolders || []).map((folder) => folder.uri.fsPath);
}

function locateVelmo() {
    const setting = vscode.workspace.getConfiguration('velmo').get('path', 'velmo');
    return findVelmo(setting, { folders: workspaceFolders() });
}

async function explain(message) {
    const choice = await vscode.window.showErrorMessage(message, 'Open Settings');
    if (choice === 'Open Settings') await vscode.commands.executeCommand('workbench.action.openSettings', 'velmo.path');
}

async function startClient() {
    const found = locateVelmo();
    if (found.error) {
        output.appendLine(found.error);
        await explain(found.error);
        return;
    }
    // No transport is named: the client would add --stdio, which velmo lsp
    // does not take; a plain executable speaks over stdin and stdout.
    const server = { command: found.path, args: ['lsp'] };
    client = new LanguageClient('velmo', 'velmo language server', server, {
        documentSelector: [
            { scheme: 'file', language: 'velmo' },
            { scheme: 'file', language: 'velmo-bench' },
            { scheme: 'untitled', language: 'velmo' },
            { scheme: 'untitled', language: 'velmo-bench' },
        ],
        outputChannel: output,
    });
    try {
        await client.start();
    } catch (error) {
        const message = `${found.path} lsp did not start the language server (${error.message || error}). ` +
            'A velmo without the lsp command is older than this extension: build or install a newer one.';
        output.appendLine(message);
        client = undefined;
        await explain(message);
    }
}

async function stopClient() {
    if (!client) return;
    const stopping = client;
    client = undefined;
    if (stopping.state !== State.Stopped) await stopping.stop();
}

async function restartClient() {
    await stopClient();
    await startClient();
}

// One task per command line, run in the workspace folder so that the
// problem matchers find the relative paths velmo prints.
function velmoTask(definition, folder, scripts) {
    const found = locateVelmo();
    const args = Array.isArray(definition.args) && definition.args.length > 0 ? definition.args
        : definition.command === 'check' ? scripts : ['.'];
    const execution = found.error ? new vscode.ShellExecution(`echo ${JSON.stringify(found.error)} && exit 2`)
        : new vscode.ProcessExecution(found.path, [definition.command, ...args], { cwd: folder.uri.fsPath });
    const label = definition.command === 'check' ? 'check scripts' : 'test benches';
    return new vscode.Task(definition, folder, label, 'velmo', execution, MATCHERS[definition.command] || []);
}

const taskProvider = {
    async provideTasks() {
        const tasks = [];
        for (const folder of vscode.workspace.workspaceFolders || []) {
            const found = await vscode.workspace.findFiles(new vscode.RelativePattern(folder, '**/*.velmo'),
                '**/{node_modules,build*}/**');
            const scripts = found.map((uri) => path.relative(folder.uri.fsPath, uri.fsPath)).sort();
            if (scripts.length > 0) tasks.push(velmoTask({ type: TASK_TYPE, command: 'check' }, folder, scripts));
            tasks.push(velmoTask({ type: TASK_TYPE, command: 'test' }, folder, []));
        }
        return tasks;
    },
    resolveTask(task) {
        const definition = task.definition;
        if (definition.command !== 'check' && definition.command !== 'test') return undefined;
        if (definition.command === 'check' && !(Array.isArray(definition.args) && definition.args.length > 0))
            return undefined;  // provideTasks lists the scripts
        const folder = typeof task.scope === 'object' ? task.scope : (vscode.workspace.workspaceFolders || [])[0];
        return folder ? velmoTask(definition, folder, []) : undefined;
    },
};

async function activate(context) {
    output = vscode.window.createOutputChannel('velmo language server');
    context.subscriptions.push(
        output,
        vscode.commands.registerCommand('velmo.restartServer', restartClient),
        vscode.tasks.registerTaskProvider(TASK_TYPE, taskProvider),
        vscode.workspace.onDidChangeConfiguration((event) => {
            if (event.affectsConfiguration('velmo.path')) restartClient();
        }),
    );
    await startClient();
}

function deactivate() {
    return stopClient();
}

module.exports = { activate, deactivate };
