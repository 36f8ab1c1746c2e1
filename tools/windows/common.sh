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
