#!/bin/sh
# What opening the tray menu costs, beside a bare Qt tray program (the floor) and CopyQ, with
# 500 applications installed as desktop entries in the user's data folder, in one private
# desktop (scripts/x11-session.sh). Medians of the rounds.
#   D-Bus (a StatusNotifierItem host drawing the menu from DBusMenu, played by
#   bench/tools/menu_host): AboutToShow + GetLayout of the root at the first and the later
#   openings, the rows exported, the submenus a person opens most (the uninstall list, the
#   blacklist's applications), and the private dirty memory after 10 and after all openings;
#   "no-sub ms": the later openings of the root when no submenu is opened between them, as the
#   host does for the floor and CopyQ, which have none of these submenus.
#   XEmbed (trayer): a click on the icon to the menu window mapped, first and later openings.
# Usage: sh bench/menu.sh [--rounds N] [--opens N] [--apps N]   (defaults: 3, 200, 500)
# Build first: BUILD_DIR=build-bench sh scripts/build.sh -DTOLVANE_BENCH=ON
# CopyQ is optional (Debian package copyq); its rows are left out when it is missing.
# The dirty memory after the 10th opening still grows while glibc's per-thread caches of freed
# blocks (tcache, at most 7 blocks of each size up to 1 kB per thread) fill with the sizes an
# opening with its submenus frees: by a few hundred kB over the first ~1,200 openings, flat
# after that (the root alone stays flat). To tell that growth from a leak, run with
# GLIBC_TUNABLES=glibc.malloc.tcache_count=0 (no such caches): the growth is then a few kB.
# MENU_HOST_TRACE=N prints the dirty memory every N openings.
set -e
cd "$(dirname "$0")/.."
if [ -z "$TOLVANE_IN_SESSION" ]; then
    exec sh scripts/x11-session.sh sh bench/menu.sh "$@"
fi
rounds=3
opens=200
apps=500
while [ $# -gt 0 ]; do
    case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --opens) opens=$2; shift 2 ;;
    --apps) apps=$2; shift 2 ;;
    *) echo "usage: $0 [--rounds N] [--opens N] [--apps N]" >&2; exit 2 ;;
    esac
done
build="${BUILD_DIR:-build-bench}"
tolvane="${TOLVANE_BINARY:-$build/tolvane}"
bare="$build/bench/bare_tray"
host="$build/bench/menu_host"
for p in "$tolvane" "$bare" "$host"; do
    [ -x "$p" ] || { echo "missing $p: BUILD_DIR=$build sh scripts/build.sh -DTOLVANE_BENCH=ON" >&2; exit 1; }
done
copyq=$(command -v copyq || true)

# The welcome alert silenced.
store="$XDG_CONFIG_HOME/com.drevalo.Tolvane.plist"
cat >"$store.xml" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>StartMessageAlertSuppression</key><true/></dict></plist>
PLIST
plistutil -i "$store.xml" -o "$store" -f bin 2>/dev/null || plistutil -i "$store.xml" -o "$store"
rm -f "$store.xml"

# Applications the user installed: an entry each in this session's data folder, its program in
# the user's home (where the program looks for the user's own programs; nothing is written
# there: only the entry's text names the place).
export XDG_DATA_HOME="$HOME/.local/share"
entries="$XDG_DATA_HOME/applications"
mkdir -p "$entries"
real_home=$(getent passwd "$(id -u)" | cut -d: -f6)
i=0
while [ $i -lt "$apps" ]; do
    printf '[Desktop Entry]\nType=Application\nName=Application %s\nExec=%s\n' \
        "$i" "$real_home/.local/opt/tolvane-bench-app$i/run" >"$entries/app$i.desktop"
    i=$((i + 1))
done
# The program trusts what it kept of a folder only once the folder has been still for two
# seconds (a change within the file system's time granularity would not show): the entries
# settle before the first opening, as those of a user who installed them earlier would.
settle=3
sleep "$settle"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

