#!/usr/bin/env bash
# Usage: tst_package.sh BUILD_DIR SOURCE_DIR
# Packs the built tree as a .deb, checks its control fields and contents and
# its copyright file (check_copyright.py), unpacks it into a scratch root and
# starts the unpacked program on a virtual screen until its main window is mapped.
set -euo pipefail

build_dir=$1
source_dir=$2
title="VELMOR 2.1.0"
window_wait_seconds=60

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate xvfb-run xauth xwininfo ffmpeg python3; do
    command -v "$tool" >/dev/null || fail "$tool not found (tools/install-deps.sh installs it)"
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tst_package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

echo "--- cpack"
if ! cpack -G DEB -B "$scratch/out" --config "$build_dir/CPackConfig.cmake" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log" >&2
    fail "cpack could not build the package"
fi
shopt -s nullglob
debs=("$scratch"/out/*.deb)
shopt -u nullglob
[ ${#debs[@]} -eq 1 ] || fail "expected one .deb, found ${#debs[@]}"
deb=${debs[0]}
[ "$(basename "$deb")" = "velmor_2.1.0_$(dpkg --print-architecture).deb" ] \
    || fail "unexpected package file name $(basename "$deb")"

echo "--- control fields"
dpkg-deb -f "$deb"
for expected in Package=velmor Version=2.1.0 Section=video; do
    field=${expected%%=*}
    value=$(dpkg-deb -f "$deb" "$field")
    [ "$value" = "${expected#*=}" ] || fail "$field is '$value', expected '${expected#*=}'"
done
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "Maintainer is empty"

# Package names only: alternatives split apart, version constraints dropped.
depends=$(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | sed -e 's/(.*)//' -e 's/[[:space:]]//g')
for package in ffmpeg libqt5widgets5 libqt5gui5 libqt5core5a; do
    grep -qx "$package" <<<"$depends" || fail "Depends does not name $package"
done

echo "--- contents"
root=$scratch/root
dpkg-deb -x "$deb" "$root"
expected_files="./usr/bin/velmor
./usr/bin/velmor-cli
./usr/share/applications/velmor.desktop
./usr/share/doc/velmor/copyright
./usr/share/icons/hicolor/256x256/apps/velmor.png"
actual_files=$(cd "$root" && find . ! -type d | LC_ALL=C sort)
if [ "$actual_files" != "$expected_files" ]; then
    diff <(echo "$expected_files") <(echo "$actual_files") >&2 || true
    fail "the package holds other files than expected"
fi
[ -x "$root/usr/bin/velmor" ] || fail "usr/bin/velmor is not executable"
# The command line runs with no display and without Qt Widgets.
if ldd "$root/usr/bin/velmor-cli" | grep -q libQt5Widgets; then
    fail "usr/bin/velmor-cli links Qt Widgets"
fi
env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/velmor-cli" --version | grep -qx "velmor-cli 2.1.0" \
    || fail "the installed velmor-cli does not run without a display"
cmp "$source_dir/app/velmor.desktop" "$root/usr/share/applications/velmor.desktop" \
    || fail "the installed desktop entry differs from app/velmor.desktop"
cmp "$source_dir/resources/icon/velmor-256.png" "$root/usr/share/icons/hicolor/256x256/apps/velmor.png" \
    || fail "the installed icon differs from resources/icon/velmor-256.png"
desktop-file-validate "$root/usr/share/applications/velmor.desktop" \
    || fail "the installed desktop entry does not validate"

echo "--- copyright"
python3 "$source_dir/tests/package/check_copyright.py" "$root/usr/share/doc/velmor/copyright" \
    "$source_dir/resources/fonts/LICENSE.md" || fail "the package's copyright file is not sound"

# Runs inside xvfb-run (handed over as text: its /bin/sh drops exported
# functions): starts the program and polls the root window's children
# until one with the exact title is mapped, or the time is up.
find_main_window() {
    local program=$1 title=$2 seconds=$3 log=$4 runtime_dir=$5
    QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$runtime_dir DBUS_SESSION_BUS_ADDRESS=unix:path=$runtime_dir/no-bus \
        "$program" >"$log" 2>&1 &
    local pid=$!
    # Expanded now: pid is out of scope by the time the shell exits.
    trap "kill $pid 2>/dev/null; wait $pid 2>/dev/null" EXIT
    local deadline=$((SECONDS + seconds)) id
    while [ "$SECONDS" -lt "$deadline" ]; do
        kill -0 "$pid" 2>/dev/null || { echo "the program exited before its window appeared" >&2; return 1; }
        id=$(xwininfo -root -children | awk -v name="\"$title\":" 'index($0, name) { print $1; exit }')
        if [ -n "$id" ] && xwininfo -id "$id" | grep -q "Map State: IsViewable"; then
            echo "window $id \"$title\" is mapped"
            return 0
        fi
        sleep 0.2
    done
    echo "no mapped top-level window titled \"$title\" after ${seconds}s; top-level windows:" >&2
    xwininfo -root -children >&2
    return 1
}

echo "--- start under Xvfb"
# Qt would otherwise leave a runtime folder of its own in /tmp. The session bus
# named there is none: without one, Qt's accessibility would have libdbus start a
# bus for the virtual screen, which outlives the test and leaves its address in
# the home folder.
mkdir -m 700 "$scratch/runtime"
if ! xvfb-run -a -s "-screen 0 1280x1024x24" \
        bash -c "$(declare -f find_main_window)"'; find_main_window "$@"' find_main_window \
        "$root/usr/bin/velmor" "$title" "$window_wait_seconds" "$scratch/velmor.log" "$scratch/runtime"; then
    echo "--- program output" >&2
    cat "$scratch/velmor.log" >&2
    fail "the installed program did not show its window"
fi
echo "PASS"
