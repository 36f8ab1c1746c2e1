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

# The Windows ffmpeg that ships and that the tests' fixtures use, from npm.
ffmpeg_package=@ffmpeg-installer/win32-x64@4.1.0
ffprobe_package=@ffprobe-installer/win32-x64@5.1.0
# Downloaded programs run only when they are exactly the ones checked in here.
ffmpeg_sha256=c8abc49e7be62dde8e12972af373959e0076a7b8dc8040eb45978e0608f8781e
ffprobe_sha256=f28c4751e7367205267025aaf0fcfc921e34d9b7edaa46bd9c8abaf367fc9051
windows_tools_dir="$windows_cache/tools"

# The suite's Wine: a prefix of its own, Qt's variables under the names Wine
# passes on (it drops QT_*), and Qt Test's output on standard error.
wine_environment() {
    export WINEPREFIX="$windows_cache/wine-prefix"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    export WINEQT_FORCE_STDERR_LOGGING=1
    export WINEQT_QPA_FONTDIR="$(winepath_of /usr/share/fonts/truetype/dejavu)"
    export WINEPATH="$(winepath_of "$windows_tools_dir")"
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