# Rounds of menu_host dbus for one program: the medians of each column.
dbus_rounds() {
    out=$(mktemp)
    r=0
    while [ $r -lt "$rounds" ]; do
        "$host" dbus "$opens" "$@" >>"$out"
        r=$((r + 1))
    done
    line=""
    for col in 1 2 3 4 5 6 7; do
        line="$line $(awk -v c=$col '{print $c}' "$out" | median)"
    done
    rm -f "$out"
    echo "$line"
}

panel=$(xwininfo -root -tree | awk '/\("panel" "trayer"\)/ {print $1; exit}')
# Rounds of clicks on the program's icon in the XEmbed tray (WM_CLASS $1): first and later.
xembed_rounds() {
    class=$1
    shift
    out=$(mktemp)
    r=0
    while [ $r -lt "$rounds" ]; do
        "$@" >/dev/null 2>&1 &
        pid=$!
        n=0
        icon=""
        while [ -z "$icon" ] && [ $n -lt 200 ]; do
            icon=$(xwininfo -tree -id "$panel" 2>/dev/null | awk -v c="(\"$class\" " 'index($0, c) {print $1; exit}')
            n=$((n + 1))
            sleep 0.05
        done
        sleep 2
        if [ -n "$icon" ]; then
            geometry=$(xwininfo -id "$icon")
            x=$(echo "$geometry" | awk '/Absolute upper-left X/ {print $4}')
            y=$(echo "$geometry" | awk '/Absolute upper-left Y/ {print $4}')
            w=$(echo "$geometry" | awk '/Width:/ {print $2}')
            h=$(echo "$geometry" | awk '/Height:/ {print $2}')
            "$host" xembed 11 $((x + w / 2)) $((y + h / 2)) >>"$out" || true
        fi
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        sleep 0.5
        r=$((r + 1))
    done
    echo "$(awk '{print $1}' "$out" | median) $(awk '{print $2}' "$out" | median)"
    rm -f "$out"
}

t=$(dbus_rounds "$tolvane")
tr=$(MENU_HOST_ROOT_ONLY=1 dbus_rounds "$tolvane")
b=$(dbus_rounds "$bare")
c=""
[ -n "$copyq" ] && c=$(dbus_rounds "$copyq" --start-server)
tx=$(xembed_rounds tolvane "$tolvane")
bx=$(xembed_rounds bare_tray "$bare")
cx=""
[ -n "$copyq" ] && cx=$(xembed_rounds copyq "$copyq" --start-server)

{
    echo "Tray menu, $apps applications (written ${settle} s before the first round), $opens openings x $rounds rounds (medians):"
    printf '%-10s %9s %9s %9s %6s %9s %8s %10s %10s %9s %9s\n' program "first ms" "later ms" \
        "no-sub ms" rows "uninst ms" "sub rows" "dirty10 kB" "dirtyN kB" "xembed 1" "xembed n"
    # shellcheck disable=SC2086
    tr_later=$(set -- $tr; echo "$2")
    for row in "tolvane|$t|$tx" "bare_tray|$b|$bx" "copyq|$c|$cx"; do
        name=${row%%|*}
        rest=${row#*|}
        d=${rest%%|*}
        x=${rest#*|}
        [ -z "$d" ] && continue
        # shellcheck disable=SC2086
        set -- $d $x
        nosub=$2
        [ "$name" = tolvane ] && nosub=$tr_later
        printf '%-10s %9s %9s %9s %6s %9s %8s %10s %10s %9s %9s\n' "$name" "$1" "$2" "$nosub" "$3" \
            "$4" "$5" "$6" "$7" "${8:--}" "${9:--}"
    done
    echo "targets: D-Bus first and later <= CopyQ's; uninstall list <= 10 ms; XEmbed later <= 2x the floor;"
    echo "         dirty growth from the 10th to the last opening <= 100 kB"
}
