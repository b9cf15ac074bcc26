#!/bin/sh
# Installs what Tolvane needs to build, run and test on Debian 12. Safe to run again.
set -e
BUILD_PACKAGES="cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 libgl-dev \
 libxcb1-dev libxcb-ewmh-dev libxcb-icccm4-dev libxcb-xinput-dev libxcb-screensaver0-dev libxcb-randr0-dev \
 libxcb-shape0-dev libxcb-xfixes0-dev libxcb-res0-dev libxcb-xtest0-dev libx11-dev libx11-xcb-dev libplist-utils \
 libwayland-dev wayland-protocols libicu-dev libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev"
SESSION_PACKAGES="xvfb xauth openbox xcompmgr trayer xdotool xclip x11-utils x11-xserver-utils imagemagick \
 sqlite3 fonts-dejavu-core dbus libglib2.0-bin xdg-utils \
 sway xwayland grim wl-clipboard qt6-wayland wayland-utils weston"
# Building the .deb (dpkg-shlibdeps, file) and checking its desktop entry and AppStream metadata.
PACKAGE_PACKAGES="dpkg-dev file desktop-file-utils appstream"
# Counting the X requests the program makes (bench/clipboard.sh --requests).
BENCH_PACKAGES="xtrace"
missing=""
for p in $BUILD_PACKAGES $SESSION_PACKAGES $PACKAGE_PACKAGES $BENCH_PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    echo "installing:$missing"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi
