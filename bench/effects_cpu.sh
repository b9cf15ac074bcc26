#!/bin/sh
# What the screen effects cost while they run: tolvane's CPU and context switches (perf stat
# task-clock) and the X server's CPU (/proc/<Xvfb>/stat), per state, beside a bare Qt tray
# program (icon and menu only), in one private desktop (Xvfb + openbox + xcompmgr + trayer),
# with five ordinary windows open. Medians of the rounds; figures per minute / per second.
# Usage: sh bench/effects_cpu.sh [--seconds S] [--rounds N] [--only STATE,...]
#        (defaults: 20 s, 3 rounds, every state)
# Build first: BUILD_DIR=build-bench sh scripts/build.sh -DTOLVANE_BENCH=ON
set -e
cd "$(dirname "$0")/.."
if [ -z "$TOLVANE_IN_SESSION" ]; then
    exec sh scripts/x11-session.sh sh bench/effects_cpu.sh "$@"
fi
seconds=20
rounds=3
only=""
while [ $# -gt 0 ]; do
    case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --only) only=",$2,"; shift 2 ;;
    *) echo "usage: $0 [--seconds S] [--rounds N] [--only STATE,...]" >&2; exit 2 ;;
    esac
done
build="${BUILD_DIR:-build-bench}"
tolvane="${TOLVANE_BINARY:-$build/tolvane}"
bare="$build/bench/bare_tray"
driver="$build/bench/fx_driver"
for p in "$tolvane" "$bare" "$driver"; do
    [ -x "$p" ] || { echo "missing $p: BUILD_DIR=$build sh scripts/build.sh -DTOLVANE_BENCH=ON" >&2; exit 1; }
done
command -v perf >/dev/null || { echo "perf is needed (linux-perf)" >&2; exit 1; }

# The X server and compositor of this session (other sessions run their own).
own_display() { tr '\0' '\n' <"/proc/$1/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY"; }
xserver=$(pgrep -a Xvfb | awk -v d="$DISPLAY" '{for (i = 2; i <= NF; i++) if ($i == d) print $1}' | head -1)
compositor=""
for p in $(pgrep -x xcompmgr); do own_display "$p" && compositor=$p; done
[ -n "$xserver" ] || { echo "no Xvfb for $DISPLAY" >&2; exit 1; }
ticks=$(getconf CLK_TCK)
cpu_ms() { awk -v t="$ticks" '{print ($14 + $15) * 1000 / t}' "/proc/$1/stat" 2>/dev/null || echo 0; }

"$driver" windows 5 >/dev/null &
windows_pid=$!
mover_pid=""
cleanup() {
    [ -n "$mover_pid" ] && kill "$mover_pid" 2>/dev/null
    kill "$windows_pid" 2>/dev/null || true
}
trap cleanup EXIT INT TERM
sleep 1

store="$XDG_CONFIG_HOME/com.drevalo.Tolvane.plist"
# Writes the store with the welcome alert silenced and the given keys set to true.
write_store() {
    {
        echo '<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>'
        echo '<key>StartMessageAlertSuppression</key><true/><key>FocusTintAlertSuppression</key><true/>'
        for key in "$@"; do echo "<key>$key</key><true/>"; done
        echo '</dict></plist>'
    } >"$store.xml"
    plistutil -i "$store.xml" -o "$store" -f bin 2>/dev/null || plistutil -i "$store.xml" -o "$store"
    rm -f "$store.xml"
}

