#!/usr/bin/env bash
# The tracefile velmo_add_benches merged from the benches' own processes:
# the same as velmo test writes when it runs those benches itself, and read
# by genhtml without a warning.
#   genhtml_check.sh GENHTML VELMO TRACEFILE BENCHES [LIBRARY]
set -euo pipefail
genhtml="$1" velmo="$2" info="$3" benches="$4"
library=()
[ $# -gt 4 ] && library=(--library "$5")
"$velmo" test "$benches" -q --coverage "$info.together" "${library[@]}"
diff "$info.together" "$info" || { echo "the merged tracefile differs from velmo test's"; exit 1; }
grep -q '^SF:.*/inverter\.velmo$' "$info" || { echo "no record of inverter.velmo"; exit 1; }
out="$info.html"
rm -rf "$out"
"$genhtml" "$info" -o "$out" > "$out.log" 2>&1 || { cat "$out.log"; exit 1; }
if grep -i 'warning' "$out.log"; then exit 1; fi
