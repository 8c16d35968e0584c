// Finds the velmo program that the setting velmo.path names. Kept apart from
// the editor's API so that the lookup, and the message a user sees when it
// fails, can be tried without an editor.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');

function isProgram(file, platform) {
    try {
        if (!fs.statSync(file).isFile()) return false;
        if (platform !== 'win32') fs.accessSync(file, fs.constants.X_OK);
        return true;
    } catch {
        return false;
    }
}

// The names to try for `file`: on Windows a name without an extension is
// tried with each of PATHEXT's, as the shell does.
function candidates(file, platform, env) {
    if (platform !== 'win32' || path.win32.extname(file) !== '') return [file];
    const extensions = (env.PATHEXT || '.EXE;.CMD;.BAT;.COM').split(';').filter(Boolean);
    return [file, ...extensions.map((ext) => file + ext.toLowerCase())];
}

// Resolves the setting to a program. `setting` is a bare name (looked up on
// PATH), an absolute path, or a path relative to one of `folders` (the
// workspace folders, tried in order); `~` starts the home folder.
// Returns { path } or { error }, the error a sentence for the user.
function findVelmo(setting, { folders = [], env = process.env, platform = process.platform } = {}) {
    const wanted = (setting || '').trim() || 'velmo';
    const paths = platform === 'win32' ? path.win32 : path.posix;
    const expanded = wanted === '~' || wanted.startsWith('~/') ? path.join(os.homedir(), wanted.slice(1)) : wanted;
    const hasFolder = expanded.includes('/') || (platform === 'win32' && expanded.includes('\\'));
    let places;
    if (paths.isAbsolute(expanded)) places = [expanded];
    else if (hasFolder) places = folders.map((folder) => paths.join(folder, expanded));
    else places = (env.PATH || env.Path || '').split(paths.delimiter).filter(Boolean).map((dir) => paths.join(dir, expanded));

    for (const place of places)
        for (const file of candidates(place, platform, env)) if (isProgram(file, platform)) return { path: file };

    let where;
    if (paths.isAbsolute(expanded)) where = `there is no program ${expanded}`;
    else if (hasFolder)
        where = folders.length === 0 ? 'a relative path needs an open workspace folder'
            : `it is in none of the workspace folders (${folders.join(', ')})`;
    else where = `no program of that name is on PATH`;
    return {
        error: `velmo was not found: the setting velmo.path is "${wanted}", and ${where}. ` +
            'Build velmo (build/tools/velmo) or install it, then set velmo.path to it.',
    };
}

module.exports = { findVelmo };
