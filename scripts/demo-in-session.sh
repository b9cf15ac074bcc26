#!/bin/sh
# Runs inside scripts/x11-session.sh: starts ./build/tolvane as a first-time user would see it,
# answers the welcome alert, opens the tray menu, saves a screenshot to ./tolvane-screenshot.png
# and keeps the program running until Ctrl-C.
# With --check it fails unless the icon embeds in the tray and its menu opens, then ends the
# program and succeeds when it quit cleanly.
cd "$(dirname "$0")/.."
program="${TOLVANE_PROGRAM:-./build/tolvane}"
shot="$(pwd)/tolvane-screenshot.png"
check=""
[ "$1" = "--check" ] && check=1

# Started from the root folder, so nothing it needs may come from the current folder.
case "$program" in
/*) ;;
*) program="$(pwd)/$program" ;;
esac
(cd / && exec "$program") &
pid=$!
trap 'kill "$pid" 2>/dev/null; exit 0' INT TERM

# Polls a command for up to $1 seconds; its output is left in $found.
wait_for() {
    limit=$1
    shift
    n=0
    while [ "$n" -lt $((limit * 50)) ]; do
        found=$("$@" 2>/dev/null) && [ -n "$found" ] && return 0
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "tolvane ended early" >&2
            exit 1
        fi
        sleep 0.02
        n=$((n + 1))
    done
    return 1
}

visible_windows() { xdotool search --onlyvisible --pid "$pid"; }

# The welcome alert: a visible window of ours larger than a tray icon.
alert_window() {
    for w in $(visible_windows); do
        width=$(xwininfo -id "$w" | awk '/Width:/ {print $2}')
        [ "${width:-0}" -gt 64 ] && echo "$w" && return 0
    done
    return 1
}

# The tray icon: our window whose parent chain leads into the tray.
tray_icon() {
    panel=$(xwininfo -root -tree | awk '/\("panel" "trayer"\)/ {print $1; exit}')
    [ -n "$panel" ] || return 1
    xwininfo -tree -id "$panel" | awk '/\("tolvane" "tolvane"\)/ {print $1; exit}'
}

if wait_for 10 alert_window; then
    alert=$found
    echo "Welcome alert is up; pressing OK."
    xdotool windowactivate --sync "$alert" key Return 2>/dev/null || xdotool key Return
else
    echo "no welcome alert appeared (already silenced?)"
fi

if ! wait_for 10 tray_icon; then
    echo "the tray icon did not appear" >&2
    kill "$pid"
    exit 1
fi
icon=$found
eval "$(xwininfo -id "$icon" | awk '/Absolute upper-left X/ {print "x=" $4} /Absolute upper-left Y/ {print "y=" $4}
    /Width:/ {print "w=" $2} /Height:/ {print "h=" $2}')"
echo "Tray icon at ${x},${y} (${w}x${h}); clicking it."
xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1

menu_open() { [ "$(visible_windows | wc -l)" -gt 1 ] && echo open; }
if [ -n "$check" ]; then
    if ! wait_for 10 menu_open; then
        echo "the menu did not open" >&2
        kill "$pid"
        exit 1
    fi
    echo "The menu opened; ending tolvane."
    kill -TERM "$pid"
    status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || echo "tolvane ended with status $status" >&2
    exit "$status"
fi
wait_for 5 menu_open || echo "the menu did not open" >&2
sleep 0.3
import -window root "$shot"
echo "Screenshot saved to $shot"
echo "Tolvane keeps running in the virtual desktop; press Ctrl-C to end it."
wait "$pid"
