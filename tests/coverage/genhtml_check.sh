#!/usr/bin/env bash
# The coverage of the examples' and the tutorial's benches, as CI and a part
# author make it, read by genhtml: it must read every record without a
# warning and find every script the benches ran.
set -euo pipefail
velmo="$1" genhtml="$2" out="$3"
rm -rf "$out" && mkdir -p "$out"
"$velmo" test examples docs/tutorial --coverage "$out/run.info" -q
scripts=$(grep -c '^SF:' "$out/run.info")
[ "$scripts" -gt 10 ] || { echo "only $scripts scripts in the tracefile"; exit 1; }
"$genhtml" "$out/run.info" -o "$out/html" > "$out/genhtml.log" 2>&1 || { cat "$out/genhtml.log"; exit 1; }
if grep -i 'warning' "$out/genhtml.log"; then exit 1; fi
grep -q 'lines\.\.\.\.\.\.: [0-9.]*%' "$out/genhtml.log" || { cat "$out/genhtml.log"; exit 1; }
