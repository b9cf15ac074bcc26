#!/bin/sh
# Clipboard history cost: tolvane beside CopyQ, each alone in the same private desktop
# (scripts/x11-session.sh: Xvfb, openbox, trayer), with recording on and a new copy from another
# client (xclip) every second. Reported per program and scenario:
#   CPU:  CPU time of the program's processes (user + system, every thread), ms per minute
#   cs/s: context switches of the program's processes (voluntary + involuntary) per second
#   X:    CPU time of the X server over the same stretch, ms per minute
#   kept: copies found in the program's history afterwards
# Scenarios: "copies" (plain text each second), "copies+clear" (HTML each second with automatic
# clearing of formatting on; tolvane only), "idle" (recording on, nothing copied), "idle, off"
# (tolvane with recording off: the figure recording must not raise), "copies, off" (tolvane with
# recording off under the same copies: the floor its X server time is compared with), and the
# bare Qt tray program under the same copies (bench/tools/bare_tray, when built: a Qt client
# that owns and records nothing). The floors run in the same session and run as the rows they
# are compared with.
# Usage: sh bench/clipboard.sh [--seconds N]   (default 60)
# Build first: sh scripts/build.sh (uses ./build/tolvane, or $BUILD_DIR/tolvane, or
# $TOLVANE_BINARY); the bare program is $BUILD_DIR/bench/bare_tray (-DTOLVANE_BENCH=ON)
set -e
cd "$(dirname "$0")/.."
if [ -z "$TOLVANE_IN_SESSION" ]; then
    exec sh scripts/x11-session.sh sh bench/clipboard.sh "$@"
fi

seconds=60
while [ $# -gt 0 ]; do
    case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    *) echo "usage: $0 [--seconds N]" >&2; exit 2 ;;
    esac
