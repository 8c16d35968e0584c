# Keeps the bench's own nets of a velmo VCD, one bit wide each, for
# sigrok-cli: its VCD reader (libsigrok 0.5) stops at the first vector
# value, and a part's pins, listed under the part, repeat the net names
# (sigrok knows no scopes and binds a name to its first channel).
/^\$scope/ { scope = $3 }
/^\$upscope/ { scope = "" }
/^\$var/ {
    if (scope == "bench" && $3 == 1) { keep[$4] = 1; print }
    next
}
/^\$(scope|upscope)/ { print; next }
/^[01xzXZ]/ { if (substr($0, 2) in keep) print; next }
/^[bBrR]/ { next }
{ print }
