#!/usr/bin/env bash
# Proves RODUVU.DLL and velmo.exe on Windows: builds both with the i686
# cross compiler, checks that the DLL exports exactly the two entry points
# and that both import only Windows' own DLLs, then plays the same
# simulator scenarios against the DLL under wine and against the Linux
# build of the same model, and runs every bench CI runs (the examples' and
# the tutorial's) with velmo.exe under wine and with the Linux velmo; the
# two sides must print the same lines to stdout and stderr, end with the
# same exit status and write the same files, byte for byte. The scenarios play
# twice on Windows: from a host built by MinGW-w64, and from one built for
# the Microsoft C++ ABI (clang --target=i686-pc-windows-msvc, lld-link, no
# C runtime), which is how the simulator itself is compiled: its virtual
# calls into the MinGW-built model must land in the same slots with the
# same arguments.
#
#   bash tests/windows/check.sh
# Needs: i686-w64-mingw32-g++, clang, lld (lld-link), llvm (llvm-dlltool)
# and wine with 32-bit support (Debian packages g++-mingw-w64-i686, clang,
# lld, llvm, and wine, wine32 with the i386 architecture); installs them
# with apt-get when they are missing and this runs as root.
# JOBS sets the build parallelism (default: the number of cores).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
out="$root/build-win"
check="$out/check"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

fail() { echo "windows check: FAILED: $*" >&2; exit 1; }

ensure_tools() {
    local missing=()
    command -v i686-w64-mingw32-g++ >/dev/null || missing+=(g++-mingw-w64-i686 binutils-mingw-w64-i686)
    command -v wine >/dev/null && dpkg -s wine32:i386 >/dev/null 2>&1 || missing+=(wine wine32:i386)
    command -v clang++ >/dev/null || missing+=(clang)
    command -v lld-link >/dev/null || missing+=(lld)
    command -v llvm-dlltool >/dev/null || missing+=(llvm)
    [ ${#missing[@]} -eq 0 ] && return
    [ "$(id -u)" = 0 ] || fail "missing ${missing[*]} (install them, or run as root)"
    echo "windows check: installing ${missing[*]}"
    dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

ensure_tools
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

echo "windows check: building RODUVU.DLL and velmo.exe"
cmake -S "$root" -B "$out" "${generator[@]}" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out" --target velmo_model velmo -j "$jobs" >/dev/null
dll="$out/model/RODUVU.DLL"
exe="$out/tools/velmo.exe"

echo "windows check: building the Linux model and velmo"
linux="$out/linux-model"
cmake -S "$root" -B "$linux" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DVELMO_BUILD_TESTS=OFF -DVELMO_BUILD_TOOLS=ON -DVELMO_BUILD_BENCH=OFF >/dev/null
cmake --build "$linux" --target velmo_model velmo -j "$jobs" >/dev/null
so="$linux/model/libroduvu.so"
linux_velmo="$linux/tools/velmo"

echo "windows check: checking the DLL's exports and imports"
headers="$(i686-w64-mingw32-objdump -p "$dll")"
grep -q 'file format pei-i386' <<<"$headers" || fail "RODUVU.DLL is not a 32-bit PE"
exports="$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" | sed -n 's/^\s*\[ *[0-9]*\] //p' | sort)"
[ "$exports" = "$(printf 'createmixedmodel\ndeletemixedmodel')" ] ||
    fail "exports are not exactly createmixedmodel and deletemixedmodel: $(echo $exports)"
for binary in "$dll" "$exe"; do
    imports="$(i686-w64-mingw32-objdump -p "$binary" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)"
    for name in $imports; do
        case "$name" in
            kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | ntdll.dll) ;;
            *) fail "$(basename "$binary") imports $name, which is not a Windows system DLL" ;;
        esac
    done
done
i686-w64-mingw32-objdump -f "$exe" | grep -q 'file format pei-i386' || fail "velmo.exe is not a 32-bit program"

echo "windows check: building the test hosts"
mkdir -p "$check/run"
flags=(-std=c++20 -O1 -Wall -Wextra -I"$root")
g++ "${flags[@]}" "$root/tests/windows/sim_host.cpp" -o "$check/sim_host" -ldl
i686-w64-mingw32-g++ "${flags[@]}" -static -static-libgcc -static-libstdc++ \
    "$root/tests/windows/sim_host.cpp" -o "$check/sim_host.exe"

# The Microsoft-ABI host: no Windows SDK and no C runtime, so kernel32's
# import library is made from the list of what the host calls, and the two
# headers it includes come from tests/windows/freestanding. The whole stack
# is committed up front, since the host's frames are not probed.
msvc="$check/msvc"
mkdir -p "$msvc"
llvm-dlltool -m i386 -k -d "$root/tests/windows/kernel32.def" -l "$msvc/kernel32.lib"
clang++ --target=i686-pc-windows-msvc "${flags[@]}" -ffreestanding -fno-exceptions -fno-rtti \
    -fno-threadsafe-statics -mno-stack-arg-probe -nostdinc++ -isystem "$root/tests/windows/freestanding" \
    -DVELMO_NO_CRT -c "$root/tests/windows/sim_host.cpp" -o "$msvc/sim_host.obj"