done
build="${BUILD_DIR:-build}"
case "$build" in /*) ;; *) build="$(pwd)/$build" ;; esac
tolvane="${TOLVANE_BINARY:-$build/tolvane}"
[ -x "$tolvane" ] || { echo "missing $tolvane: sh scripts/build.sh" >&2; exit 1; }
bare="$build/bench/bare_tray"
[ -x "$bare" ] || { echo "no $bare (-DTOLVANE_BENCH=ON): the bare program's row is left out" >&2; bare=""; }
have_copyq=true
command -v copyq >/dev/null || { echo "copyq is not installed: its rows are left out" >&2; have_copyq=false; }
export QT_QPA_PLATFORM=xcb

# The X server of this session: the Xvfb whose display argument is ours.
xserver=""
for p in $(pgrep -x Xvfb); do
    if tr '\0' '\n' <"/proc/$p/cmdline" 2>/dev/null | grep -qx "$DISPLAY"; then xserver=$p; fi
done

# The process and all its descendants.
tree() {
    ps -e -o pid=,ppid= | awk -v root="$1" '
        { parent[$1] = $2 }
        END {
            keep[root] = 1; changed = 1
            while (changed) { changed = 0
                for (p in parent) if (!(p in keep) && (parent[p] in keep)) { keep[p] = 1; changed = 1 } }
            for (p in keep) print p
        }'
}
# CPU nanoseconds of every thread of the given processes, plus what their reaped children used.
cpu_ns() {
    for p in "$@"; do
        cat /proc/"$p"/task/*/schedstat 2>/dev/null | awk '{ns += $1} END {printf "%.0f\n", ns}'
        awk '{printf "%.0f\n", ($16 + $17) * 10000000}' /proc/"$p"/stat 2>/dev/null
    done | awk '{s += $1} END {printf "%.0f", s}'
}
switches() {
    for p in "$@"; do cat /proc/"$p"/task/*/status 2>/dev/null; done |
        awk '/^(non)?voluntary_ctxt_switches:/ {s += $2} END {printf "%.0f", s}'
}
server_ns() { [ -n "$xserver" ] && cpu_ns "$xserver" || echo 0; }

# A window of another program in front, as when the user copies in an editor.
xmessage -geometry 300x100+200+200 "front window" </dev/null >/dev/null 2>&1 &
front=$!
sleep 1

copier=""
start_copies() { # $1: plain | html
    (
        i=0
        while [ $i -lt "$seconds" ]; do
            if [ "$1" = html ]; then
                printf '<p>copy <b>%s</b> of the bench</p>' "$i" | xclip -selection clipboard -t text/html
            else
                printf 'copy %s of the bench' "$i" | xclip -selection clipboard
            fi
            sleep 1
            i=$((i + 1))
        done
    ) </dev/null >/dev/null 2>&1 &
    copier=$!
}
stop_copies() {
    [ -n "$copier" ] && wait "$copier" 2>/dev/null || true
    copier=""
}

# Measures the process tree of $1 over $seconds while the copies (or nothing) go on.
measure() { # $1 pid, $2 label, $3 scenario, $4 copies: plain | html | none
    pids=$(tree "$1")
    c0=$(cpu_ns $pids); s0=$(switches $pids); x0=$(server_ns); t0=$(date +%s%N)
    [ "$4" != none ] && start_copies "$4"
    sleep "$seconds"
    stop_copies
    pids=$(tree "$1")
    c1=$(cpu_ns $pids); s1=$(switches $pids); x1=$(server_ns); t1=$(date +%s%N)
    awk -v c="$((c1 - c0))" -v s="$((s1 - s0))" -v x="$((x1 - x0))" -v t="$((t1 - t0))" \
        -v label="$2" -v scenario="$3" -v kept="$5" 'BEGIN {
            min = t / 6e10
            printf "%-8s %-13s %10.1f %8.1f %10.1f\n", label, scenario, c / 1e6 / min, s / (t / 1e9), x / 1e6 / min
        }'
}

# --- tolvane, with a fresh store: welcome alert silenced, recording on.
run_tolvane() { # $1 scenario, $2 copies, $3 automatic clearing, $4 recording (true | false)
    home=$(mktemp -d /tmp/tolvane-bench-XXXXXX)
    mkdir -p "$home/.config" "$home/.local/share"
    cat >"$home/store.xml" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>StartMessageAlertSuppression</key><true/>
<key>ClipboardEnabled</key><${4:-true}/>
<key>AutoClearClipboardFormattingEnabled</key><$3/>
</dict></plist>
PLIST
    plistutil -i "$home/store.xml" -o "$home/.config/com.drevalo.Tolvane.plist" -f bin 2>/dev/null ||
        plistutil -i "$home/store.xml" -o "$home/.config/com.drevalo.Tolvane.plist"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" "$tolvane" </dev/null >/dev/null 2>&1 &
    pid=$!
    sleep 2
    line=$(measure "$pid" tolvane "$1" "$2")
    # The store is written lazily; quitting writes what is pending.
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    kept=$(python3 - "$home/.config/com.drevalo.Tolvane.plist" <<'PY' 2>/dev/null || echo "?"
import plistlib, sys
store = plistlib.load(open(sys.argv[1], "rb"))
data = store.get("ClipboardContent")
print(len(plistlib.loads(data)) if data else 0)
PY
)
    rm -rf "$home"
    echo "$line $(printf '%6s' "$kept")"
}

# --- The bare Qt tray program: a Qt client on the same display that owns nothing.
run_bare() { # $1 scenario, $2 copies
    home=$(mktemp -d /tmp/bare-bench-XXXXXX)
    HOME="$home" XDG_CONFIG_HOME="$home" "$bare" </dev/null >/dev/null 2>&1 &
    pid=$!
    sleep 2
    line=$(measure "$pid" bare_tray "$1" "$2")
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -rf "$home"
    echo "$line $(printf '%6s' -)"
}

# --- CopyQ with a fresh HOME (its defaults: it records the clipboard).
run_copyq() { # $1 scenario, $2 copies
    home=$(mktemp -d /tmp/copyq-bench-XXXXXX)
    mkdir -p "$home/.config" "$home/.local/share"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" copyq </dev/null >/dev/null 2>&1 &
    pid=$!
    sleep 4
    kill -0 "$pid" 2>/dev/null || { echo "copyq did not stay up" >&2; return; }
    line=$(measure "$pid" copyq "$1" "$2")
    kept=$(HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" timeout 10 copyq count 2>/dev/null || echo "?")
    left=$(tree "$pid")
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" timeout 10 copyq exit >/dev/null 2>&1 || true
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    # The next server starts only once every process of this one is gone.
    for p in $left; do
        n=0
        while kill -0 "$p" 2>/dev/null && [ $n -lt 50 ]; do sleep 0.1; n=$((n + 1)); done
    done
    rm -rf "$home"
    echo "$line $(printf '%6s' "$kept")"
}

echo "clipboard history, $seconds s per row, one copy a second ($(nproc) cores; X server pid ${xserver:-unknown})"
printf "%-8s %-13s %10s %8s %10s %6s\n" program scenario "CPU ms/min" "cs/s" "X ms/min" kept
run_tolvane copies plain false
run_tolvane copies+clear html true
run_tolvane idle none false
run_tolvane "idle, off" none false false
run_tolvane "copies, off" plain false false
[ -n "$bare" ] && run_bare copies plain
if $have_copyq; then
    run_copyq copies plain
    run_copyq idle none
fi

echo "targets: recording on, nothing copied <= the idle floor (\"idle, off\"); a copy each second:"
echo "         <= 30 CPU ms/min and X ms/min <= 1.2x the same run's floor (\"copies, off\", bare_tray)"

kill "$front" 2>/dev/null || true
