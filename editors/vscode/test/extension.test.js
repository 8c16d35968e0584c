'use strict';

// VS Code cannot run here, so the extension's entry is loaded against a
// stand-in for the editor's API: its imports must resolve (the language
// client among them), and with no velmo to be found activation must still
// register its command and tasks and tell the user what to set.
const assert = require('node:assert');
const Module = require('node:module');
const { test } = require('node:test');

// Whatever else the language client touches while it loads (classes it
// extends, enum values) is a stand-in that is itself at every turn.
const anything = new Proxy(class {}, {
    get: (target, key) => (key === 'prototype' ? target.prototype : key === Symbol.toPrimitive ? () => 0 : anything),
    apply: () => anything,
});

function fakeEditor(settings) {
    const shown = [];
    const registered = [];
    const disposable = { dispose() {} };
    const vscode = {
        workspace: {
            workspaceFolders: [{ uri: { fsPath: '/nowhere' } }],
            getConfiguration: () => ({ get: (key, fallback) => (key in settings ? settings[key] : fallback) }),
            onDidChangeConfiguration: () => disposable,
        },
        window: {
            createOutputChannel: () => ({ appendLine() {}, dispose() {} }),
            showErrorMessage: async (message, ...actions) => {
                shown.push({ message, actions });
                return undefined;
            },
        },
        commands: { registerCommand: (name) => (registered.push(name), disposable), executeCommand: async () => {} },
        tasks: { registerTaskProvider: (type) => (registered.push(`task:${type}`), disposable) },
    };
    const api = new Proxy(vscode, { get: (target, key) => (key in target ? target[key] : anything) });
    return { vscode: api, shown, registered };
}

test('activation without velmo registers the command and tasks and says what to set', async () => {
    const editor = fakeEditor({ path: 'velmo-that-is-not-installed' });
    const resolve = Module._resolveFilename;
    const load = Module._load;
    Module._load = function (request, ...rest) {
        return request === 'vscode' ? editor.vscode : load.call(this, request, ...rest);
    };
    Module._resolveFilename = function (request, ...rest) {
        return request === 'vscode' ? 'vscode' : resolve.call(this, request, ...rest);
    };
    try {
        const extension = require('../src/extension');
        const context = { subscriptions: [] };
        await extension.activate(context);
        assert.deepStrictEqual(editor.registered, ['velmo.restartServer', 'task:velmo']);
        assert.strictEqual(editor.shown.length, 1);
        assert.match(editor.shown[0].message, /velmo was not found: the setting velmo.path is "velmo-that-is-not-installed"/);
        assert.deepStrictEqual(editor.shown[0].actions, ['Open Settings']);
        await extension.deactivate();
    } finally {
        Module._load = load;
        Module._resolveFilename = resolve;
    }
});
