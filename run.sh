#!/usr/bin/env bash
# Installs what is missing, builds VELMOR and launches it.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target velmor
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec build/app/velmor "$@"
fi
echo "No display found: starting VELMOR under xvfb-run (a virtual screen you cannot see)."
exec xvfb-run -a -s "-screen 0 1280x1024x24" build/app/velmor "$@"
