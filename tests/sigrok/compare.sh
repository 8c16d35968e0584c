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
# .uartport lines as the bench reads them (bus_lines.awk). Every bench must
# declare at least one, every master must carry at least one transaction
# each way it is wired, and a line this cannot compare in full (an unknown
# key, a number it cannot read, a net not in the VCD) fails the bench with
# its reason rather than being compared in part. The last line counts what
# was compared:
#   sigrok: B benches, M bus masters, C comparisons, L transactions agree
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
velmo=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
benches=0 masters=0 comparisons=0 transactions=0

if (($# == 0)); then
    echo "sigrok: no benches to compare"
    exit 1
fi

# refuse REASON: the bench cannot be compared in full.
refuse() {
    echo "$bench: $*"
    status=1
    bench_ok=0
}

# decode OUT VARS WHAT SIGROK-ARGS...: sigrok-cli's annotations, as the
# master's log lines.
decode() {
    local out=$1 vars=$2 what=$3
    shift 3
    if ! sigrok-cli -I "vcd:downsample=$downsample" -i "$work/nets.vcd" --protocol-decoder-samplenum "$@" \
        >"$work/annotations" 2>"$work/sigrok.err"; then
        refuse "$what: sigrok-cli failed: $(tail -n 3 "$work/sigrok.err")"
        return 1
    fi
    # shellcheck disable=SC2086
    awk -v tick="$tick" $vars -f "$here/decoded.awk" "$work/annotations" >"$out"
}

# compare WHAT DECODED LOGGED
compare() {
    comparisons=$((comparisons + 1))
    if [[ ! -s $3 ]]; then
        refuse "$1: the bench logged no transaction to compare"
    elif [[ ! -s $2 ]]; then
        refuse "$1: sigrok decoded no transaction from the waveform"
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
        bench_ok=0
    else
        echo "$bench: $1: $(wc -l <"$3") lines agree"
        transactions=$((transactions + $(wc -l <"$3")))
    fi
}

# whole TEXT LOW HIGH: TEXT if it is a plain whole number from LOW to HIGH.
whole() {
    [[ $1 =~ ^[0-9]{1,9}$ ]] && ((10#$1 >= $2 && 10#$1 <= $3)) && echo $((10#$1))
}

# rate TEXT: TEXT as a whole number of bauds, read with the suffixes a bench
# may use for one (k, K, MEG, meg, M, G); nothing for anything else.
rate() {
    awk -v t="$1" 'BEGIN {
        if (!match(t, /^[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?/)) exit 1
        v = substr(t, 1, RLENGTH) + 0; s = substr(t, RLENGTH + 1)
        f["k"] = f["K"] = 1e3; f["MEG"] = f["meg"] = f["M"] = 1e6; f["G"] = 1e9; f[""] = 1
        if (!(s in f)) exit 1
        v *= f[s]
        if (v != int(v) || v < 1) exit 1
        printf "%d\n", v }'
}

# channel NET: the name the VCD gives the bench's net NET (names are the
# same in any case), or nothing.
channel() {
    awk -v want="$(tr 'A-Z' 'a-z' <<<"$1")" '$1 == "$var" && tolower($5) == want { print $5; exit }' "$work/nets.vcd"
}

for bench in "$@"; do
    bench_ok=1
    mapfile -t lines < <(awk -f "$here/bus_lines.awk" "$bench")
    if ((${#lines[@]} == 0)); then
        refuse "declares no .i2cmaster, .spimaster or .uartport: nothing to compare"
        continue
    fi
    if ! "$velmo" run "$bench" --vcd "$work/run.vcd" >"$work/run.log" 2>"$work/run.err"; then
        refuse "the bench does not pass: $(cat "$work/run.err" "$work/run.log" | tail -n 3)"
        continue
    fi
    awk -f "$here/vcd_nets.awk" "$work/run.vcd" >"$work/nets.vcd"
    # Samples of 10 ns at most: enough for buses up to a few MHz, and a
    # bench of milliseconds decodes in a moment.
    tick=$(awk '/^\$timescale/ { v = $2; u = $3; if (u == "") { u = v; sub(/^[0-9]+/, "", u); sub(/[a-z]+$/, "", v) }
                f["ps"] = 1; f["ns"] = 1000; f["us"] = 1e6; print v * f[u]; exit }' "$work/nets.vcd")
    if ! [[ $tick =~ ^[0-9]+$ ]] || ((tick == 0)); then
        refuse "the VCD's timescale cannot be read"
        continue
    fi
    downsample=1
    if ((tick < 10000 && 10000 % tick == 0)); then downsample=$((10000 / tick)); fi
    tolerance=$((tick * downsample + tick))
    tick=$((tick * downsample))

    for line in "${lines[@]}"; do
        IFS=$'\t' read -r -a words <<<"$line"
        command=${words[0]}
        if [[ $command == refuse ]]; then
            refuse "${words[1]}"
            continue
        fi
        name=${words[1]:-}
        declare -A key=()
        positional=()
        for word in "${words[@]:2}"; do
            if [[ $word == *=* ]]; then key[${word%%=*}]=${word#*=}; else positional+=("$word"); fi
        done
        masters=$((masters + 1))
        case $command in
        .i2cmaster) wants=2 known="RATE TIMEOUT" ;;
        .spimaster) wants=4 known="MODE BITS RATE ORDER CS" ;;
        .uartport) wants=0 known="TX RX BAUD BITS PARITY STOP" ;;
        esac
        what="${command#.} $name"
        if ((${#positional[@]} != wants)); then
            refuse "$what: $wants nets expected before the keys, found ${#positional[@]}"
            unset key
            continue
        fi
        unknown=""
        for k in "${!key[@]}"; do [[ " $known " == *" $k "* ]] || unknown+=" $k="; done
        if [[ -n $unknown ]]; then
            refuse "$what: cannot compare a master with$unknown"
            unset key
            continue
        fi
        # Every net the decoder reads, by the name the VCD gives it.
        nets=() missing=0
        for net in "${positional[@]}" ${key[TX]:-} ${key[RX]:-}; do
            found=$(channel "$net")
            [[ -n $found ]] || { refuse "$what: the net $net is not among the bench's nets in the VCD"; missing=1; break; }
            nets+=("$found")
        done
        if ((missing)); then
            unset key
            continue
        fi
        case $command in
        .i2cmaster)
            awk -v name="$name" -f "$here/logged.awk" "$work/run.log" >"$work/logged"
            decode "$work/decoded" "-v kind=i2c" "I2C $name" -P "i2c:sda=${nets[0]}:scl=${nets[1]}" -A i2c=addr-data &&
                compare "I2C $name" "$work/decoded" "$work/logged"
            ;;
        .spimaster)
            mode=$(whole "${key[MODE]:-0}" 0 3) bits=$(whole "${key[BITS]:-8}" 1 32)
            if [[ -z $mode || -z $bits ]]; then
                refuse "$what: MODE=${key[MODE]:-} or BITS=${key[BITS]:-} is not a plain whole number in range"
                unset key
                continue
            fi
            order=msb-first polarity=active-low
            [[ ${key[ORDER]:-MSB} == [Ll][Ss][Bb] ]] && order=lsb-first
            [[ ${key[CS]:-LOW} == [Hh][Ii][Gg][Hh] ]] && polarity=active-high
            spi="spi:cs=${nets[0]}:clk=${nets[1]}:mosi=${nets[2]}:miso=${nets[3]}"
            spi+=":cpol=$((mode >> 1)):cpha=$((mode & 1)):wordsize=$bits:bitorder=$order:cs_polarity=$polarity"
            awk -v name="$name" -f "$here/logged.awk" "$work/run.log" >"$work/logged"
            if decode "$work/mosi" "-v kind=spi -v bits=$bits" "SPI $name" -P "$spi" -A spi=mosi-transfer &&
                decode "$work/miso" "-v kind=spi -v bits=$bits" "SPI $name" -P "$spi" -A spi=miso-transfer; then
                paste -d' ' "$work/mosi" "$work/miso" | awk 'NF { t = $1; sub(/^[0-9]+ /, ""); i = index($0, "] ")
                    print t, "mosi", substr($0, 1, i), "miso", substr($0, i + 2 + length(t) + 1) }' >"$work/decoded"
                compare "SPI $name" "$work/decoded" "$work/logged"
            fi
            ;;
        .uartport)
            bits=$(whole "${key[BITS]:-8}" 5 9) stop=$(whole "${key[STOP]:-1}" 1 2) baud=$(rate "${key[BAUD]:-9600}" || true)
            if [[ -z $bits || -z $stop || -z $baud ]]; then
                refuse "$what: BAUD=${key[BAUD]:-}, BITS=${key[BITS]:-} or STOP=${key[STOP]:-} is not a number this can read"
                unset key
                continue
            fi
            case ${key[PARITY]:-N} in [Ee]) parity=even ;; [Oo]) parity=odd ;; *) parity=none ;; esac
            frame=$((1 + bits + stop))
            [[ $parity != none ]] && frame=$((frame + 1))
            k=${#positional[@]}
            for side in tx rx; do
                [[ -z ${key[${side^^}]:-} ]] && continue
                net=${nets[k]}
                k=$((k + 1))
                awk -v name="$name" -v prefix="$side" -f "$here/logged.awk" "$work/run.log" >"$work/logged"
                decode "$work/decoded" "-v kind=uart -v prefix=$side -v frame=$frame -v bit=$(awk -v b="$baud" 'BEGIN { print 1e12 / b }')" \
                    "UART $name $side on $net" \
                    -P "uart:rx=$net:baudrate=$baud:data_bits=$bits:parity=$parity:stop_bits=$stop" \
                    -A uart=rx-start:rx-data:rx-parity-err:rx-warnings &&
                    compare "UART $name $side on $net" "$work/decoded" "$work/logged"
            done
            ;;
        esac
        unset key
    done
    ((bench_ok)) && benches=$((benches + 1))
done
echo "sigrok: $benches benches, $masters bus masters, $comparisons comparisons, $transactions transactions agree"
if ((status != 0)); then
    echo "sigrok: FAILED: $(($# - benches)) of $# benches not compared in full (reasons above)"
fi
exit $status
