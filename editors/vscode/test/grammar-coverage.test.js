'use strict';

// The grammars against the project itself: every example and tutorial file
// highlights without a mistake, and every word the compiler reserves, every
// built-in, event and predefined name, and every bench line the docs list
// gets its scope, so that a word added to the language fails here until the
// grammar knows it.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const vsctm = require('vscode-textmate');
const oniguruma = require('vscode-oniguruma');

const repo = path.resolve(__dirname, '../../..');
const here = path.resolve(__dirname, '..');
const grammarFiles = { 'source.velmo': 'syntaxes/velmo.tmLanguage.json', 'source.velmo-bench': 'syntaxes/velmo-bench.tmLanguage.json' };

async function loadGrammars() {
    const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm'));
    await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
    const registry = new vsctm.Registry({
        onigLib: Promise.resolve({
            createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
            createOnigString: (text) => new oniguruma.OnigString(text),
        }),
        loadGrammar: async (scope) => {
            const file = path.join(here, grammarFiles[scope]);
            return vsctm.parseRawGrammar(fs.readFileSync(file, 'utf8'), file);
        },
    });
    return { script: await registry.loadGrammar('source.velmo'), bench: await registry.loadGrammar('source.velmo-bench') };
}
const grammars = loadGrammars();

// Each line's tokens as { text, scopes }, and whether the line left a
// construct open (a string, a region) for the next one.
function tokenize(grammar, text) {
    let stack = vsctm.INITIAL;
    return text.split(/\r?\n/).map((line) => {
        const result = grammar.tokenizeLine(line, stack);
        stack = result.ruleStack;
        return {
            line,
            open: stack.depth > 1,
            tokens: result.tokens.map((t) => ({ text: line.slice(t.startIndex, t.endIndex), scopes: t.scopes })),
        };
    });
}

// The scopes of the first token that starts with `word` on a one-line text.
function scopesOf(grammar, line, word) {
    const token = tokenize(grammar, line)[0].tokens.find((t) => t.text.toUpperCase().startsWith(word.toUpperCase()));
    return token ? token.scopes.join(' ') : `no token "${word}" in ${JSON.stringify(line)}`;
}

// Names a source file lists, found by a pattern; none found means the file
// changed shape, and the test must be taught where the names went.
function namesIn(file, pattern) {
    const text = fs.readFileSync(path.join(repo, file), 'utf8');
    const names = [...new Set([...text.matchAll(pattern)].map((m) => m[1]))];
    assert.ok(names.length > 0, `found no names in ${file} with ${pattern}`);
    return names;
}

test('every example and tutorial file highlights without a mistake', async () => {
    const { script, bench } = await grammars;
    const folders = ['examples', 'docs/tutorial'];
    const files = folders.flatMap((folder) =>
        fs.readdirSync(path.join(repo, folder)).filter((f) => /\.(velmo|cir)$/.test(f)).map((f) => path.join(folder, f)));
    assert.ok(files.length > 10, `only ${files.length} example files found`);
    for (const file of files) {
        const isBench = file.endsWith('.cir');
        const lines = tokenize(isBench ? bench : script, fs.readFileSync(path.join(repo, file), 'utf8'));
        lines.forEach(({ line, open, tokens }, index) => {
            const where = `${file}:${index + 1}: ${line}`;
            for (const t of tokens) assert.ok(!t.scopes.some((s) => s.startsWith('invalid')), `${where}: "${t.text}" is ${t.scopes.join(' ')}`);
            const afterEnd = isBench && tokens.some((t) => t.scopes.some((s) => s.startsWith('keyword.control.end')));
            assert.ok(!open || afterEnd, `${where}: leaves a construct open for the next line`);
            if (isBench) return;
            // A reserved word is never highlighted as a name.
            for (const t of tokens)
                if (t.scopes.includes('variable.other.velmo'))
                    assert.ok(!reserved().includes(t.text.toUpperCase()), `${where}: reserved word "${t.text}" highlighted as a name`);
        });
    }
});

let reservedWords;
function reserved() {
    reservedWords ??= namesIn('frontend/keywords.h', /\b(?:WORD|DECLARATION)\(([A-Z][A-Z0-9_]*)[,)]/g);
    return reservedWords;
}

test('the script grammar knows every reserved word, built-in, event and predefined name', async () => {
    const { script } = await grammars;
    const cases = [
        // Where a statement starts and a name follows, as TIME and INT declare.
        ...reserved().map((w) => ({ line: `x = 1 : ${w.toLowerCase()} y`, word: w, scope: /\b(keyword|storage\.type|comment\.line\.rem)\./ })),
        ...namesIn('program/opcodes.h', /FUNCTION\(\d+, \w+, "([A-Z0-9_]+)"/g).map((f) => ({ line: `Y = ${f}(1)`, word: f, scope: /support\.function\.builtin\./ })),
        ...namesIn('program/events.h', /EVENT_ID\(\w+, "(EI_\w+)"/g).map((e) => ({ line: `ON EVENT ${e}`, word: e, scope: /constant\.language\.event\./ })),
        ...[
            ...namesIn('frontend/compile_driver.cpp', /predefine(?:Constant)?\(program, "(\w+)"/g),
            ...namesIn('frontend/compile_driver.cpp', /"(YEAR|MONTH|DAY|HOUR|MINUTE|SECOND|WEEKDAY)"/g),
            ...namesIn('include/velmo/host.h', /DRIVE_CODE\(\w+, \d+, "(\w+)"\)/g),
        ].map((n) => ({ line: `Y = ${n} + 1`, word: n, scope: /\b(constant|variable)\.language\./ })),
    ];
    for (const c of cases) assert.match(scopesOf(script, c.line, c.word), c.scope, `${c.word} in ${c.line}`);
});

test('the bench grammar knows every line the bench reference lists', async () => {
    const { bench } = await grammars;
    const docs = fs.readFileSync(path.join(repo, 'docs/bench.md'), 'utf8');
    const table = docs.slice(docs.indexOf('**Every line**'), docs.indexOf('## The analysis'));
    const commands = [...new Set([...table.matchAll(/`(\.[a-z0-9]+)/g)].map((m) => m[1]))];
    const letters = [...new Set([...table.matchAll(/^\| `([A-Z])`|, `([A-Z])`/gm)].map((m) => m[1] || m[2]))];
    assert.ok(commands.length > 20 && letters.length >= 6 && letters.includes('X'), `the table of bench lines changed shape: ${commands} ${letters}`);
    // .end closes the deck, as in SPICE: a keyword of its own.
    for (const c of commands)
        assert.match(scopesOf(bench, `${c} x 1`, c), c === '.end' ? /keyword\.control\.end\./ : /keyword\.other\.command\./, c);
    for (const l of letters) assert.match(scopesOf(bench, `${l}1 a b 1`, `${l}1`), /entity\.name\.(type|tag)\./, l);
    // Notepad's byte order mark before the first line changes nothing.
    assert.match(scopesOf(bench, '\uFEFF.tran 1u', '.tran'), /keyword\.other\.command\./, 'a line after a byte order mark');
});
