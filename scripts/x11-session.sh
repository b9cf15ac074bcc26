#!/bin/sh
# Runs a command inside a private desktop: Xvfb, a private D-Bus session bus, the xcompmgr
# compositor, the openbox window manager and the trayer tray, with a throw-away HOME.
# Usage: scripts/x11-session.sh COMMAND [ARGS...]
set -e
if [ -z "$TOLVANE_IN_SESSION" ]; then
    export TOLVANE_IN_SESSION=1
    exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" dbus-run-session -- "$0" "$@"
fi

session_home=$(mktemp -d /tmp/tolvane-session-XXXXXX)
export HOME="$session_home/home"
export XDG_RUNTIME_DIR="$session_home/runtime"
export XDG_CONFIG_HOME="$HOME/.config"
mkdir -p "$HOME/.local/share" "$XDG_CONFIG_HOME"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

pids=""
cleanup() {
    for p in $pids; do kill "$p" 2>/dev/null || true; done
    rm -rf "$session_home"
}
trap cleanup EXIT INT TERM

# The server may not answer its first client yet, and a compositor that could not connect
# exits at once: every test of a translucent overlay would then see nothing shown. So the
# display must answer first, and the compositor is started again until its selection window
# (made just before it takes _NET_WM_CM_S0) is there.
i=0
until xdpyinfo >/dev/null 2>&1; do
    i=$((i + 1))
    [ $i -gt 100 ] && { echo "the X server does not answer" >&2; exit 1; }
    sleep 0.05
done
compositor_up() {
    kill -0 "$1" 2>/dev/null && xwininfo -root -children 2>/dev/null | grep -q '"xcompmgr"'
}
tries=0
while :; do
    xcompmgr -n >/dev/null 2>&1 &
    compositor=$!
    i=0
    while [ $i -lt 40 ] && kill -0 "$compositor" 2>/dev/null && ! compositor_up "$compositor"; do
        i=$((i + 1))
        sleep 0.05
    done
    compositor_up "$compositor" && break
    kill "$compositor" 2>/dev/null || true
    tries=$((tries + 1))
    [ $tries -ge 5 ] && { echo "xcompmgr did not start" >&2; exit 1; }
done
pids="$pids $compositor"
openbox >/dev/null 2>&1 &
pids="$pids $!"
i=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    i=$((i + 1))
    [ $i -gt 100 ] && { echo "openbox did not start" >&2; exit 1; }
    sleep 0.05
done
trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
pids="$pids $!"
sleep 0.3

status=0
"$@" || status=$?
exit $status
