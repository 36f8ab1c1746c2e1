# Shared settings of the Windows build scripts; sourced, not run.
# Everything built or fetched for Windows lives in one cache folder outside the repo.

velmor_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
windows_cache="${VELMOR_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velmor-windows}"

qt_source_package=qtbase-opensource-src
qt_version=5.15.8

# Only what VELMOR uses: Core, Gui, Widgets and Test, the Windows, offscreen and
# Vista style. No OpenGL, no SQL, no printing.
qt_configure_options=(
    -xplatform win32-g++ -device-option CROSS_COMPILE=x86_64-w64-mingw32-
    -release -shared -opensource -confirm-license -strip
    -nomake examples -nomake tests
    -opengl no -no-direct2d -no-vulkan -no-dbus -no-openssl -no-icu -no-fontconfig -no-pkg-config
    -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre
    -no-feature-sql -no-feature-xml -no-feature-concurrent
    -no-feature-printer -no-feature-tabletevent
)

mingw_version() {
    x86_64-w64-mingw32-g++-posix -dumpfullversion 2>/dev/null || echo none
}

# The prefix names the Qt version and a hash of everything that shapes the build,
# so a changed configure line or compiler gets a Qt of its own.
qt_prefix() {
    local key
    key="$(printf '%s\n' "$qt_version" "${qt_configure_options[@]}" "$(mingw_version)" | sha256sum | cut -c1-12)"
    echo "$windows_cache/qt-$qt_version-$key"
}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

mingw_triplet=x86_64-w64-mingw32
mingw_gcc_dir() {
    dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)"
}

# Fetches a Debian source package (NAME or NAME=VERSION) into the folder $2 through a
# private apt configuration that mirrors the system's own sources as deb-src
# entries, so the system's setup is left untouched. apt checks the files against
# the release's signed index.
fetch_debian_source() {
    local package="$1" into="$2"
    local apt_dir="$into/apt" source
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    for source in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [ -f "$source" ] || continue
        case "$source" in
            *.sources) sed -E 's/^Types:.*/Types: deb-src/' "$source" ;;
            *) sed -nE 's/^deb[[:space:]]/deb-src /p' "$source" ;;
        esac > "$apt_dir/sources.list.d/$(basename "$source")"
    done
    local apt_options=(
        -o "APT::Sandbox::User=root"
        -o "Dir::Etc::SourceList=/dev/null"
        -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
        -o "Dir::State::Lists=$apt_dir/lists"
        -o "Dir::Cache=$apt_dir/cache"
    )
    apt-get "${apt_options[@]}" update -qq
    (cd "$into" && apt-get "${apt_options[@]}" source --download-only "$package")
}

# The Windows ffmpeg.exe and ffprobe.exe that ship and that the tests' fixtures
# use, built from Debian's source package of the version the Linux suite runs
# (see build-ffmpeg.sh).
ffmpeg_source_package=ffmpeg
ffmpeg_debian_version=7:5.1.9-0+deb12u1
# LGPL parts only, no external library, no network, no capture device. Every
# native demuxer, parser, decoder and bitstream filter, so that any stream on a
# card is listed and judged as on Linux (a stream copy learns a stream's
# dimensions and channels by decoding a frame). Of the rest only what VELMOR's
# command lines need (MP4 by stream copy, WAV from raw samples, probes) and what
# the tests' fixtures make media with: the transport stream muxer, MPEG-2 video,
# MP2, AAC and SMPTE 302M encoders, and test pictures and tones through the
# lavfi input. "s16le" in the muxer list names no muxer (that one is pcm_s16le)
# and enables nothing; it stays until the next rebuild, as the configure line is
# part of the pinned programs' bytes.
ffmpeg_configure_options=(
    --target-os=mingw32 --arch=x86_64 --enable-cross-compile
    --cross-prefix=x86_64-w64-mingw32- --cc=x86_64-w64-mingw32-gcc-posix --cxx=x86_64-w64-mingw32-g++-posix
    "--extra-ldflags=-static -Wl,--no-insert-timestamp"
    --disable-autodetect --disable-everything --disable-network
    --disable-doc --disable-debug --disable-x86asm --disable-ffplay
    --enable-demuxers --enable-parsers --enable-decoders --enable-bsfs
    --enable-protocol=file,pipe
    --enable-muxer=mp4,mov,wav,null,mpegts,s16le
    --enable-encoder=pcm_s16le,mpeg2video,mp2,aac,s302m
    --enable-indev=lavfi
    --enable-filter=testsrc,testsrc2,sine,format,aformat,scale,aresample,null,anull,trim,atrim
)
# Two builds from the same inputs give these bytes; the scripts use no others.
ffmpeg_sha256=83416b322e49c541f50c0f8f7a405379173315cd9d62328b52350187a49598dc
ffprobe_sha256=f510de1e54c15c94c922ade42411ecc8eea104499a565ad05723e189392cf585

# The configure line as a shell takes it.
ffmpeg_configure_line() {
    local option line=./configure
    for option in "${ffmpeg_configure_options[@]}"; do
        case "$option" in
            *' '*) line+=" \"$option\"" ;;
            *) line+=" $option" ;;
        esac
    done
    echo "$line"
}

