#!/bin/sh
# Configures and builds into ./build (or the folder given as $BUILD_DIR). Extra arguments go to cmake.
# Warnings are errors here, as in CI; a packager's own build keeps them warnings.
set -e
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" -DTOLVANE_WERROR=ON "$@" >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
