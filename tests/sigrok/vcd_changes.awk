# A VCD file as what it says, independent of how a writer lays it out:
# "-1 timescale UNIT", then one "-1 var SCOPE.NAME WIDTH" line per signal
# in declaration order, then one "TIME SCOPE.NAME VALUE" line per value
# change (values in lower case, reals to 12 digits). Identifier codes,
# $date, $version, $dumpvars and the order of changes within one time step
# are left out, since a converter is free to choose them; so the same
# waveform read back from another format gives the same lines once the
# changes are sorted:
#
#   awk -f vcd_changes.awk FILE.vcd | LC_ALL=C sort -s -k1,1n -k2,2
#
# (the header, at time -1, stays first and in its order).
# A file that is not a VCD, or is cut short inside its header, prints
# "error: ..." and exits 1.
BEGIN { time = -1 }
block == "timescale" {
    line = $0
    if (line ~ /\$end/) { sub(/\$end.*/, "", line); block = "" }
    scale = scale line
    if (block == "") { gsub(/[[:space:]]+/, "", scale); print "-1 timescale " scale }
    next
}
block != "" { if ($0 ~ /\$end/) block = ""; next }
!defined && /^[[:space:]]*\$enddefinitions/ { defined = 1; next }
!defined {
    if ($1 == "$timescale") {
        line = $0; sub(/.*\$timescale/, "", line)
        if (line ~ /\$end/) { sub(/\$end.*/, "", line); gsub(/[[:space:]]+/, "", line); print "-1 timescale " line }
        else { block = "timescale"; scale = line }
        next
    }
    if ($1 == "$scope") { path = path $3 "."; next }
    if ($1 == "$upscope") { sub(/[^.]*\.$/, "", path); next }
    if ($1 == "$var") {
        name = $5
        if ($6 != "$end") name = name $6
        signal[$4] = path name
        print "-1 var " path name " " $3
        vars++
        next
    }
    if ($1 ~ /^\$(date|version|comment)/) { if ($0 !~ /\$end/) block = "skip"; next }
    next
}
/^#[0-9]+$/ {
    if (substr($1, 2) + 0 < time) { bad = "time goes back on line " NR; exit }
    time = substr($1, 2) + 0; next
}
/^\$/ { next }
/^[01xzXZ]/ { change(substr($1, 2), tolower(substr($1, 1, 1))); next }
/^[bB]/ { change($2, tolower(substr($1, 2))); next }
# A real to 12 digits: more than a writer of decimals gives, and what a
# binary double read back prints the same.
/^[rR]/ { change($2, sprintf("%.12g", substr($1, 2) + 0)); next }
NF { bad = "unreadable line " NR ": " $0; exit }
function change(id, value) {
    if (!(id in signal)) { bad = "a change of an undeclared signal on line " NR; exit }
    if (time < 0) { bad = "a change before the first time on line " NR; exit }
    print time " " signal[id] " " value
}
END {
    if (bad == "" && !defined) bad = "no $enddefinitions: not a VCD, or cut short in its header"
    if (bad == "" && vars == 0) bad = "no signals"
    if (bad != "") { print "error: " bad; exit 1 }
}
