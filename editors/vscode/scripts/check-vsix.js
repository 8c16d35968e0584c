'use strict';

// Checks a built .vsix: it carries the manifest, the client entry and the
// language client it loads, every grammar, language configuration and
// snippet file that package.json names (each parsing, each grammar with the
// scope name the manifest gives it), its manifest's contributes are the
// source package.json's, and no test or build tool went in.
// Usage: node scripts/check-vsix.js velmo.vsix
const assert = require('node:assert');
const path = require('node:path');
const yauzl = require('yauzl');

function readEntries(file) {
    return new Promise((resolve, reject) => {
        yauzl.open(file, { lazyEntries: true }, (error, zip) => {
            if (error) return reject(error);
            const entries = new Map();
            zip.on('entry', (entry) => {
                zip.openReadStream(entry, (streamError, stream) => {
                    if (streamError) return reject(streamError);
                    const chunks = [];
                    stream.on('data', (chunk) => chunks.push(chunk));
                    stream.on('end', () => {
                        entries.set(entry.fileName, Buffer.concat(chunks).toString('utf8'));
                        zip.readEntry();
                    });
                });
            });
            zip.on('end', () => resolve(entries));
            zip.on('error', reject);
            zip.readEntry();
        });
    });
}

async function main() {
    const vsix = process.argv[2];
    assert.ok(vsix, 'usage: check-vsix.js FILE.vsix');
    const entries = await readEntries(vsix);
    const source = require('../package.json');
    const entry = (relative) => {
        const name = 'extension/' + path.posix.normalize(relative);
        assert.ok(entries.has(name), `${vsix} has no ${name}`);
        return entries.get(name);
    };
    const json = (relative) => {
        const text = entry(relative);
        try {
            return JSON.parse(text);
        } catch (error) {
            throw new Error(`${relative} in ${vsix} is not JSON: ${error.message}`);
        }
    };

    const manifest = json('package.json');
    assert.deepStrictEqual(manifest.contributes, source.contributes, 'the packaged contributes differ from package.json');
    for (const key of ['name', 'publisher', 'version', 'main', 'engines'])
        assert.deepStrictEqual(manifest[key], source[key], `the packaged ${key} differs from package.json`);
    const vsixManifest = entries.get('extension.vsixmanifest') || '';
    assert.match(vsixManifest, new RegExp(`<Identity [^>]*Id="${source.name}"[^>]*Version="${source.version}"[^>]*Publisher="${source.publisher}"`),
        'extension.vsixmanifest names another extension');
    assert.match(vsixManifest, /Type="Microsoft.VisualStudio.Code.Manifest" Path="extension\/package.json"/);

    const { languages, grammars, snippets, problemMatchers, taskDefinitions } = manifest.contributes;
    const ids = languages.map((l) => l.id);
    assert.deepStrictEqual(ids, ['velmo', 'velmo-bench']);
    for (const language of languages) {
        const configuration = json(language.configuration);
        assert.ok(configuration.comments && configuration.comments.lineComment, `${language.configuration} has no line comment`);
    }
    assert.deepStrictEqual(grammars.map((g) => g.language).sort(), [...ids].sort(), 'each language needs its grammar');
    for (const grammar of grammars) assert.strictEqual(json(grammar.path).scopeName, grammar.scopeName, grammar.path);
    assert.deepStrictEqual(snippets.map((s) => s.language).sort(), [...ids].sort(), 'each language needs its snippets');
    for (const snippet of snippets) assert.ok(Object.keys(json(snippet.path)).length > 0, `${snippet.path} is empty`);
    assert.deepStrictEqual(problemMatchers.map((m) => m.name), ['velmo', 'velmo-file', 'velmo-checks']);
    assert.deepStrictEqual(taskDefinitions.map((t) => t.type), ['velmo']);

    // The client entry and everything it requires at run time.
    const main = entry(manifest.main);
    for (const [, required] of main.matchAll(/require\('(\.[^']+)'\)/g)) entry(path.posix.join(path.posix.dirname(manifest.main), required + '.js'));
    assert.match(main, /require\('vscode-languageclient\/node'\)/);
    entry('node_modules/vscode-languageclient/node.js');
    entry('node_modules/vscode-languageclient/package.json');
    entry('node_modules/vscode-languageserver-protocol/package.json');

    const stray = [...entries.keys()].filter((name) => /^extension\/(test|scripts)\/|^extension\/node_modules\/(@vscode\/vsce|vscode-tmgrammar-test|vscode-textmate|vscode-oniguruma)\//.test(name));
    assert.deepStrictEqual(stray, [], 'test files or build tools went into the package');
    console.log(`${vsix}: ${entries.size} files; manifest, grammars, language configurations, snippets and client checked`);
}

main().catch((error) => {
    console.error(`check-vsix: ${error.message}`);
    process.exit(1);
});
