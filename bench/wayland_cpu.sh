#!/bin/sh
# What the program costs on a Wayland desktop while nothing changes, and while another program
# copies once a second: the main thread's CPU time (schedstat run time; the Wayland connection,
# the tools and the clipboard all run there) and wake-ups (context switches), and the whole
# process's CPU in clock ticks (threads that ended included), per minute, in the private Wayland
# desktop of scripts/wayland-session.sh (headless sway with swaybar). With focus mode on over two
# windows of another application it also times the dim's hole: from sway's focus event reaching
# the program to the dim's new picture committed (the program's own time stamps, asked for with
# QT_LOGGING_RULES), against one compositor frame at 60 Hz (16.7 ms).
# Usage: sh bench/wayland_cpu.sh [--seconds S]    (default 60)
# Build first: sh scripts/build.sh (uses build/tolvane unless TOLVANE_BINARY names another).
set -e
cd "$(dirname "$0")/.."
if [ -z "$TOLVANE_IN_SESSION" ]; then
    export TOLVANE_IN_SESSION=1
    exec sh scripts/wayland-session.sh sh bench/wayland_cpu.sh "$@"
fi
seconds=60
[ "$1" = "--seconds" ] && seconds=$2
tolvane="${TOLVANE_BINARY:-build/tolvane}"
[ -x "$tolvane" ] || { echo "missing $tolvane: sh scripts/build.sh" >&2; exit 1; }
command -v plistutil >/dev/null || { echo "plistutil is needed (libplist-utils)" >&2; exit 1; }

cpu_ns() { awk '{print $1}' /proc/"$1"/task/"$1"/schedstat; }
switches() { awk '/ctxt_switches/ {s += $2} END {print s + 0}' /proc/"$1"/task/"$1"/status; }
ticks() { awk '{print $14 + $15}' /proc/"$1"/stat; }
hz=$(getconf CLK_TCK)

# run STATE XML-KEYS [COPY]: starts the program with those preferences, lets it settle, then
# measures for $seconds (copying once a second with COPY).
run() {
    state=$1 keys=$2 copy=$3
    cfg=$(mktemp -d /tmp/tolvane-bench-XXXXXX)
    cat >"$cfg/prefs.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>StartMessageAlertSuppression</key><true/>
$keys
</dict></plist>
XML
    plistutil -i "$cfg/prefs.xml" -o "$cfg/com.drevalo.Tolvane.plist" -f bin
    XDG_CONFIG_HOME="$cfg" QT_QPA_PLATFORM=wayland "$tolvane" >"${log:-/dev/null}" 2>&1 &
    pid=$!
    sleep 4
    c0=$(cpu_ns $pid) w0=$(switches $pid) t0=$(ticks $pid) s0=$(date +%s%N)
    i=0
    if [ -n "$copy" ]; then
        while [ $i -lt "$seconds" ]; do
            printf 'copy %s' "$i" | wl-copy
            sleep 1
            i=$((i + 1))
        done
    elif [ -n "$focus_moves" ]; then
        move_focus "$focus_moves"
    else
        sleep "$seconds"
    fi
    c1=$(cpu_ns $pid) w1=$(switches $pid) t1=$(ticks $pid) s1=$(date +%s%N)
    kill $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
    rm -rf "$cfg"
    awk -v s="$state" -v c=$((c1 - c0)) -v w=$((w1 - w0)) -v k=$((t1 - t0)) -v hz="$hz" \
        -v t="$(((s1 - s0) / 1000000))" 'BEGIN { t /= 1000
        printf "%-28s main thread %8.3f ms CPU/min %7.1f wake-ups/min; process %6.0f ms CPU/min\n",
            s, c / 1e6 * 60 / t, w * 60 / t, k * 1000 / hz * 60 / t }'
}

echo "tolvane on headless sway, $seconds s per state"
run "idle (every tool off)" ""
run "tint on, nothing changing" "<key>TintScreenEnabled</key><true/>"
run "clipboard, a copy a second" "<key>ClipboardEnabled</key><true/>" copy

# Two windows of another application side by side, for focus mode to dim around.
white=build/tests/tolvane_test_wayland_white_client
[ -x "$white" ] || { echo "missing $white: build the tests" >&2; exit 1; }
clients=""
for side in left right; do
    TOLVANE_WHITE_CLIENT_LOG=/dev/null QT_QPA_PLATFORM=wayland QT_WAYLAND_DISABLE_WINDOWDECORATION=1 \
        "$white" >/dev/null 2>&1 &
    clients="$clients $!"
    sleep 1.5
done
focus_keys="<key>FocusModeEnabled</key><true/>"
run "focus on, nothing changing" "$focus_keys"

# move_focus N: N focus changes, a third of a second apart.
move_focus() {
    n=0
    while [ $n -lt "$1" ]; do
        if [ $((n % 2)) -eq 0 ]; then swaymsg focus left >/dev/null; else swaymsg focus right >/dev/null; fi
        sleep 0.33
        n=$((n + 1))
    done
}
log=$(mktemp /tmp/tolvane-focus-XXXXXX)
# Three focus changes a second for the measured time.
QT_LOGGING_RULES="tolvane.wayland.focus.debug=true" log=$log focus_moves=$((seconds * 3)) \
    run "focus on, 3 changes a second" "$focus_keys"
awk '
    / event / { if (!waiting) { start = $NF; waiting = 1 } }
    / commit / { if (waiting) { d = ($NF - start) / 1000; sum += d; n++; if (d > max) max = d;
                                 v[n] = d; waiting = 0 } }
    END {
        if (n == 0) { print "hole timing: no commit followed an event"; exit }
        # median by insertion sort (n is small)
        for (i = 2; i <= n; i++) { x = v[i]; j = i - 1; while (j > 0 && v[j] > x) { v[j + 1] = v[j]; j-- } v[j + 1] = x }
        printf "hole after the focus event: median %.2f ms, max %.2f ms over %d changes (one frame at 60 Hz: 16.7 ms)\n",
            v[int((n + 1) / 2)], max, n }' "$log"
rm -f "$log"
for c in $clients; do kill "$c" 2>/dev/null || true; done
