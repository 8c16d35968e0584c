'use strict';

// The problem matchers of package.json, applied as VS Code applies them (each
// matcher to each line of the task's output) to what velmo itself prints for
// broken scripts and benches. VELMO names the velmo to run; by default the
// build tree's.
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const manifest = require('../package.json');
const velmo = process.env.VELMO ? path.resolve(process.env.VELMO) : path.resolve(__dirname, '../../../build/tools/velmo');
const skip = !process.env.VELMO && !fs.existsSync(velmo) && 'no velmo built (set VELMO)';

function problems(output) {
    const found = [];
    for (const line of output.split('\n'))
        for (const matcher of manifest.contributes.problemMatchers) {
            const p = matcher.pattern;
            const m = new RegExp(p.regexp).exec(line);
            if (!m) continue;
            const problem = { matcher: matcher.name, file: m[p.file], severity: (p.severity && m[p.severity]) || matcher.severity, message: m[p.message] };
            if (p.line) problem.line = Number(m[p.line]);
            found.push(problem);
        }
    return found;
}

// Runs velmo in `dir` and returns stdout and stderr together, as a task's
// terminal shows them.
function run(dir, args) {
    try {
        return execFileSync(velmo, args, { cwd: dir, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
    } catch (error) {
        if (error.status === null || error.status === undefined) throw error;
        return error.stdout + error.stderr;
    }
}

test('velmo check and velmo test output becomes the problems an editor shows', { skip }, () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velmo-matchers-'));
    const files = {
        'bad.velmo': 'PIN A, B\nX = 1\n',
        'open.velmo': 'PIN A\nIF A THEN\nWHILE 1\nWEND\nWEND\n',
        'warn.velmo': 'PIN A\nINT X\nA = X AND 3\n',
        'good.velmo': 'PIN A, B\nB = A\n',
        'script-error.cir': '.tran 10n\nXU1 bad.velmo A=a B=b\n',
        'failed-check.cir': '.tran 10n\nXU1 good.velmo A=a B=b\n.level a 0\n.check at 5n b=1\n',
        'bench-error.cir': '.tran 10n\n.bogus\n',
        'no-tran.cir': 'XU1 good.velmo A=a B=b\n',
        'unread-property.cir': '.tran 10n\nXU1 good.velmo A=a B=b PARAMS: SPEED=1\n.level a 1\n.check at 5n b=1\n',
    };
    for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), text);

    const cases = [
        {
            args: ['check', 'bad.velmo', 'open.velmo', 'warn.velmo', 'good.velmo', 'missing.velmo'],
            problems: [
                { matcher: 'velmo', file: 'bad.velmo', line: 2, severity: 'error', message: 'unknown statement or undeclared variable X' },
                { matcher: 'velmo', file: 'open.velmo', line: 5, severity: 'error', message: 'WEND without a matching opening statement' },
                { matcher: 'velmo', file: 'open.velmo', line: 2, severity: 'note', message: 'the IF at line 2 is still open' },
                { matcher: 'velmo', file: 'warn.velmo', line: 3, severity: 'warning', message: 'AND is logical (true/false); for a bit mask use &' },
            ],
        },
        {
            args: ['test', '.', '-j', '1'],
            problems: [
                { matcher: 'velmo', file: './bench-error.cir', line: 2, severity: 'error', message: 'unknown command .bogus; did you mean .bus? (docs/bench.md lists every command)' },
                { matcher: 'velmo-checks', file: './failed-check.cir', line: 4, severity: 'error', message: 'b at 5ns: expected 1, got 0' },
                { matcher: 'velmo-file', file: './no-tran.cir', severity: 'error', message: 'the bench has no .tran line; say how long to run, e.g. .tran 10u' },
                { matcher: 'velmo', file: './bad.velmo', line: 2, severity: 'error', message: 'unknown statement or undeclared variable X' },
            ],
        },
        {
            args: ['run', 'unread-property.cir'],
            problems: [
                { matcher: 'velmo', file: 'unread-property.cir', line: 2, severity: 'warning', message: 'XU1: the script reads no property SPEED (it reads none)' },
            ],
        },
    ];
    for (const c of cases) {
        const output = run(dir, c.args);
        assert.deepStrictEqual(problems(output), c.problems, `velmo ${c.args.join(' ')} printed:\n${output}`);
    }
});
