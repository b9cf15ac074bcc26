#!/bin/sh
# Runs a command inside a private Wayland desktop: a headless sway (pixman renderer, one
# 1280x800 output, a bar with the tray), run as an unprivileged user because sway refuses root,
# beside a headless weston, which offers none of the wlroots protocols. A private D-Bus session
# bus that the compositor's user may reach too (swaybar hosts the tray on it), and a throw-away
# HOME.
# The command sees WAYLAND_DISPLAY (sway), SWAYSOCK, TOLVANE_WESTON_DISPLAY (weston) and the
# XDG_RUNTIME_DIR that holds both sockets.
# Usage: scripts/wayland-session.sh COMMAND [ARGS...]
set -e

session_home=$(mktemp -d /tmp/tolvane-wayland-XXXXXX)
chmod 755 "$session_home"
export HOME="$session_home/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_RUNTIME_DIR="$session_home/runtime"
mkdir -p "$HOME/.local/share" "$XDG_CONFIG_HOME"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
unset DISPLAY QT_QPA_PLATFORM WAYLAND_DISPLAY SWAYSOCK
export XDG_SESSION_TYPE=wayland

# The compositor's user: sway drops root and refuses to run without doing so.
compositor_user=nobody
compositor_group=nogroup
if [ "$(id -u)" -eq 0 ]; then
    chown "$compositor_user:$compositor_group" "$XDG_RUNTIME_DIR"
fi

cat >"$session_home/sway.conf" <<CONF
output HEADLESS-1 resolution 1280x800 position 0 0
default_border none
focus_follows_mouse no
bar {
    position top
    tray_output *
    status_command while :; do sleep 3600; done
}
CONF

cat >"$session_home/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$session_home/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF

pids=""
# Everything started here ends with the session: the listed processes, and whatever the
# compositor started in turn (swaybar and its status command), found by this session's runtime
# folder in their environment.
session_processes() {
    for p in $(pgrep -u "$compositor_user" 2>/dev/null); do
        tr '\0' '\n' 2>/dev/null <"/proc/$p/environ" | grep -qx "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" &&
            echo "$p"
    done
}
cleanup() {
    for p in $pids $(session_processes); do kill "$p" 2>/dev/null || true; done
    sleep 0.2
    for p in $pids $(session_processes); do kill -9 "$p" 2>/dev/null || true; done
    rm -rf "$session_home"
}
trap cleanup EXIT INT TERM

# Replaces the calling (background) shell, so that $! is the compositor itself.
run_as_compositor() {
    if [ "$(id -u)" -eq 0 ]; then
        exec setpriv --reuid="$compositor_user" --regid="$compositor_group" --clear-groups \
            env HOME="$XDG_RUNTIME_DIR" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" "$@"
    else
        exec "$@"
    fi
}

dbus-daemon --config-file="$session_home/bus.conf" --nofork --nopidfile >/dev/null 2>&1 &
pids="$pids $!"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$session_home/bus"
i=0
until [ -S "$session_home/bus" ]; do
    i=$((i + 1))
    [ $i -gt 100 ] && { echo "the session bus did not start" >&2; exit 1; }
    sleep 0.05
done

WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    run_as_compositor sway -c "$session_home/sway.conf" >"$session_home/sway.log" 2>&1 &
pids="$pids $!"
weston --backend=headless-backend.so --socket=wayland-w --idle-time=0 \
    >"$session_home/weston.log" 2>&1 &
pids="$pids $!"

i=0
until [ -S "$XDG_RUNTIME_DIR/wayland-1" ] && ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock >/dev/null 2>&1 \
    && [ -S "$XDG_RUNTIME_DIR/wayland-w" ]; do
    i=$((i + 1))
    if [ $i -gt 200 ]; then
        echo "the compositors did not start" >&2
        cat "$session_home/sway.log" "$session_home/weston.log" >&2
        exit 1
    fi
    sleep 0.05
done
export WAYLAND_DISPLAY=wayland-1
SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock | head -n 1)
export SWAYSOCK
export TOLVANE_WESTON_DISPLAY=wayland-w
sleep 0.3

status=0
"$@" || status=$?
exit $status