lld-link /nologo /entry:hostStart /subsystem:console /nodefaultlib /stack:8388608,8388608 \
    /out:"$check/sim_host_msvc.exe" "$msvc/sim_host.obj" "$msvc/kernel32.lib"

# Both hosts run from a directory of their own, so that an HDLFILE beside
# the library is found beside it and not in the current directory.
cd "$check/run"
echo "windows check: running the Linux host"
"$check/sim_host" "$so" >"$check/linux.txt"

echo "windows check: running the Windows host under wine"
export WINEPREFIX="$check/wineprefix" WINEDEBUG=-all WINEARCH=win32 WINEDLLOVERRIDES="mscoree,mshtml="
wine "$check/sim_host.exe" "$dll" >"$check/windows.txt" 2>"$check/wine-stderr.txt" ||
    { cat "$check/wine-stderr.txt" >&2; fail "the Windows host did not run"; }

echo "windows check: running the Microsoft-ABI host under wine"
wine "$check/sim_host_msvc.exe" "$dll" >"$check/windows-msvc.txt" 2>"$check/wine-msvc-stderr.txt" ||
    { cat "$check/wine-msvc-stderr.txt" >&2; fail "the Microsoft-ABI host did not run"; }

lines="$(wc -l <"$check/linux.txt")"
[ "$lines" -gt 0 ] || fail "the Linux host printed nothing"
if ! diff -u "$check/linux.txt" "$check/windows.txt" >"$check/difference.txt"; then
    cat "$check/difference.txt" >&2
    fail "the Windows run differs from the Linux run"
fi
if ! diff -u "$check/linux.txt" "$check/windows-msvc.txt" >"$check/difference-msvc.txt"; then
    cat "$check/difference-msvc.txt" >&2
    fail "the Microsoft-ABI host's run differs from the Linux run"
fi
echo "windows check: passed, $lines lines alike on Windows (MinGW and Microsoft ABI hosts) and Linux"


# Every bench CI runs (the examples' and the tutorial's), each side in a
# copy of its own of the two folders, run from the copy's top so that both
# sides name the files alike. Each velmo finds its own library: velmo.exe
# the DLL in build-win/model, the Linux velmo libroduvu.so in
# linux-model/model. Compared per bench: stdout, stderr (line endings
# aside), the exit status and every file the run leaves in the copy or
# writes beside its log (the VCD among them); each must exist on both sides.
echo "windows check: running every bench on Linux and under wine"
benches="$check/benches"
rm -rf "$benches"
folders=(examples docs/tutorial)
for side in linux windows; do
    mkdir -p "$benches/$side/out"
    for folder in "${folders[@]}"; do
        mkdir -p "$benches/$side/tree/$(dirname "$folder")"
        cp -r "$root/$folder" "$benches/$side/tree/$folder"
    done
