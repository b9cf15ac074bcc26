#!/bin/sh
# Installs what is missing, builds, and runs the whole suite: the unit tier (offscreen Qt) and
# the X11 tier (inside scripts/x11-session.sh), the Wayland tier (inside
# scripts/wayland-session.sh), the tests where threads meet built with
# ThreadSanitizer in ./build-tsan, and the unit tier again built with AddressSanitizer and
# UndefinedBehaviorSanitizer in ./build-asan, then each fuzz target for 30 s (scripts/fuzz.sh).
# --quick skips the sanitizer and fuzzing passes. Between them, a Release build in ./build-release
# (no tests) gives the .deb, which scripts/package.sh validates and (as root) installs, starts and
# removes.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
jobs=$(nproc)
sh scripts/build.sh
status=0
QT_QPA_PLATFORM=offscreen ctest --test-dir build -L unit -j"$jobs" --output-on-failure || status=1
sh scripts/x11-session.sh ctest --test-dir build -L x11 -j1 --output-on-failure || status=1
sh scripts/wayland-session.sh ctest --test-dir build -L wayland -j1 --output-on-failure || status=1
# The package is built as a packager builds it: Release, without the tests.
BUILD_DIR=build-release BUILD_TYPE=Release sh scripts/build.sh -DTOLVANE_TESTS=OFF
BUILD_DIR=build-release sh scripts/package.sh || status=1
if [ "$1" != "--quick" ]; then
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOLVANE_TSAN=ON -DTOLVANE_WERROR=ON >/dev/null
    cmake --build build-tsan -j"$jobs" --target tolvane_tests_threads
    TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/threads/tsan.supp" QT_QPA_PLATFORM=offscreen ./build-tsan/tests/tolvane_tests_threads || status=1
    BUILD_DIR=build-asan BUILD_TYPE=Debug sh scripts/build.sh -DTOLVANE_SANITIZE=ON
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 QT_QPA_PLATFORM=offscreen \
        ctest --test-dir build-asan -L unit -j"$jobs" --output-on-failure || status=1
    sh scripts/fuzz.sh 30 || status=1
fi
exit $status