# Measures one program for $seconds; prints "cpu_ms_per_min switches_per_s xserver_ms_per_min
# compositor_ms_per_min".
measure() {
    program=$1
    moving=$2
    shift 2
    "$program" "$@" >/dev/null 2>&1 &
    pid=$!
    sleep 3
    if [ "$moving" = yes ]; then
        "$driver" move 30 &
        mover_pid=$!
        sleep 1
    fi
    x0=$(cpu_ms "$xserver")
    c0=0; [ -n "$compositor" ] && c0=$(cpu_ms "$compositor")
    out=$(perf stat -x, -e task-clock,context-switches -p "$pid" -- sleep "$seconds" 2>&1 >/dev/null)
    x1=$(cpu_ms "$xserver")
    c1=0; [ -n "$compositor" ] && c1=$(cpu_ms "$compositor")
    if [ -n "$mover_pid" ]; then kill "$mover_pid" 2>/dev/null; wait "$mover_pid" 2>/dev/null || true; mover_pid=""; fi
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
    clock=$(echo "$out" | awk -F, '$3 ~ /task-clock/ {print $1}')
    switches=$(echo "$out" | awk -F, '$3 ~ /context-switches/ {print $1}')
    awk -v t="${clock:-0}" -v s="${switches:-0}" -v x0="$x0" -v x1="$x1" -v c0="$c0" -v c1="$c1" \
        -v d="$seconds" 'BEGIN {
            if (t == "<not counted>") t = 0
            printf "%.2f %.2f %.1f %.1f\n", t * 60 / d, s / d, (x1 - x0) * 60 / d, (c1 - c0) * 60 / d }'
}

median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

states="off|no|
ring|no|HighlightMouseClicksEnabled
ring-moving|yes|HighlightMouseClicksEnabled
focus|no|FocusModeEnabled
tint|no|TintScreenEnabled
all-still|no|TintScreenEnabled FocusModeEnabled HighlightMouseClicksEnabled
all-moving|yes|TintScreenEnabled FocusModeEnabled HighlightMouseClicksEnabled"
if [ -n "$only" ]; then
    states=$(echo "$states" | while IFS='|' read -r name rest; do
        case "$only" in *",$name,"*) echo "$name|$rest" ;; esac
    done)
fi
results=$(mktemp)
for round in $(seq "$rounds"); do
    write_store
    echo "bare $(measure "$bare" no)" >>"$results"
    echo "bare-moving $(measure "$bare" yes)" >>"$results"
    # The least any program can do to keep a window of the ring's size (70 px, the default) on
    # the moving pointer: what the X server's figure for ring-moving cannot go below.
    echo "floor-moving $(measure "$driver" yes follow 70)" >>"$results"
    echo "$states" | while IFS='|' read -r name moving keys; do
        # shellcheck disable=SC2086
        write_store $keys
        echo "$name $(measure "$tolvane" "$moving")" >>"$results"
    done
    echo "round $round of $rounds done" >&2
done

field() { awk -v n="$1" -v f="$2" '$1 == n {print $f}' "$results" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f", a / b; else printf "-" }'; }
bare_cpu=$(field bare 2)
bare_x=$(field bare 4)
bare_moving_cpu=$(field bare-moving 2)
bare_moving_x=$(field bare-moving 4)
echo "$seconds s per state, medians of $rounds rounds; ratio = ours / bare Qt tray program in the same state"
echo "(the X server's CPU is counted in 10 ms ticks; \"X over bare\" is what the program adds to it)"
printf "%-11s %12s %10s %12s %12s | %10s %12s %9s %9s %12s\n" state "cpu ms/min" "switch/s" "X ms/min" \
    "comp ms/min" "bare cpu" "bare X" "cpu x" "X x" "X over bare"
echo "$states" | while IFS='|' read -r name moving keys; do
    if [ "$moving" = yes ]; then bc=$bare_moving_cpu; bx=$bare_moving_x; else bc=$bare_cpu; bx=$bare_x; fi
    c=$(field "$name" 2); s=$(field "$name" 3); xs=$(field "$name" 4); cm=$(field "$name" 5)
    printf "%-11s %12s %10s %12s %12s | %10s %12s %9s %9s %12s\n" "$name" "$c" "$s" "$xs" "$cm" "$bc" "$bx" \
        "$(ratio "$c" "$bc")" "$(ratio "$xs" "$bx")" "$(awk -v a="$xs" -v b="$bx" 'BEGIN {printf "%.1f", a - b}')"
done
echo "floor: a bare xcb client that only keeps a 70 px translucent window on the moving pointer"
printf "%-11s %12s %10s %12s %12s\n" floor-moving "$(field floor-moving 2)" "$(field floor-moving 3)" \
    "$(field floor-moving 4)" "$(field floor-moving 5)"
rm -f "$results"