# The cross tools and the Windows runtime that the programs link statically, as
# Debian versions them: their bytes depend on each.
ffmpeg_toolchain() {
    dpkg-query -W -f='${Package} ${Version}\n' \
        gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev 2>/dev/null || echo none
}

# Like Qt's prefix: the source version and a hash of the configure line and the tools.
ffmpeg_prefix() {
    local key
    key="$(printf '%s\n' "$ffmpeg_debian_version" "${ffmpeg_configure_options[@]}" "$(ffmpeg_toolchain)" \
        | sha256sum | cut -c1-12)"
    echo "$windows_cache/ffmpeg-${ffmpeg_debian_version#*:}-$key"
}

# Whether the programs in the folder $1 are the pinned ones; says what differs when not.
check_ffmpeg_programs() {
    local folder="$1" name pin pinned actual status=0
    for name in ffmpeg ffprobe; do
        pin="${name}_sha256"
        pinned="${!pin}"
        actual="$(sha256sum "$folder/$name.exe" | cut -d' ' -f1)"
        if [ "$actual" != "$pinned" ]; then
            echo "$folder/$name.exe has SHA-256 $actual, not the $pinned pinned in tools/windows/common.sh: not using it." \
                 "The same source, configure line and compiler give the pinned bytes; if a changed input is meant, pin the new value." >&2
            status=1
        fi
    done
    return "$status"
}

# The suite's Wine: a prefix of its own (VELMOR_WINE_PREFIX for another beside it), Qt's variables under the names Wine
# passes on (it drops QT_*), Qt Test's output on standard error, and the
# folder $1 of ffmpeg.exe and ffprobe.exe on its PATH.
wine_environment() {
    export WINEPREFIX="${VELMOR_WINE_PREFIX:-$windows_cache/wine-prefix}"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    export WINEQT_FORCE_STDERR_LOGGING=1
    export WINEQT_QPA_FONTDIR="$(winepath_of /usr/share/fonts/truetype/dejavu)"
    export WINEPATH="$(winepath_of "$1")"
}

# A Linux path as Windows programs under Wine see it, through drive Z:.
winepath_of() {
    printf 'Z:%s' "$(realpath -m "$1" | tr / '\\')"
}

# Configures and builds VELMOR for Windows against the cross Qt at $1 into $2;
# $3 is ON to build the tests too.
build_velmor_for_windows() {
    local qt="$1" build="$2" testing="$3"
    mkdir -p "$build"
    cmake -S "$velmor_root" -B "$build" \
        -DCMAKE_TOOLCHAIN_FILE="$velmor_root/cmake/MinGW64Toolchain.cmake" \
        -DCMAKE_PREFIX_PATH="$qt" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING="$testing" > "$build/velmor-configure.log" 2>&1 \
        || { tail -n 30 "$build/velmor-configure.log" >&2; return 1; }
    nice -n 5 cmake --build "$build" -j"$(nproc)"
}

# The MinGW runtime DLLs, stripped once into the cache (libstdc++ alone is 23 MB with its symbols).
mingw_runtime_dlls() {
    local runtime="$windows_cache/mingw-runtime-$(mingw_version)"
    if [ ! -f "$runtime/.complete" ]; then
        mkdir -p "$runtime"
        for dll in "$(mingw_gcc_dir)/libstdc++-6.dll" "$(mingw_gcc_dir)/libgcc_s_seh-1.dll" \
                   "/usr/$mingw_triplet/lib/libwinpthread-1.dll"; do
            "$mingw_triplet-strip" -o "$runtime/$(basename "$dll")" "$dll"
        done
        touch "$runtime/.complete"
    fi
    ls "$runtime"/*.dll
}

# What a VELMOR executable needs beside it: Qt's DLLs, the platform and style
# plugins, the MinGW runtime. Linked, not copied, where the file system allows.
qt_runtime_files() {
    local qt="$1"
    printf '%s\n' "$qt/bin/Qt5Core.dll" "$qt/bin/Qt5Gui.dll" "$qt/bin/Qt5Widgets.dll"
    mingw_runtime_dlls
}
qt_plugin_files() {
    local qt="$1"
    printf '%s\n' "$qt/plugins/platforms/qwindows.dll" "$qt/plugins/styles/qwindowsvistastyle.dll"
}

place_file() {
    mkdir -p "$(dirname "$2")"
    ln -f "$1" "$2" 2> /dev/null || cp -f "$1" "$2"
}

# Puts the runtime beside every executable of the build tree, tests included;
# tests also get Qt Test and the offscreen platform.
deploy_beside_executables() {
    local qt="$1" build="$2" folder file
    find "$build" -name '*.exe' -not -path '*/CMakeFiles/*' -printf '%h\n' | sort -u | while read -r folder; do
        for file in $(qt_runtime_files "$qt") "$qt/bin/Qt5Test.dll"; do
            place_file "$file" "$folder/$(basename "$file")"
        done
        for file in $(qt_plugin_files "$qt") "$qt/plugins/platforms/qoffscreen.dll"; do
            place_file "$file" "$folder/$(basename "$(dirname "$file")")/$(basename "$file")"
        done
    done
}
