#!/usr/bin/env bash
# Makes the Windows package velmor-<version>-win64.zip in the current folder (or
# in $1): velmor.exe and velmor-cli.exe with ffmpeg.exe beside them, the Qt DLLs and the plugins it
# needs, the MinGW runtime, the licences of all of it, and the source ffmpeg.exe
# was built from. Installs what is missing and builds the cross Qt and ffmpeg
# once (see build-qt.sh and build-ffmpeg.sh).
set -euo pipefail
source "$(dirname "$0")/common.sh"

output_dir="$(realpath "${1:-.}")"
"$velmor_root/tools/windows/install-deps.sh"
qt="$("$velmor_root/tools/windows/build-qt.sh")"
ffmpeg="$("$velmor_root/tools/windows/build-ffmpeg.sh")"
build="${VELMOR_WINDOWS_PACKAGE_BUILD:-$velmor_root/build-windows-package}"
build_velmor_for_windows "$qt" "$build" OFF

version="$(sed -nE 's/^project\(velmor VERSION ([0-9.]+).*/\1/p' "$velmor_root/CMakeLists.txt")"
name="velmor-$version-win64"
stage="$build/package/$name"
rm -rf "$build/package"
mkdir -p "$stage/licenses"

"$mingw_triplet-strip" -o "$stage/velmor.exe" "$build/app/velmor.exe"
"$mingw_triplet-strip" -o "$stage/velmor-cli.exe" "$build/cli/velmor-cli.exe"
cp "$ffmpeg/ffmpeg.exe" "$stage/"
# A static LGPL program goes with its complete source: Debian's source package as it was built.
ffmpeg_version="${ffmpeg_debian_version#*:}"
mkdir -p "$stage/sources/ffmpeg"
cp "$ffmpeg"/source/* "$stage/sources/ffmpeg/"
for file in $(qt_runtime_files "$qt"); do
    cp "$file" "$stage/"
done
for file in $(qt_plugin_files "$qt"); do
    mkdir -p "$stage/$(basename "$(dirname "$file")")"
    cp "$file" "$stage/$(basename "$(dirname "$file")")/"
done

# Qt's own licence texts where its sources are still in the cache; Debian's copies otherwise.
qt_licences="$windows_cache/qt-build/src"
licence_text() {
    if [ -f "$qt_licences/$1" ]; then cat "$qt_licences/$1"; else cat "/usr/share/common-licenses/$2"; fi
}
licence_text LICENSE.LGPL3 LGPL-3 > "$stage/licenses/Qt-LGPL-3.txt"
licence_text LICENSE.GPL3 GPL-3 > "$stage/licenses/Qt-GPL-3.txt"
cp "$velmor_root/resources/fonts/LICENSE.md" "$stage/licenses/SourceCodePro-OFL-1.1.md"
cp /usr/share/doc/python3-qdarkstyle/copyright "$stage/licenses/QDarkStyle.txt"
cp /usr/share/common-licenses/LGPL-2.1 "$stage/licenses/ffmpeg-LGPL-2.1.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licenses/MinGW-GCC-runtime.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$stage/licenses/MinGW-w64-winpthreads.txt"
cat > "$stage/licenses/README.txt" <<TEXT
VELMOR $version for 64-bit Windows ships with:

- ffmpeg.exe: FFmpeg ${ffmpeg_version%%-*}, built from Debian's source package
  $ffmpeg_source_package $ffmpeg_debian_version, with Debian's patches, for 64-bit Windows:
  a static program of LGPL parts only, under the GNU LGPL version 2.1 or later
  (ffmpeg-LGPL-2.1.txt). VELMOR runs it as a separate program and does not link
  it. It was compiled by Debian 12's MinGW-w64 tools:
$(ffmpeg_toolchain | sed 's/^/    /')
  Its complete source is the folder sources/ffmpeg: Debian's source package as
  it was built (unpack it with "dpkg-source -x ${ffmpeg_source_package}_$ffmpeg_version.dsc",
  or take ${ffmpeg_source_package}_${ffmpeg_version%%-*}.orig.tar.xz and apply the patches in
  debian/patches of ${ffmpeg_source_package}_$ffmpeg_version.debian.tar.xz). Inside the
  unpacked source it was configured with

  $(ffmpeg_configure_line)

  and built with "make" (SOURCE_DATE_EPOCH set from debian/changelog).
- Qt $qt_version (Core, Gui, Widgets, the Windows platform plugin and the Windows
  Vista style), under the GNU LGPL version 3 (Qt-LGPL-3.txt, Qt-GPL-3.txt). The
  DLLs are unchanged builds of Qt's own sources and may be replaced.
- The MinGW-w64 runtime: libstdc++ and libgcc under the GNU GPL version 3 with
  the GCC Runtime Library Exception, winpthreads under its MIT-style licence
  (MinGW-GCC-runtime.txt, MinGW-w64-winpthreads.txt).
- The Source Code Pro font, embedded in velmor.exe, under the SIL Open Font
  License 1.1 (SourceCodePro-OFL-1.1.md).
- The dark theme, QDarkStyleSheet, embedded in velmor.exe: its style sheet under
  the Expat (MIT) licence and its images under CC-BY-4.0 (QDarkStyle.txt).
TEXT

(cd "$build/package" && rm -f "$name.zip" && zip -qr9 "$name.zip" "$name")
mv -f "$build/package/$name.zip" "$output_dir/"
echo "$output_dir/$name.zip"

# The installer, beside the zip, installs the very same staged folder.
"$velmor_root/tools/windows/make-installer.sh" "$stage" "$version" "$output_dir"
