# The lines a bus master wrote in a bench's log, "TIME: NAME: TEXT", as
# "PICOSECONDS TEXT"; the note of a clock stretch is not decoded from the
# wire, so it is left out. `prefix` keeps only a UART port's tx or rx lines.
BEGIN { unit["s"] = 1e12; unit["ms"] = 1e9; unit["us"] = 1e6; unit["ns"] = 1e3; unit["ps"] = 1 }
{
    colon = index($0, ": ")
    if (colon == 0) next
    time = substr($0, 1, colon - 1)
    rest = substr($0, colon + 2)
    if (substr(rest, 1, length(name) + 2) != name ": ") next
    text = substr(rest, length(name) + 3)
    if (prefix != "" && substr(text, 1, length(prefix) + 1) != prefix " ") next
    sub(/ \(SCL stretched [^)]*\)$/, "", text)
    match(time, /[a-z]+$/)
    printf "%.0f %s\n", substr(time, 1, RSTART - 1) * unit[substr(time, RSTART)], text
}
