#!/bin/sh
# Installs what is missing, builds, and runs the whole suite: the unit tier (offscreen Qt) and
# the X11 tier (inside scripts/x11-session.sh). With --sanitize, the build and the unit tier run
# under AddressSanitizer and UndefinedBehaviorSanitizer in ./build-asan as well.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
jobs=$(nproc)
sh scripts/build.sh
status=0
QT_QPA_PLATFORM=offscreen ctest --test-dir build -L unit -j"$jobs" --output-on-failure || status=1
sh scripts/x11-session.sh ctest --test-dir build -L x11 -j1 --output-on-failure || status=1
if [ "$1" = "--sanitize" ]; then
    BUILD_DIR=build-asan BUILD_TYPE=Debug sh scripts/build.sh -DTOLVANE_SANITIZE=ON
    ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 QT_QPA_PLATFORM=offscreen \
        ctest --test-dir build-asan -L unit -j"$jobs" --output-on-failure || status=1
fi
exit $status
