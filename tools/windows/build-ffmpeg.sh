#!/usr/bin/env bash
# Builds ffmpeg.exe and ffprobe.exe for Windows with MinGW once, from Debian's
# ffmpeg source package, into the cache folder, and prints that folder. The
# folder also keeps the Debian source files the programs were built from, which
# the package carries. Later calls find it there and only check and print it.
set -euo pipefail
source "$(dirname "$0")/common.sh"

# Standard output carries the folder alone; whatever the tools print goes to standard error.
exec 3>&1 1>&2

prefix="$(ffmpeg_prefix)"
answer() {
    check_ffmpeg_programs "$prefix" || exit 1
    echo "$prefix" >&3
    exit 0
}
[ -f "$prefix/.complete" ] && answer

work="$windows_cache/ffmpeg-build"
mkdir -p "$work"

# One build at a time: a second call waits for the first and then finds its programs.
exec 9> "$work/.lock"
if ! flock -n 9; then
    echo "Another ffmpeg build for Windows is running; waiting for it." >&2
    flock 9
fi
[ -f "$prefix/.complete" ] && answer
for stale in "$work"/build-*; do
    if [ -d "$stale" ] && [ "$stale" != "$work/build-$(basename "$prefix")" ]; then
        rm -rf "$stale"
    fi
done

version="${ffmpeg_debian_version#*:}"
sources="$work/source-$version"
dsc="$sources/${ffmpeg_source_package}_$version.dsc"
if [ ! -f "$dsc" ]; then
    rm -rf "$sources"
    mkdir -p "$sources"
    fetch_debian_source "$ffmpeg_source_package=$ffmpeg_debian_version" "$sources" \
        || { echo "Debian's archive does not offer $ffmpeg_source_package $ffmpeg_debian_version (tools/windows/common.sh)." >&2; exit 1; }
fi

# The build runs inside the unpacked source, with Debian's patches applied, so that
# the names of source files that end up in the programs are the same relative ones
# wherever it runs.
build_dir="$work/build-$(basename "$prefix")"
rm -rf "$build_dir"
mkdir -p "$build_dir"
dpkg-source -x "$dsc" "$build_dir/src" > "$build_dir/unpack.log" 2>&1 \
    || { tail -n 20 "$build_dir/unpack.log" >&2; exit 1; }
cd "$build_dir/src"
SOURCE_DATE_EPOCH="$(dpkg-parsechangelog -l debian/changelog -STimestamp)"
export SOURCE_DATE_EPOCH

started=$SECONDS
./configure "${ffmpeg_configure_options[@]}" > configure.log 2>&1 || { tail -n 40 configure.log >&2; exit 1; }
# A GPL or nonfree part would change what may be shipped and how.
grep -q '^#define FFMPEG_LICENSE "LGPL version 2.1 or later"$' config.h \
    || { echo "The configured ffmpeg is not licensed LGPL 2.1 or later:" >&2; grep FFMPEG_LICENSE config.h >&2; exit 1; }
configured=$SECONDS
nice -n 10 make -j"$(nproc)" > make.log 2>&1 || { tail -n 60 make.log >&2; exit 1; }
built=$SECONDS

rm -rf "$prefix"
mkdir -p "$prefix/source"
cp ffmpeg.exe ffprobe.exe "$prefix/"
cp "$sources"/${ffmpeg_source_package}_* "$prefix/source/"
printf '%s\n' "${ffmpeg_configure_options[@]}" > "$prefix/configure-options.txt"
printf 'configure %ss, build %ss\n' $((configured - started)) $((built - configured)) | tee "$prefix/build-times.txt" >&2
touch "$prefix/.complete"
cd "$work"
rm -rf "$build_dir"
answer
