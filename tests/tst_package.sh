#!/usr/bin/env bash
# tst_package.sh PACKAGE_DIR VERSION SOURCE_DIR: the Debian package that
# package_build made. Its control fields, the files it installs, and what
# lintian, desktop-file-validate and appstreamcli say of it. Every check
# runs; the test fails if any did.
set -uo pipefail
[[ $# -eq 3 ]] || { echo "usage: $0 PACKAGE_DIR VERSION SOURCE_DIR" >&2; exit 2; }
dir=$1
version=$2
source=$3

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
for tool in dpkg-deb dpkg-architecture readelf lintian desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/vexa.sh test installs it)" >&2; exit 1; }
done

arch=$(dpkg-architecture -qDEB_HOST_ARCH)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
deb=$dir/tavolin-vexa_${version}_${arch}.deb
[[ -f $deb ]] || { echo "FAIL: no $deb; the folder holds: $(ls "$dir")" >&2; exit 1; }

# Control fields.
field() { dpkg-deb --field "$deb" "$1"; }
expect_field() {
    local value
    value=$(field "$1")
    [[ $value == "$2" ]] || fail "$1 is '$value', not '$2'"
}
expect_field Package tavolin-vexa
expect_field Version "$version"
expect_field Architecture "$arch"

# The package names of a relation field, without versions or alternatives.
relation_names() { field "$1" | tr ',|' '\n' | sed -E 's/\(.*\)//; s/^[[:space:]]+//; s/[[:space:]]+$//' | grep -v '^$'; }
listed_names() { grep -E '^[a-z0-9]' "$source/packaging/$1"; }
depends=$(relation_names Depends)
recommends=$(relation_names Recommends)
expect_names() {
    local relation=$1 names=$2 name
    shift 2
    for name in "$@"; do
        grep -qx -- "$name" <<<"$names" || fail "$relation lacks $name"
    done
}
echo "Depends: $(field Depends)"
echo "Recommends: $(field Recommends)"
# Run-time parts that no library link shows.
expect_names Depends "$depends" libqt6webenginecore6-bin qt6-translations-l10n fonts-noto-mono apertium \
    apertium-eng-spa apertium-spa-cat apertium-es-gl apertium-es-pt apertium-spa-ita apertium-fr-es
# Libraries found in the binaries: the program's and the browser module's.
expect_names Depends "$depends" libqt6widgets6 libqt6svg6 libhunspell-1.7-0 libqt6webenginewidgets6 \
    libqt6quick6
# Everything the package's lists hold gets there.
mapfile -t listed < <(listed_names depends)
expect_names Depends "$depends" "${listed[@]}"
mapfile -t listed < <(listed_names recommends)
expect_names Recommends "$recommends" hunspell-es apertium-eng-cat mythes-es dict-freedict-spa-eng "${listed[@]}"
for name in $recommends; do
    grep -qx -- "$name" <<<"$depends" && fail "$name is both a dependency and a recommendation"
done

# Files: exactly these, nothing of the tests or the static libraries.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb cannot unpack the package"
expected="./usr/bin/tavolin-vexa
./usr/lib/$multiarch/tavolin-vexa/tavolin-vexa-web.so
./usr/share/applications/tavolin-vexa.desktop
./usr/share/doc/tavolin-vexa/changelog.gz
./usr/share/doc/tavolin-vexa/copyright
./usr/share/icons/hicolor/scalable/apps/tavolin-vexa.svg
./usr/share/man/man1/tavolin-vexa.1.gz
./usr/share/metainfo/org.example.TavolinVexa.metainfo.xml"
actual=$(cd "$root" && find . ! -type d | LC_ALL=C sort)
[[ $actual == "$expected" ]] || fail "the package's files differ from the expected ones:
$(diff <(echo "$expected") <(echo "$actual"))"

for binary in usr/bin/tavolin-vexa "usr/lib/$multiarch/tavolin-vexa/tavolin-vexa-web.so"; do
    [[ -f $root/$binary ]] || continue
    sections=$(readelf -SW "$root/$binary")
    grep -qE '\.(symtab|debug_info)\b' <<<"$sections" && fail "$binary is not stripped"
done
[[ -x $root/usr/bin/tavolin-vexa ]] || fail "usr/bin/tavolin-vexa is not executable"

# The menu entry starts the packaged program and shows the packaged icon.
desktop=$root/usr/share/applications/tavolin-vexa.desktop
exec_line=$(grep -m1 '^Exec=' "$desktop")
program=${exec_line#Exec=}
program=${program%% *}
[[ -x $root/usr/bin/$program ]] || fail "the desktop entry's $exec_line is not the packaged program"
icon_line=$(grep -m1 '^Icon=' "$desktop")
[[ -f $root/usr/share/icons/hicolor/scalable/apps/${icon_line#Icon=}.svg ]] ||
    fail "the desktop entry's $icon_line is not the packaged icon"

# The copyright file names the licence of every kind of bundled picture.
copyright=$root/usr/share/doc/tavolin-vexa/copyright
[[ $(head -n1 "$copyright") == 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ]] ||
    fail "the copyright file is not in the machine-readable format"
for licence in GPL-3.0-or-later public-domain Expat Bitstream-Vera; do
    grep -q "^License: $licence\$" "$copyright" || fail "the copyright file has no text for $licence"
done
for files in 'resources/flags/\*\.png' 'resources/flags/galicia\.png' 'resources/icons/' 'resources/logo/tavolin-vexa\.svg' \
    'resources/logo/tavolin-vexa-wordmark\.svg'; do
    grep -q "^Files: $files" "$copyright" || fail "the copyright file has no paragraph for $files"
done

# What Debian's and freedesktop.org's checkers say.
echo "lintian:"
lintian --fail-on error,warning --display-info --pedantic "$deb" || fail "lintian reports errors or warnings"
output=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate fails"
[[ -z $output ]] || fail "desktop-file-validate: $output"
metainfo=$root/usr/share/metainfo/org.example.TavolinVexa.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate fails"
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree fails"

((failures == 0)) || { echo "$failures check(s) failed" >&2; exit 1; }
echo "PASS"
