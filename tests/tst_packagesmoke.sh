#!/usr/bin/env bash
# tst_packagesmoke.sh PACKAGE_DIR: the program as the Debian package installs
# it. Unpacked with dpkg -x into a scratch root, it starts on the X server of
# $DISPLAY and shows its window, and the browser module the package holds
# loads into it and starts the browser engine.
#
# The program looks for its module beside itself, then in the absolute folder
# compiled into it, which lies outside the scratch root. So the test checks
# that this compiled-in folder is the one where the package puts the module,
# and then loads the packaged module into the unpacked program through a link
# beside it. Waits are generous and bounded only to end a hung run.
set -uo pipefail
[[ $# -eq 1 ]] || { echo "usage: $0 PACKAGE_DIR" >&2; exit 2; }
dir=$1

die() {
    echo "FAIL: $*" >&2
    exit 1
}
[[ -n ${DISPLAY:-} ]] || die "no X server: run the tests through scripts/vexa.sh test, which starts Xvfb"
for tool in dpkg-deb dpkg-architecture strings xdotool; do
    command -v "$tool" >/dev/null || die "$tool is missing (scripts/vexa.sh test installs it)"
done
debs=("$dir"/tavolin-vexa_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || die "not one package in $dir: ${debs[*]}"

root=$(mktemp -d)
pid=
cleanup() {
    [[ -n $pid ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$root"
}
trap cleanup EXIT
dpkg-deb -x "${debs[0]}" "$root" || die "dpkg-deb cannot unpack ${debs[0]}"

# Where dpkg puts the module, and where the program will look for it.
folder=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/tavolin-vexa
module=$root$folder/tavolin-vexa-web.so
program=$root/usr/bin/tavolin-vexa
[[ -f $module ]] || die "the package has no $folder/tavolin-vexa-web.so"
[[ -x $program ]] || die "the package has no /usr/bin/tavolin-vexa"
# The program keeps the folder as a UTF-16 string.
# strings may glue a byte before it into the text: the folder ends a line.
texts=$(strings -a -el "$program")
grep -qE -- "(^|[^/])$folder\$" <<<"$texts" ||
    die "the program does not look in $folder; it holds: $(grep /tavolin-vexa <<<"$texts")"

ln -s "$module" "$(dirname "$program")/tavolin-vexa-web.so"
"$program" &
pid=$!

title='^Tavolin Vexa: Herramientas para idiomas$'
window=
for _ in $(seq 1200); do
    kill -0 "$pid" 2>/dev/null || die "the program ended before its window showed"
    window=$(xdotool search --all --onlyvisible --pid "$pid" --name "$title" 2>/dev/null | head -n1)
    [[ -n $window ]] && break
    sleep 0.25
done
[[ -n $window ]] || die "the main window never showed"
echo "the main window shows (X window $window)"

# The module loads when a web page first shows: Alt+R opens the dictionary's
# page. Its browser starts the engine's helper process as a child of the
# program, which only a module that loaded and started can do.
engine_started() {
    local stat line name fields
    for stat in /proc/[0-9]*/stat; do
        # "pid (name) state ppid ...", read without starting a process per entry.
        read -r line 2>/dev/null <"$stat" || continue
        name=${line#*\(}
        name=${name%\)*}
        read -r -a fields <<<"${line##*\) }"
        [[ ${fields[1]:-} == "$pid" && $name == QtWebEngineProc* ]] && return 0
    done
    return 1
}
started=false
for attempt in $(seq 1200); do
    kill -0 "$pid" 2>/dev/null || die "the program ended after its window showed"
    if engine_started; then
        started=true
        break
    fi
    # A key sent before the window took the focus is lost: send it again now and then.
    if ((attempt % 8 == 1)); then
        xdotool windowfocus "$window" 2>/dev/null
        xdotool key alt+r
    fi
    sleep 0.25
done
$started || die "the browser engine never started on the dictionary's page"
grep -qF "$(realpath "$module")" "/proc/$pid/maps" || die "the program runs a module other than the packaged one"
kill -0 "$pid" 2>/dev/null || die "the program ended after the browser engine started"
echo "PASS"
