#!/bin/sh
# What the program costs on a Wayland desktop while nothing changes, and while another program
# copies once a second: the main thread's CPU time (schedstat run time; the Wayland connection,
# the tools and the clipboard all run there) and wake-ups (context switches), and the whole
# process's CPU in clock ticks (threads that ended included), per minute, in the private Wayland
# desktop of scripts/wayland-session.sh (headless sway with swaybar).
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
    XDG_CONFIG_HOME="$cfg" QT_QPA_PLATFORM=wayland "$tolvane" >/dev/null 2>&1 &
    pid=$!
    sleep 4
    c0=$(cpu_ns $pid) w0=$(switches $pid) t0=$(ticks $pid)
    i=0
    if [ -n "$copy" ]; then
        while [ $i -lt "$seconds" ]; do
            printf 'copy %s' "$i" | wl-copy
            sleep 1
            i=$((i + 1))
        done
    else
        sleep "$seconds"
    fi
    c1=$(cpu_ns $pid) w1=$(switches $pid) t1=$(ticks $pid)
    kill $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
    rm -rf "$cfg"
    awk -v s="$state" -v c=$((c1 - c0)) -v w=$((w1 - w0)) -v k=$((t1 - t0)) -v hz="$hz" \
        -v t="$seconds" 'BEGIN {
        printf "%-28s main thread %8.3f ms CPU/min %7.1f wake-ups/min; process %6.0f ms CPU/min\n",
            s, c / 1e6 * 60 / t, w * 60 / t, k * 1000 / hz * 60 / t }'
}

echo "tolvane on headless sway, $seconds s per state"
run "idle (every tool off)" ""
run "tint on, nothing changing" "<key>TintScreenEnabled</key><true/>"
run "clipboard, a copy a second" "<key>ClipboardEnabled</key><true/>" copy