done
count=0 expected=0
for folder in "${folders[@]}"; do
    for bench in "$root/$folder"/*.cir; do
        bench="$folder/$(basename "$bench")"
        name="${bench//\//_}"
        name="${name%.cir}"
        for side in linux windows; do
            out="$benches/$side/out/$name"
            status=0
            if [ "$side" = linux ]; then
                (cd "$benches/linux/tree" && "$linux_velmo" run "$bench" --vcd "$out.vcd" >"$out.stdout" 2>"$out.stderr") ||
                    status=$?
            else
                (cd "$benches/windows/tree" && wine "$exe" run "$bench" --vcd "$out.vcd" >"$out.stdout" 2>"$out.stderr") ||
                    status=$?
                # Messages reach stderr through the C runtime's text mode,
                # which ends lines in CR LF; stdout is compared byte for byte.
                sed -i 's/\r$//' "$out.stderr"
            fi
            echo "$status" >"$out.status"
        done
        linux_out="$benches/linux/out/$name"
        [ -s "$linux_out.stdout" ] || fail "the Linux velmo printed nothing for $bench"
        # A bench with .step writes a VCD per point, NAME.step1.vcd, ...
        waves=()
        if [ -e "$linux_out.vcd" ]; then
            waves=("$name")
        else
            for vcd in "$linux_out".step*.vcd; do
                if [ -e "$vcd" ]; then waves+=("$(basename "$vcd" .vcd)"); fi
            done
        fi
        [ ${#waves[@]} -gt 0 ] || fail "the Linux velmo wrote no VCD for $bench"
        for wave in "${waves[@]}"; do
            [ -s "$benches/linux/out/$wave.vcd" ] || fail "the Linux velmo wrote no VCD $wave.vcd for $bench"
            [ -e "$benches/windows/out/$wave.vcd" ] || fail "velmo.exe wrote no VCD $wave.vcd for $bench"
            [ -s "$benches/linux/out/$wave.gtkw" ] || fail "the Linux velmo wrote no GTKWave save file $wave.gtkw for $bench"
        done
        count=$((count + 1))
        expected=$((expected + 3 + 2 * ${#waves[@]}))
    done
done
# diff -r compares every file on both sides and reports one that is only on
# one side; a bench's run must also leave its copy of the folders as found
# or change it alike on both sides.
if ! diff -r "$benches/linux" "$benches/windows" >"$check/bench-difference.txt"; then
    head -n 200 "$check/bench-difference.txt" >&2
    fail "velmo.exe's bench runs differ from the Linux ones (stdout, stderr, exit status or files)"
fi
files=$(find "$benches/linux/out" -type f | wc -l)
# stdout, stderr, exit status, and each VCD with its GTKWave save file.
[ "$files" -eq "$expected" ] || fail "$files result files for $count benches, not the $expected they write"
tutorial=$(find "$benches/linux/out" -name 'docs_tutorial_*.stdout' | wc -l)
[ "$tutorial" -gt 0 ] || fail "no tutorial bench was run"
failing=$(grep -lvx 0 "$benches/linux/out"/*.status || true)
echo "windows check: passed, $count benches alike on Windows and Linux (stdout, stderr, exit status, VCD;" \
    "$(echo $failing | wc -w) of them ending non-zero alike)"

# Every velmo run SCRIPT invocation of the tools tests, with velmo.exe: a
# script runs as a bench of one part made by RODUVU.DLL, and prints what
# the tests hold for Linux, byte for byte (stderr's line endings aside).
echo "windows check: running the plain scripts under wine"
scripts="$check/scripts"
rm -rf "$scripts"
mkdir -p "$scripts"
cp "$root"/tests/tools/run_scripts/*.velmo "$root"/examples/*.velmo "$scripts"/
golden="$root/tests/tools/run_scripts/golden"
runs=0
while IFS= read -r line; do
    case "$line" in '' | '#'*) continue ;; esac
    name="${line%% *}"
    IFS=' ' read -r -a args <<<"${line#* }"
    status=0
    (cd "$scripts" && wine "$exe" run "${args[@]}" >"$name.stdout" 2>"$name.stderr" </dev/null) || status=$?
    sed -i 's/\r$//' "$scripts/$name.stderr"
    cmp -s "$scripts/$name.stdout" "$golden/$name.out" && cmp -s "$scripts/$name.stderr" "$golden/$name.err" &&
        [ "$status" = "$(cat "$golden/$name.status")" ] ||
        fail "velmo.exe run ${args[*]} (case $name) differs from tests/tools/run_scripts/golden (exit $status)"
    runs=$((runs + 1))
done <"$root/tests/tools/run_scripts/cases.txt"
echo "windows check: passed, $runs plain script runs alike"

# Hostile input under wine: folder links that lead back up are walked
# once, not 2^depth times, and running out of memory inside a part's
# drive (thousands of parts queueing drives) ends velmo.exe with its
# message, as on Linux, instead of aborting in the DLL.
echo "windows check: folder links and running out of memory under wine"
hostile="$check/hostile"
rm -rf "$hostile"
mkdir -p "$hostile/a"
printf 'PIN D, Q\nQ = NOT D AFTER 1n\n' >"$hostile/flip.velmo"
printf '.tran 10n\nXU1 flip.velmo D=d Q=q\n.level d 0\n.check at 5n q=1\n' >"$hostile/good.cir"
ln -s .. "$hostile/a/u"
ln -s .. "$hostile/a/v"
(cd "$hostile" && timeout 120 wine "$exe" test . 2>&1 | sed 's/  (.*s)$//') >"$hostile/walk.txt" || true
[ "$(cat "$hostile/walk.txt")" = "$(printf 'PASS  ./good.cir\n1 passed, 0 failed')" ] ||
    { cat "$hostile/walk.txt" >&2; fail "velmo.exe test does not read each folder once"; }
printf 'PIN P\nINT I\nON BOOT\n FOR I = 1 TO 65000\n  P = I MOD 2 AFTER I * 1n\n NEXT\nENDON\n' >"$hostile/drives.velmo"
{ echo '.tran 1u'; for i in $(seq 3000); do echo "XU$i drives.velmo P=p$i"; done; } >"$hostile/memory.cir"
# Under memory pressure wine's own server connection may drop ("wine
# client error"), which says nothing of velmo.exe: such a run is tried once
# more.
for attempt in 1 2; do
    status=0
    (cd "$hostile" && wine "$exe" run memory.cir >"$hostile/memory.txt" 2>"$hostile/memory-stderr.txt") || status=$?
    grep -q '^wine client error' "$hostile/memory-stderr.txt" || break
    echo "windows check: wine's server connection dropped (attempt $attempt)"
done
[ "$status" = 1 ] && tr -d '\r' <"$hostile/memory-stderr.txt" | grep -qx 'velmo: out of memory' ||
    { tail -3 "$hostile/memory-stderr.txt" >&2; fail "velmo.exe out of memory in a part's drive: exit $status"; }
echo "windows check: passed, folder links read once and out of memory reported"
