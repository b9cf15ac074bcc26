#!/bin/sh
# Installs what is missing, builds, and runs the whole suite: the unit tier (offscreen Qt) and
# the X11 tier (inside scripts/x11-session.sh), then the unit tier again built with
# AddressSanitizer and UndefinedBehaviorSanitizer in ./build-asan. --quick skips the sanitizer pass.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
jobs=$(nproc)
sh scripts/build.sh
status=0
QT_QPA_PLATFORM=offscreen ctest --test-dir build -L unit -j"$jobs" --output-on-failure || status=1
sh scripts/x11-session.sh ctest --test-dir build -L x11 -j1 --output-on-failure || status=1
if [ "$1" != "--quick" ]; then
    BUILD_DIR=build-asan BUILD_TYPE=Debug sh scripts/build.sh -DTOLVANE_SANITIZE=ON
    ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 QT_QPA_PLATFORM=offscreen \
        ctest --test-dir build-asan -L unit -j"$jobs" --output-on-failure || status=1
fi
exit $status
