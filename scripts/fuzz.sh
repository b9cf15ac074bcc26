#!/bin/sh
# Builds the libFuzzer targets with clang into ./build-fuzz (or $FUZZ_BUILD_DIR) and runs each
# for SECONDS (30 unless told) on a copy of its seed corpus in fuzz/corpus/<name>. Fails when a
# target finds a crash.
set -e
cd "$(dirname "$0")/.."
seconds="${1:-30}"
out="${FUZZ_BUILD_DIR:-build-fuzz}"
jobs=$(nproc)
[ "$jobs" -gt 6 ] && jobs=6
CC=clang CXX=clang++ cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTOLVANE_FUZZ=ON -DTOLVANE_TESTS=OFF -DTOLVANE_WERROR=ON >/dev/null
nice -n 10 cmake --build "$out" -j"$jobs" --target fuzz_plist fuzz_store fuzz_strings \
    fuzz_history fuzz_color fuzz_infoplist
status=0
for name in plist store strings history color infoplist; do
    work="$out/corpus-$name"
    mkdir -p "$work"
    cp fuzz/corpus/"$name"/* "$work"/ 2>/dev/null || true
    QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 "./$out/fuzz/fuzz_$name" \
        -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$out/$name-" "$work" 2>"$out/fuzz-$name.log" || status=1
    tail -n 1 "$out/fuzz-$name.log"
done
exit $status
