#!/usr/bin/env bash
# Installs what is missing on a Debian 12 machine, builds, and then either
# starts the program (run), runs every test (test) or makes the Debian
# package (package).
set -euo pipefail

usage() { echo "uso: $0 run|test|package" >&2; exit 2; }
[[ $# -eq 1 ]] || usage
mode=$1
[[ $mode == run || $mode == test || $mode == package ]] || usage

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VEXA_BUILD_DIR:-$root/build}

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-svg-dev
    libgl-dev libxkbcommon-dev fonts-dejavu-core
    qt6-qpa-plugins
    libhunspell-dev zlib1g-dev
)
if [[ $mode == run || $mode == test ]]; then
    # What the program calls at run time (the browser engine's helper, Qt's
    # Spanish texts, a font, Apertium and its pairs, the Hunspell
    # dictionaries, the thesauri and FreeDict dictionaries): the package's own
    # lists of what it depends on and recommends.
    mapfile -t runtime < <(grep -hE '^[a-z0-9]' "$root/packaging/depends" "$root/packaging/recommends")
    packages+=("${runtime[@]}")
fi
if [[ $mode == test ]]; then
    # A private X server and a typist for it, a D-Bus session with the
    # accessibility bus and a reader of it for the tests of what screen
    # readers get, the shared Apertium server and the DICT server that the
    # tests start on loopback, the formatter, and what makes and checks the
    # Debian package.
    packages+=(xvfb xauth x11-utils xdotool dbus-bin dbus-daemon at-spi2-core python3-pyatspi apertium-apy dictd clang-format
        dpkg-dev file lintian desktop-file-utils appstream)
fi
if [[ $mode == package ]]; then
    # cpack finds the binaries with file, and dpkg-shlibdeps the libraries
    # they need.
    packages+=(dpkg-dev file)
fi

# One look at dpkg's database for all of them: one each takes seconds.
mapfile -t installed < <(dpkg-query -W -f='${Status} ${Package}\n' "${packages[@]}" 2>/dev/null \
    | sed -n 's/^install ok installed //p' || true)
missing=()
for p in "${packages[@]}"; do
    [[ " ${installed[*]} " == *" $p "* ]] || missing+=("$p")
done
if ((${#missing[@]})); then
    sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    echo "Instalando: ${missing[*]}"
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "${missing[@]}"
fi

# One build configuration for every command, so that each reuses what another
# built: warnings are errors (as the tests want) and the tests are part of it.
# The package installs under /usr, and the program looks for its browser
# module in the library folder of the prefix it was built for.
settings=(CMAKE_BUILD_TYPE=RelWithDebInfo CMAKE_INSTALL_PREFIX=/usr BUILD_TESTING=ON VEXA_WERROR=ON)
configured() {
    local cache=$build/CMakeCache.txt setting
    [[ -f $build/build.ninja && -f $cache ]] || return 1
    for setting in CMAKE_GENERATOR=Ninja "${settings[@]}"; do
        grep -qE "^${setting%%=*}:[A-Z]+=${setting#*=}\$" "$cache" || return 1
    done
}
# Ninja configures again by itself when a CMakeLists.txt changed.
if ! configured; then
    cmake -S "$root" -B "$build" -G Ninja "${settings[@]/#/-D}"
fi

if [[ $mode == run ]]; then
    # The program and its browser module, nothing of the tests.
    cmake --build "$build" --parallel "$(nproc)" --target tavolin-vexa
    exec "$build/bin/tavolin-vexa"
fi
cmake --build "$build" --parallel "$(nproc)"

if [[ $mode == package ]]; then
    rm -rf "$build/package"
    cpack --config "$build/CPackConfig.cmake" -B "$build/package"
    debs=("$build/package"/tavolin-vexa_*.deb)
    cp "${debs[@]}" .
    for deb in "${debs[@]}"; do
        echo "Paquete: ./${deb##*/}"
        echo "Para instalarlo: sudo apt install ./${deb##*/}"
    done
    exit 0
fi

# The sources keep the project's formatting.
(cd "$root" && find base core toolkit components app tests bench \( -name '*.cpp' -o -name '*.h' \) -print0 \
    | xargs -0 clang-format --dry-run --Werror)

# Tests that need a real X server get a private Xvfb, on the first free
# display, which it names once it is ready.
xvfb_pid=
xvfb_out=$(mktemp)
cleanup() {
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -f "$xvfb_out"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$xvfb_out" >/dev/null 2>&1 &
xvfb_pid=$!
display=
for _ in $(seq 300); do
    display=$(head -n 1 "$xvfb_out")
    [[ -n $display ]] && break
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
        echo "Xvfb no arrancó: los tests que necesitan un servidor X no pueden correr." >&2
        exit 1
    fi
    sleep 0.1
done
if [[ -z $display ]]; then
    echo "Xvfb no dijo en 30 segundos qué pantalla usa." >&2
    exit 1
fi
export DISPLAY=:$display

ctest --test-dir "$build" --output-on-failure --timeout 600
