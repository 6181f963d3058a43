#!/usr/bin/env bash
# The two set-up commands share one build: after `test`, `run` does not
# configure again and builds the program alone, and after `run`, `test` does
# not configure again either. cmake, ctest, the formatter, apt-get and the X
# server are stand-ins that note what they are asked; the program is one too.
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
export VEXA_STUB_LOG=$work/calls VEXA_BUILD_DIR=$work/build PATH=$work/bin:$PATH

stub() {
    printf '#!/usr/bin/env bash\necho "%s $*" >>"$VEXA_STUB_LOG"\n%s\n' "$1" "${2:-}" >"$work/bin/$1"
    chmod +x "$work/bin/$1"
}
# Configuring writes a cache of the settings it was given, as cmake does;
# building leaves a program that ends at once.
stub cmake '
if [[ $1 == -S ]]; then
    build=$4
    mkdir -p "$build"
    : >"$build/build.ninja"
    { echo "CMAKE_GENERATOR:INTERNAL=Ninja"
      for a in "$@"; do [[ $a == -D* ]] && a=${a#-D} && echo "${a%%=*}:STRING=${a#*=}"; done; } >"$build/CMakeCache.txt"
elif [[ $1 == --build ]]; then
    mkdir -p "$2/bin"
    printf "#!/bin/sh\nexit 0\n" >"$2/bin/tavolin-vexa"
    chmod +x "$2/bin/tavolin-vexa"
fi'
stub ctest
stub apt-get
printf '#!/bin/sh\nexit 0\n' >"$work/bin/clang-format"
chmod +x "$work/bin/clang-format"
stub Xvfb 'echo 99 >&3; exec sleep 600'

fail() {
    echo "FAIL: $*" >&2
    echo "calls:" >&2
    cat "$VEXA_STUB_LOG" >&2
    exit 1
}
configures() { grep -c '^cmake -S' "$VEXA_STUB_LOG" || true; }

for order in "test run" "run test"; do
    rm -rf "$VEXA_BUILD_DIR"
    : >"$VEXA_STUB_LOG"
    for command in $order; do
        bash "$root/scripts/vexa.sh" "$command" >/dev/null
    done
    [[ $(configures) -eq 1 ]] || fail "$order: configured $(configures) times, not once"
    grep -q '^cmake --build .* --target tavolin-vexa' "$VEXA_STUB_LOG" \
        || fail "$order: run built more than the program"
    [[ $(grep -c '^ctest' "$VEXA_STUB_LOG") -eq 1 ]] || fail "$order: the tests did not run once"
done
echo "PASS"
