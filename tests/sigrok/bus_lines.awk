# The bus masters a bench declares, read as the bench reads its lines:
# "*" lines and "; comments" dropped, "+" lines joined to the line before,
# nothing after .end, words split at blanks, parentheses and commas,
# "KEY = VALUE" joined, commands and keys in any case. One line per
# .i2cmaster, .spimaster or .uartport, its words separated by tabs:
#
#   command  name  positional...  KEY=VALUE...
#
# with the command in lower case and each KEY in upper case. A line this
# cannot read as the bench would (a quoted word) is printed as
# "refuse<TAB>line N: reason", so that the comparison says so instead of
# comparing less than the bench declares.

function flush(    text, n, i, c, w, words, count, quoted, joined, k, out, key, eq) {
    if (pending == "") return
    text = pending
    pending = ""
    if (index(text, "\"")) {
        if (tolower(text) ~ /^[[:space:]]*\.(i2cmaster|spimaster|uartport)([[:space:](,]|$)/)
            printf "refuse\tline %d: a quoted word on a bus master's line\n", pendingLine
        return
    }
    gsub(/[(),]/, " ", text)
    count = split(text, words, /[[:space:]]+/)
    n = 0
    for (i = 1; i <= count; i++) if (words[i] != "") w[++n] = words[i]
    if (n == 0) return
    # "A = B", "A= B" and "A =B" are one word, as the bench joins them.
    k = 0
    for (i = 1; i <= n; i++) {
        c = w[i]
        if (index(c, "=") == 0 && i < n && substr(w[i + 1], 1, 1) == "=") c = c w[++i]
        if (length(c) > 1 && index(c, "=") == length(c) && i < n) c = c w[++i]
        joined[++k] = c
    }
    if (tolower(joined[1]) == ".end") { ended = 1; return }
    if (tolower(joined[1]) !~ /^\.(i2cmaster|spimaster|uartport)$/) return
    out = tolower(joined[1])
    for (i = 2; i <= k; i++) {
        eq = index(joined[i], "=")
        if (eq > 1) out = out "\t" toupper(substr(joined[i], 1, eq - 1)) substr(joined[i], eq)
        else out = out "\t" joined[i]
    }
    print out
}

{ sub(/\r$/, "") }
NR == 1 { sub(/^\xEF\xBB\xBF/, "") }
ended { next }
{
    line = $0
    sub(/^[ \t]+/, "", line)
    if (line == "" || substr(line, 1, 1) == "*") next
    # A ';' starts a comment unless it is inside quotes.
    quoted = 0
    for (i = 1; i <= length(line); i++) {
        c = substr(line, i, 1)
        if (c == "\"") quoted = !quoted
        if (c == ";" && !quoted) { line = substr(line, 1, i - 1); break }
    }
    if (substr(line, 1, 1) == "+") { pending = pending " " substr(line, 2); next }
    flush()
    if (ended) next
    pending = line
    pendingLine = NR
}
END { if (!ended) flush() }
