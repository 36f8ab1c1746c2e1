#!/usr/bin/env bash
# Builds Qt for Windows with MinGW once, into the cache folder, and prints its prefix.
# Later calls find it there and only print the prefix.
set -euo pipefail
source "$(dirname "$0")/common.sh"

# Standard output carries the prefix alone; whatever the tools print goes to standard error.
exec 3>&1 1>&2

prefix="$(qt_prefix)"
if [ -f "$prefix/.complete" ]; then
    echo "$prefix" >&3
    exit 0
fi

work="$windows_cache/qt-build"
mkdir -p "$work"

# One build at a time: a second call waits for the first and then finds its Qt.
exec 9> "$work/.lock"
if ! flock -n 9; then
    echo "Another Qt build for Windows is running; waiting for it." >&2
    flock 9
fi
if [ -f "$prefix/.complete" ]; then
    echo "$prefix" >&3
    exit 0
fi
# Build folders of other keys are leftovers of interrupted or outdated builds.
for stale in "$work"/build-*; do
    if [ -d "$stale" ] && [ "$stale" != "$work/build-$(basename "$prefix")" ]; then
        rm -rf "$stale"
    fi
done

tarball="$(ls "$work"/${qt_source_package}_${qt_version}*.orig.tar.* 2>/dev/null | head -n1 || true)"
if [ -z "$tarball" ]; then
    fetch_debian_source "$qt_source_package" "$work"
    tarball="$(ls "$work"/${qt_source_package}_${qt_version}*.orig.tar.* 2>/dev/null | head -n1 || true)"
    [ -n "$tarball" ] || { echo "The release's $qt_source_package is not Qt $qt_version." >&2; exit 1; }
fi

source_dir="$work/src"
if [ ! -f "$source_dir/configure" ]; then
    rm -rf "$source_dir"
    mkdir -p "$source_dir"
    tar -xf "$tarball" -C "$source_dir" --strip-components=1
fi

build_dir="$work/build-$(basename "$prefix")"
rm -rf "$build_dir"
mkdir -p "$build_dir"
cd "$build_dir"

started=$SECONDS
"$source_dir/configure" -prefix "$prefix" "${qt_configure_options[@]}" > configure.log 2>&1 \
    || { tail -n 40 configure.log >&2; exit 1; }
configured=$SECONDS
nice -n 10 make -j"$(nproc)" > make.log 2>&1 || { tail -n 60 make.log >&2; exit 1; }
built=$SECONDS
make install > install.log 2>&1 || { tail -n 40 install.log >&2; exit 1; }
installed=$SECONDS

printf 'configure %ss, build %ss, install %ss\n' \
    $((configured - started)) $((built - configured)) $((installed - built)) | tee "$prefix/build-times.txt" >&2
touch "$prefix/.complete"
cd "$work"
rm -rf "$build_dir"
echo "$prefix" >&3
