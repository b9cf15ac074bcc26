#!/bin/sh
# Start-up time, memory and idle CPU of tolvane beside a bare Qt tray program (bench/tools),
# both in the same private desktop (scripts/x11-session.sh: Xvfb, openbox, trayer).
#   start: from launch to the icon window sitting inside the tray (welcome alert silenced)
#   PSS:   /proc/<pid>/smaps_rollup once the icon is in
#   idle:  CPU time (user + system) over an idle stretch, scaled to ms per minute
#   USS:   the process's private pages, which no other process shares
# Usage: sh bench/startup.sh [--idle SECONDS] [--runs N]   (defaults: 15 s, 7 runs; --idle 60
# for a full idle minute)
# Build first: BUILD_DIR=build-bench sh scripts/build.sh -DTOLVANE_BENCH=ON
set -e
cd "$(dirname "$0")/.."
if [ -z "$TOLVANE_IN_SESSION" ]; then
    exec sh scripts/x11-session.sh sh bench/startup.sh "$@"
fi

idle=15
runs=7
while [ $# -gt 0 ]; do
    case "$1" in
    --idle) idle=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "usage: $0 [--idle SECONDS] [--runs N]" >&2; exit 2 ;;
    esac
done
build="${BUILD_DIR:-build-bench}"
tolvane="$build/tolvane"
bare="$build/bench/bare_tray"
for p in "$tolvane" "$bare"; do
    [ -x "$p" ] || { echo "missing $p: BUILD_DIR=$build sh scripts/build.sh -DTOLVANE_BENCH=ON" >&2; exit 1; }
done

# Silence the welcome alert: the store holds true under "StartMessageAlertSuppression".
mkdir -p "$XDG_CONFIG_HOME"
store="$XDG_CONFIG_HOME/com.drevalo.Tolvane.plist"
cat >"$store.xml" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>StartMessageAlertSuppression</key><true/></dict></plist>
PLIST
plistutil -i "$store.xml" -o "$store" -f bin 2>/dev/null || plistutil -i "$store.xml" -o "$store"
rm -f "$store.xml"

panel=$(xwininfo -root -tree | awk '/\("panel" "trayer"\)/ {print $1; exit}')
[ -n "$panel" ] || { echo "no tray found" >&2; exit 1; }
now_ns() { date +%s%N; }

# Launches $1 and waits for its window (WM_CLASS $2) inside the tray. Leaves the time taken in
# $elapsed_us and the process id in $pid.
start_once() {
    t0=$(now_ns)
    "$1" >/dev/null 2>&1 &
    pid=$!
    n=0
    until xwininfo -tree -id "$panel" 2>/dev/null | grep -q "(\"$2\" "; do
        n=$((n + 1))
        if [ $n -gt 5000 ] || ! kill -0 "$pid" 2>/dev/null; then
            echo "$1 never reached the tray" >&2
            kill "$pid" 2>/dev/null || true
            exit 1
        fi
    done
    t1=$(now_ns)
    elapsed_us=$(((t1 - t0) / 1000))
}

stop() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    # Let the tray forget the icon before the next start.
    sleep 0.3
}

# CPU time of every thread of the process, in nanoseconds (finer than the clock ticks of stat).
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ns += $1} END {printf "%.0f", ns}'; }
# Proportional set size, and the part no other process shares (private pages), in MB.
pss_mb() { awk '/^Pss:/ {printf "%.1f", $2 / 1024}' "/proc/$1/smaps_rollup"; }
uss_mb() { awk '/^Private_(Clean|Dirty):/ {kb += $2} END {printf "%.1f", kb / 1024}' "/proc/$1/smaps_rollup"; }
median_ms() { for t in "$@"; do echo "$t"; done | sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR + 1) / 2)] / 1000}'; }
min_ms() { for t in "$@"; do echo "$t"; done | sort -n | awk 'NR == 1 {printf "%.1f", $1 / 1000}'; }

# Starts the program $runs times; the last instance is left running in $pid.
start_times() {
    times=""
    i=0
    while [ $i -lt "$runs" ]; do
        start_once "$1" "$2"
        times="$times $elapsed_us"
        i=$((i + 1))
        if [ $i -lt "$runs" ]; then stop; fi
    done
}

start_times "$bare" bare_tray
b_times=$times b_pid=$pid
start_times "$tolvane" tolvane
t_times=$times t_pid=$pid

# Both stay up side by side for the memory and the idle measurements.
sleep 1
b_pss=$(pss_mb "$b_pid") b_uss=$(uss_mb "$b_pid")
t_pss=$(pss_mb "$t_pid") t_uss=$(uss_mb "$t_pid")
b0=$(cpu_ns "$b_pid") t0=$(cpu_ns "$t_pid")
sleep "$idle"
b1=$(cpu_ns "$b_pid") t1=$(cpu_ns "$t_pid")
kill "$b_pid" "$t_pid" 2>/dev/null || true
per_minute() { echo "$1 $2" | awk -v s="$idle" '{printf "%.2f", ($2 - $1) / 1e6 * 60 / s}'; }

# shellcheck disable=SC2086
{
    echo "Start-up over $runs runs (to the icon inside the tray), memory and idle CPU over ${idle} s:"
    printf '%-10s %10s %8s %8s %8s %12s\n' program "median ms" "min ms" "PSS MB" "USS MB" "idle ms/min"
    printf '%-10s %10s %8s %8s %8s %12s\n' bare_tray "$(median_ms $b_times)" "$(min_ms $b_times)" \
        "$b_pss" "$b_uss" "$(per_minute "$b0" "$b1")"
    printf '%-10s %10s %8s %8s %8s %12s\n' tolvane "$(median_ms $t_times)" "$(min_ms $t_times)" \
        "$t_pss" "$t_uss" "$(per_minute "$t0" "$t1")"
    echo "$(median_ms $t_times) $(median_ms $b_times) $t_pss $b_pss" | awk '{printf "ratios: start %.2fx, PSS %.2fx\n", $1 / $2, $3 / $4}'
    echo "targets: start <= 120 ms, PSS <= 22 MB and <= 1.2x bare, idle <= 1 ms/min"
}
