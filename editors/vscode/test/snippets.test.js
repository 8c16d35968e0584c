'use strict';

// The snippets, expanded with their default text as the editor first
// inserts them, make a script that compiles and a bench that passes against
// the new part. VELMO names the velmo to run; by default the build tree's.
const assert = require('node:assert');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const velmo = process.env.VELMO ? path.resolve(process.env.VELMO) : path.resolve(__dirname, '../../../build/tools/velmo');
const skip = !process.env.VELMO && !fs.existsSync(velmo) && 'no velmo built (set VELMO)';
const snippets = {
    velmo: JSON.parse(fs.readFileSync(path.join(__dirname, '../snippets/velmo.json'), 'utf8')),
    bench: JSON.parse(fs.readFileSync(path.join(__dirname, '../snippets/velmo-bench.json'), 'utf8')),
};

// A snippet body as inserted: each placeholder its default (nested ones
// too), a choice its first option, a bare $N the default given for N
// elsewhere in the body.
function expand(body) {
    let text = body.join('\n');
    const defaults = {};
    for (let before = ''; before !== text;) {
        before = text;
        text = text.replace(/\$\{(\d+):([^${}]*)\}/g, (_, n, value) => ((defaults[n] = value), value));
        text = text.replace(/\$\{(\d+)\|([^,|]*)[^|]*\|\}/g, (_, n, value) => ((defaults[n] = value), value));
    }
    return text.replace(/\$(\d+)/g, (_, n) => defaults[n] || '');
}

function velmoRun(dir, args) {
    const r = spawnSync(velmo, args, { cwd: dir, encoding: 'utf8' });
    return { status: r.status, output: r.stdout + r.stderr };
}

test('a new part and a new bench from the snippets compile and pass', { skip }, () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velmo-snippets-'));
    const part = expand(snippets.velmo['New part'].body);
    const bench = expand(snippets.bench['New bench'].body);
    assert.match(bench, /^XU1 part\.velmo /m, 'the bench snippet names part.velmo');
    fs.writeFileSync(path.join(dir, 'part.velmo'), part);
    fs.writeFileSync(path.join(dir, 'bench.cir'), bench);
    // The handlers go into a part of their own.
    const handlers = ['PIN IN', expand(snippets.velmo['Event handler'].body), expand(snippets.velmo['Timer handler'].body), ''];
    fs.writeFileSync(path.join(dir, 'handlers.velmo'), handlers.join('\n'));
    fs.writeFileSync(path.join(dir, 'analogue.velmo'), expand(snippets.velmo['New analogue part'].body));

    const check = velmoRun(dir, ['check', 'part.velmo', 'handlers.velmo', 'analogue.velmo']);
    assert.deepStrictEqual(check, { status: 0, output: '' }, `velmo check on the snippets:\n${part}`);
    const run = velmoRun(dir, ['run', 'bench.cir']);
    assert.strictEqual(run.status, 0, `velmo run on the bench snippet:\n${bench}\n${run.output}`);
    assert.match(run.output, /^2 passed, 0 failed$/m);
});
