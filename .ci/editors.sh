#!/usr/bin/env bash
# Editor support: the VS Code extension's grammar tests and unit tests, its
# .vsix and the manifest inside it, and the Neovim configuration, headless.
# Needs node and npm (Debian's nodejs and npm, installed when missing), nvim
# (Debian's neovim, the same) and a built velmo (VELMO, by default
# build/tools/velmo), whose output the problem matchers are tried on.
set -euo pipefail

cd "$(dirname "$0")/.."
ROOT=$PWD
VELMO=${VELMO:-$ROOT/build/tools/velmo}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

printf '\n==== Editors: the VS Code extension and the Neovim configuration\n'

fail() {
    echo "editors: $*" >&2
    exit 1
}

# Debian's npm installs only beside Debian's nodejs: a Node from elsewhere
# that bundles its own npm conflicts with it, so a machine that has node and
# npm keeps them.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    apt-get install -y -q --no-install-recommends -o Acquire::Retries=3 nodejs npm
fi
command -v nvim >/dev/null || apt-get install -y -q --no-install-recommends -o Acquire::Retries=3 neovim
[[ -x $VELMO ]] || fail "no velmo at $VELMO: build it first (or set VELMO)"
node -e 'process.exit(Number(process.versions.node.split(".")[0]) >= 18 ? 0 : 1)' ||
    fail "node $(node --version) is older than 18"
echo "node $(node --version), npm $(npm --version), $(nvim --version | head -n 1)"

cd "$ROOT/editors/vscode"
# Exactly the locked packages; no install scripts and no optional native
# helpers (vsce's keychain access), which packaging does not use.
npm ci --ignore-scripts --omit=optional --no-audit --no-fund

echo "-- grammar tests (vscode-tmgrammar-test, on the grammars package.json contributes)"
npx --no-install vscode-tmgrammar-test 'test/grammar/*.grammar-test'

echo "-- extension tests: grammars over the examples, problem matchers on velmo's output, snippets, the client's entry"
VELMO=$VELMO node --test test/

echo "-- .vsix"
npx --no-install vsce package --skip-license --allow-missing-repository --out "$WORK/velmo.vsix" </dev/null
node scripts/check-vsix.js "$WORK/velmo.vsix"

echo "-- Neovim"
cd "$ROOT"
# The configuration loads without a word: any message is an error in it.
out=$(nvim --headless -u editors/nvim/init.lua +qa 2>&1) || fail "nvim -u editors/nvim/init.lua failed: $out"
[[ -z $out ]] || fail "nvim -u editors/nvim/init.lua said: $out"
VELMO=$ROOT/editors/nvim/test/fake-velmo VELMO_FAKE_LOG=$WORK/lsp.log \
    timeout 120 nvim --headless -u editors/nvim/init.lua -c 'luafile editors/nvim/test/check.lua' </dev/null ||
    fail "the Neovim check failed"
