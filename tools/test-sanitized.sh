#!/usr/bin/env bash
# Builds VELMOR and its tests with AddressSanitizer and UndefinedBehaviorSanitizer
# in build-sanitize/ and runs the whole suite there; any report fails its test.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DVELMOR_SANITIZE=ON
cmake --build build-sanitize -j"$(nproc)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:verify_asan_link_order=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tools/sanitizer-suppressions.txt:print_suppressions=0"
cd build-sanitize
exec ctest --output-on-failure -j"$(nproc)" "$@"
