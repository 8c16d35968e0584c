'use strict';

const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');
const { findVelmo } = require('../src/velmo-path');

// A workspace with a built velmo, a velmo on a PATH folder, and two things
// named velmo that are no program.
const root = fs.mkdtempSync(path.join(os.tmpdir(), 'velmo-path-'));
const write = (file, mode) => {
    fs.mkdirSync(path.dirname(path.join(root, file)), { recursive: true });
    fs.writeFileSync(path.join(root, file), '#!/bin/sh\n', { mode });
};
write('ws/build/tools/velmo', 0o755);
write('bin/velmo', 0o755);
write('plain/velmo', 0o644);
fs.mkdirSync(path.join(root, 'dir/velmo'), { recursive: true });
const at = (file) => path.join(root, file);

test('velmo.path resolves as a name on PATH, an absolute path or a workspace-relative path', () => {
    const cases = [
        { what: 'bare name on PATH', setting: 'velmo', PATH: [at('plain'), at('dir'), at('bin')], found: at('bin/velmo') },
        { what: 'empty setting means velmo', setting: '  ', PATH: [at('bin')], found: at('bin/velmo') },
        { what: 'absolute path', setting: at('bin/velmo'), PATH: [], found: at('bin/velmo') },
        { what: 'relative to the workspace', setting: 'build/tools/velmo', folders: [at('other'), at('ws')], PATH: [at('bin')], found: at('ws/build/tools/velmo') },
        { what: 'not on PATH', setting: 'velmo', PATH: [at('plain'), at('dir')], error: /velmo.path is "velmo", and no program of that name is on PATH/ },
        { what: 'absolute path that is not executable', setting: at('plain/velmo'), PATH: [at('bin')], error: /there is no program .*plain\/velmo/ },
        { what: 'a folder is no program', setting: at('dir/velmo'), PATH: [], error: /there is no program/ },
        { what: 'relative path without a workspace', setting: './velmo', folders: [], PATH: [at('bin')], error: /needs an open workspace folder/ },
        { what: 'relative path in no folder', setting: 'build/velmo', folders: [at('ws')], PATH: [], error: /none of the workspace folders/ },
    ];
    for (const c of cases) {
        const result = findVelmo(c.setting, { folders: c.folders || [], env: { PATH: c.PATH.join(path.delimiter) }, platform: 'linux' });
        if (c.found) assert.deepStrictEqual(result, { path: c.found }, c.what);
        else {
            assert.strictEqual(result.path, undefined, c.what);
            assert.match(result.error, c.error, c.what);
            assert.match(result.error, /set velmo.path/, c.what);
        }
    }
});
