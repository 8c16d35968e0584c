#!/usr/bin/env bash
# Proves the bus masters' waveforms with decoders nobody here wrote: runs
# each bench with --vcd, decodes every bus master's nets in the VCD with
# sigrok-cli's I2C, SPI and UART protocol decoders, and compares what they
# decoded, transaction by transaction and within a sample of the time,
# with the master's own lines in the bench's log.
#
#   tests/sigrok/compare.sh VELMO BENCH.cir...
#
# The masters are read from the bench's .i2cmaster, .spimaster and
# .uartport lines, each written on one line with plain numbers.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
velmo=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# sigrok-cli ARGS... | decoded.awk VARS...  > FILE
decode() {
    local out=$1 vars=$2
    shift 2
    # shellcheck disable=SC2086
    sigrok-cli -I "vcd:downsample=$downsample" -i "$work/nets.vcd" --protocol-decoder-samplenum "$@" |
        awk -v tick="$tick" $vars -f "$here/decoded.awk" >"$out"
}

# compare WHAT DECODED LOGGED
compare() {
    if [[ ! -s $3 ]]; then
        echo "$bench: $1: the bench logged nothing to compare"
        status=1
    elif ! awk -v tolerance="$tolerance" -v what="$1" '
        { split($0, pair, "\t"); d = pair[1]; l = pair[2] }
        d == "" || l == "" { bad = 1; exit }
        {
            dt = substr(d, 1, index(d, " ") - 1); lt = substr(l, 1, index(l, " ") - 1)
            if (substr(d, index(d, " ")) != substr(l, index(l, " ")) || dt - lt > tolerance || lt - dt > tolerance) { bad = 1; exit }
        }
        END { exit bad }' < <(paste "$2" "$3"); then
        echo "$bench: $1: sigrok decoded (left) is not what the bench logged (right), times in ps:"
        diff -y -W 160 "$2" "$3" || true
        status=1
    else
        echo "$bench: $1: $(wc -l <"$3") lines agree"
    fi
}

for bench in "$@"; do
    if ! "$velmo" run "$bench" --vcd "$work/run.vcd" >"$work/run.log" 2>/dev/null; then
        echo "$bench: the bench does not pass"
        status=1
        continue
    fi
    awk -f "$here/vcd_nets.awk" "$work/run.vcd" >"$work/nets.vcd"
    # Samples of 10 ns at most: enough for buses up to a few MHz, and a
    # bench of milliseconds decodes in a moment.
    tick=$(awk '/^\$timescale/ { v = $2; u = $3; if (u == "") { u = v; sub(/^[0-9]+/, "", u); sub(/[a-z]+$/, "", v) }
                f["ps"] = 1; f["ns"] = 1000; f["us"] = 1e6; print v * f[u]; exit }' "$work/nets.vcd")
    downsample=1
    if ((tick < 10000 && 10000 % tick == 0)); then downsample=$((10000 / tick)); fi
    tolerance=$((tick * downsample + tick))
    tick=$((tick * downsample))

    while read -r command name rest; do
        declare -A key=()
        positional=()
        for word in $rest; do
            if [[ $word == *=* ]]; then key[${word%%=*}]=${word#*=}; else positional+=("$word"); fi
        done
        awk -v name="$name" -f "$here/logged.awk" "$work/run.log" >"$work/logged"
        case ${command,,} in
        .i2cmaster)
            decode "$work/decoded" "-v kind=i2c" -P "i2c:sda=${positional[0]}:scl=${positional[1]}" -A i2c=addr-data
            compare "I2C $name" "$work/decoded" "$work/logged"
            ;;
        .spimaster)
            mode=${key[MODE]:-0} bits=${key[BITS]:-8} order=msb-first polarity=active-low
            [[ ${key[ORDER]:-MSB} == [Ll][Ss][Bb] ]] && order=lsb-first
            [[ ${key[CS]:-LOW} == [Hh][Ii][Gg][Hh] ]] && polarity=active-high
            spi="spi:cs=${positional[0]}:clk=${positional[1]}:mosi=${positional[2]}:miso=${positional[3]}"
            spi+=":cpol=$((mode >> 1)):cpha=$((mode & 1)):wordsize=$bits:bitorder=$order:cs_polarity=$polarity"
            decode "$work/mosi" "-v kind=spi -v bits=$bits" -P "$spi" -A spi=mosi-transfer
            decode "$work/miso" "-v kind=spi -v bits=$bits" -P "$spi" -A spi=miso-transfer
            paste -d' ' "$work/mosi" "$work/miso" | awk '{ t = $1; sub(/^[0-9]+ /, ""); i = index($0, "] ")
                print t, "mosi", substr($0, 1, i), "miso", substr($0, i + 2 + length(t) + 1) }' >"$work/decoded"
            compare "SPI $name" "$work/decoded" "$work/logged"
            ;;
        .uartport)
            bits=${key[BITS]:-8} baud=${key[BAUD]:-9600} stop=${key[STOP]:-1}
            case ${key[PARITY]:-N} in [Ee]) parity=even ;; [Oo]) parity=odd ;; *) parity=none ;; esac
            frame=$((1 + bits + stop))
            [[ $parity != none ]] && frame=$((frame + 1))
            for side in tx rx; do
                net=${key[${side^^}]:-}
                [[ -z $net ]] && continue
                decode "$work/decoded" "-v kind=uart -v prefix=$side -v frame=$frame -v bit=$(awk -v b="$baud" 'BEGIN { print 1e12 / b }')" \
                    -P "uart:rx=$net:baudrate=$baud:data_bits=$bits:parity=$parity:stop_bits=$stop" \
                    -A uart=rx-start:rx-data:rx-parity-err:rx-warnings
                awk -v name="$name" -v prefix="$side" -f "$here/logged.awk" "$work/run.log" >"$work/logged"
                compare "UART $name $side on $net" "$work/decoded" "$work/logged"
            done
            ;;
        esac
        unset key
    done < <(grep -iE '^\.(i2cmaster|spimaster|uartport)[[:space:]]' "$bench")
done
exit $status
