#!/usr/bin/env bash
# Builds the Debian package, checks what it holds, and runs the programs from an unpacked copy of it:
# the installed tool must find the installed simulator and checksum library by itself.
#   check_package.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/pelmar-package.XXXXXX")
# Only the tool this script started: "kill 0" would end the whole process group (ctest with it).
trap '[ -z "${tool:-}" ] || kill "$tool" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/pelmar_*_amd64.deb)
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' > "$work/contents"

expected=(
  /usr/bin/pelmar /usr/bin/pelmar-sim /usr/bin/pelmar-checksum /usr/bin/pelmar-cli
  /usr/lib/pelmar/libMorvikChecksum.so
  /usr/share/applications/com.morvik.Pelmar.desktop
  /usr/share/metainfo/com.morvik.Pelmar.metainfo.xml
  /usr/share/icons/hicolor/scalable/apps/com.morvik.Pelmar.svg
  /usr/share/doc/pelmar/LICENSE /usr/share/doc/pelmar/copyright /usr/share/doc/pelmar/changelog.gz
  /usr/share/doc/pelmar/manual_en.pdf /usr/share/doc/pelmar/manual_de.pdf
)
programs=(pelmar pelmar-cli pelmar-sim pelmar-checksum)
for program in "${programs[@]}"; do
  expected+=("/usr/share/man/man1/$program.1.gz")
done
for size in 16 32 48 64 128 256; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/com.morvik.Pelmar.png")
done
for path in "${expected[@]}"; do
  grep -qx "$path" "$work/contents" || fail "package lacks $path"
done
echo "package holds all ${#expected[@]} expected files"

depends=$(dpkg-deb -f "$deb" Depends)
for dependency in libqt5widgets5 libqt5serialport5 libqcustomplot2.1; do
  [[ $depends == *"$dependency"* ]] || fail "Depends lacks $dependency: $depends"
done

version=$(dpkg-deb -f "$deb" Version)
[[ $(dpkg-deb -f "$deb" Recommends) == *pdf-viewer* ]] || fail "Recommends names no PDF viewer"

# One version everywhere: package, AppStream release, changelog, every program's --version.
metainfo="$source/resources/com.morvik.Pelmar.metainfo.xml"
grep -q "<release version=\"$version\"" "$metainfo" || fail "AppStream has no release $version"
for program in "${programs[@]}"; do
  grep -q "<binary>$program</binary>" "$metainfo" || fail "AppStream does not provide $program"
done
head -1 "$source/resources/debian/changelog" | grep -q "^pelmar ($version) " || fail "changelog does not start with $version"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$source/resources/debian/copyright" \
  || fail "copyright file is not machine-readable"

# No errors and no warnings, apart from the ones the README justifies (listed in tests/package/lintian-allowed).
lintian_tags=$({ grep -v '^#' "$source/tests/package/lintian-allowed" || true; } | paste -sd, -)
lintian --fail-on error,warning ${lintian_tags:+--suppress-tags "$lintian_tags"} "$deb" > "$work/lintian.log" 2>&1 \
  || { cat "$work/lintian.log"; fail "lintian"; }
cat "$work/lintian.log"
echo "lintian: no errors, no warnings beyond the justified ones"

desktop-file-validate "$source/resources/com.morvik.Pelmar.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$source/resources/com.morvik.Pelmar.metainfo.xml" || fail "metainfo"

root="$work/root"
dpkg-deb -x "$deb" "$root"

# Every manual page renders without a complaint, names its program and version, and lists --help and --version.
for program in "${programs[@]}"; do
  page="$root/usr/share/man/man1/$program.1.gz"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 > "$work/$program.txt") \
    || fail "man cannot render $program.1"
  [ -z "$warnings" ] || fail "$program.1: $warnings"
  grep -q "^NAME" "$work/$program.txt" && zcat "$page" | grep -q "^$program \\\\- " || fail "$program.1 has no NAME line"
  grep -q -- "--help" "$work/$program.txt" || fail "$program.1 does not mention --help"
  zcat "$page" | grep -q "^\.TH .*\"Pelmar+ $version\"" || { zcat "$page" | head -5; fail "$program.1 lacks version $version"; }
  "$root/usr/bin/$program" --version | head -1 | grep -qx "$program (Pelmar+) $version" || fail "$program --version"
done
echo "manual pages of ${programs[*]} render and carry version $version"

for manual in manual_en.pdf manual_de.pdf; do
  pdfinfo "$root/usr/share/doc/pelmar/$manual" > /dev/null || fail "installed $manual is no readable PDF"
done

printf '2\nline 1\n0\n' > "$work/rig.sav"
"$root/usr/bin/pelmar-checksum" stamp "$work/rig.sav" || fail "installed pelmar-checksum cannot stamp"
"$root/usr/bin/pelmar-checksum" check "$work/rig.sav" || fail "installed pelmar-checksum cannot check"

mkdir -p "$work/state" "$work/tmp"
XDG_STATE_HOME="$work/state" TMPDIR="$work/tmp" QT_QPA_PLATFORM=offscreen PELMAR_PORTS= \
  "$root/usr/bin/pelmar" --simulate > "$work/tool.log" 2>&1 &
tool=$!
for _ in $(seq 1 150); do
  grep -q "target found on" "$work/state/pelmar/pelmar.log" 2>/dev/null && break
  sleep 0.2
done
kill "$tool" 2>/dev/null || true
wait "$tool" 2>/dev/null || true
grep -q "target found on" "$work/state/pelmar/pelmar.log" 2>/dev/null \
  || { cat "$work/tool.log"; fail "installed pelmar --simulate found no target"; }
echo "installed pelmar --simulate found the installed simulator"

TMPDIR="$work/tmp" PELMAR_PORTS= "$root/usr/bin/pelmar-cli" --simulate --timeout 30 detect \
  > "$work/detect.out" 2> "$work/detect.err" || { cat "$work/detect.err"; fail "installed pelmar-cli --simulate detect"; }
grep -qx "id: 4711" "$work/detect.out" || { cat "$work/detect.out"; fail "installed pelmar-cli printed no device id"; }
echo "installed pelmar-cli --simulate found the installed simulator"
