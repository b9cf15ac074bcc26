#!/bin/sh
# Times the file toolbox against du and rm, and the related-file search against a bare listing,
# on generated trees in a scratch folder on the same file system as $TMPDIR; prints the ratios.
#   sh bench/files.sh [entries for the disk tree] [entries under the synthetic Library]
# Needs a build with -DTOLVANE_BENCH=ON in $BUILD_DIR (default build).
set -e
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
disk="$BUILD_DIR/bench/bench_files_disk"
search="$BUILD_DIR/bench/bench_files_search"
if [ ! -x "$disk" ] || [ ! -x "$search" ]; then
    echo "build the benchmarks first: BUILD_DIR=$BUILD_DIR sh scripts/build.sh -DTOLVANE_BENCH=ON" >&2
    exit 2
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-bench-files-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
"$disk" "$work/disk" "${1:-200000}" 5
"$search" "$work/search" "${2:-50000}" 15
