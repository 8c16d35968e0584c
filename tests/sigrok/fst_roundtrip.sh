#!/usr/bin/env bash
# Proves that GTKWave reads a VCD as velmo meant it: converts it with
# vcd2fst, reads the FST back with fst2vcd, and requires the same timescale,
# the same signals and the same value changes on both sides, and at least
# one signal and one change. vcd2fst alone proves nothing: it turns an empty
# file, junk or a VCD cut short into an .fst and exits 0.
#
#   tests/sigrok/fst_roundtrip.sh FILE.vcd
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
vcd=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$vcd: $*" >&2; exit 1; }

# changes FILE: the waveform's lines, in an order both sides share.
changes() { awk -f "$here/vcd_changes.awk" "$1" | LC_ALL=C sort -s -k1,1n -k2,2; }

[[ -s $vcd ]] || fail "the VCD is missing or empty"
changes "$vcd" >"$work/written" || fail "$(grep '^error' "$work/written")"
signals=$(grep -c '^-1 var ' "$work/written" || true)
values=$(grep -vc '^-1 ' "$work/written" || true)
((signals > 0)) || fail "the VCD has no signals"
((values > 0)) || fail "the VCD has no value changes"
vcd2fst "$vcd" "$work/w.fst" >"$work/vcd2fst.log" 2>&1 || fail "vcd2fst failed: $(tail -n 3 "$work/vcd2fst.log")"
fst2vcd "$work/w.fst" >"$work/read.vcd" 2>"$work/fst2vcd.log" || fail "fst2vcd cannot read the FST: $(tail -n 3 "$work/fst2vcd.log")"
changes "$work/read.vcd" >"$work/read" || fail "fst2vcd's VCD: $(grep '^error' "$work/read")"
if ! cmp -s "$work/written" "$work/read"; then
    diff "$work/written" "$work/read" | head -n 20 >&2 || true
    fail "the FST read back (>) is not the VCD written (<)"
fi
echo "$vcd: read back through FST alike, $signals signals, $values changes"
