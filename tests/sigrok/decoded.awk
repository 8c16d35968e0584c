# Turns sigrok-cli's annotations (run with --protocol-decoder-samplenum)
# into the bus master's log lines, one "PICOSECONDS TEXT" line each.
#   kind=i2c                 -A i2c=addr-data
#   kind=spi bits=N          -A spi=mosi-transfer (or miso-transfer)
#   kind=uart bits=N frame=F bit=PS prefix=tx|rx
#                            -A uart=rx-start:rx-data:rx-parity-err:rx-warnings
# tick is the picoseconds of one sample.

function hexval(h,    i, v) {
    v = 0
    h = toupper(h)
    for (i = 1; i <= length(h); i++) v = v * 16 + index("0123456789ABCDEF", substr(h, i, 1)) - 1
    return v
}
function hexword(v, digits,    s) {
    s = ""
    do { s = substr("0123456789ABCDEF", v % 16 + 1, 1) s; v = int(v / 16) } while (v > 0)
    while (length(s) < digits) s = "0" s
    return s
}
function emit(t, text) { printf "%.0f %s\n", t, text }

# I2C: one line per transaction, segments joined by ", ".
function segmentEnd() {
    if (segment == "") return
    if (addressNack) text = segment " nack"
    else text = segment " [" bytes "]" (reading ? "" : acks)
    line = line (line == "" ? "" : ", ") text
    segment = ""
}
kind == "i2c" {
    split($1, range, "-"); t = range[1] * tick
    sub(/^[^:]*: /, "")
    if ($0 == "Start") { line = ""; start = t; segment = "" }
    else if ($0 == "Start repeat") segmentEnd()
    else if ($0 ~ /^Address (write|read): /) {
        reading = $0 ~ /read/
        segment = (reading ? "read 0x" : "write 0x") $NF
        bytes = ""; acks = ""; addressNack = 0; wantAddressAck = 1
    } else if ($0 ~ /^Data (write|read): /) {
        bytes = bytes (bytes == "" ? "" : " ") $NF
    } else if ($0 == "ACK" || $0 == "NACK") {
        if (wantAddressAck && $0 == "NACK") addressNack = 1
        wantAddressAck = 0
        acks = acks ($0 == "ACK" ? " ack" : " nack")
    } else if ($0 == "Stop") { segmentEnd(); emit(start, line) }
    next
}

# SPI: the words of one selection.
kind == "spi" {
    split($1, range, "-")
    sub(/^[^:]*: /, "")
    words = ""
    for (i = 1; i <= NF; i++) words = words (i > 1 ? " " : "") hexword(hexval($i), int((bits + 3) / 4))
    emit(range[1] * tick, "[" words "]")
    next
}

# UART: frames, grouped into bursts as the bench's port does: a frame that
# starts less than 2F - 0.5 bit times after the one before belongs to its
# burst.
function printable(    i, s, c) {
    s = ""
    for (i = 1; i <= n; i++) {
        if (fault[i] != "") return ""
        c = value[i]
        if (c == 13) s = s "\\r"
        else if (c == 10) s = s "\\n"
        else if (c == 9) s = s "\\t"
        else if (c == 34) s = s "\\\""
        else if (c == 92) s = s "\\\\"
        else if (c >= 32 && c <= 126) s = s sprintf("%c", c)
        else return ""
    }
    return "\"" s "\""
}
function burstEnd(    i, s) {
    if (n == 0) return
    s = printable()
    if (s == "") {
        for (i = 1; i <= n; i++) s = s (i > 1 ? " " : "") hexword(value[i], 2) fault[i]
        s = "[" s "]"
    }
    emit(burstStart, prefix " " s)
    n = 0
}
kind == "uart" {
    split($1, range, "-"); t = range[1] * tick
    sub(/^[^:]*: /, "")
    if ($0 == "Start bit") {
        if (n > 0 && t >= frameStart + (2 * frame - 0.5) * bit) burstEnd()
        if (n == 0) burstStart = t
        frameStart = t
        n++; value[n] = 0; fault[n] = ""
    } else if ($0 == "Parity error") fault[n] = "!parity"
    else if ($0 == "Frame error") fault[n] = "!framing"
    else if ($0 ~ /^[0-9A-F]+$/) value[n] = hexval($0)
    next
}
END { if (kind == "uart") burstEnd() }
