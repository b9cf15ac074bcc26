#!/bin/sh
# Builds the .deb from ./build (or $BUILD_DIR) and checks what it ships: the desktop entry and the
# AppStream metadata through their validators. As root (as CI runs) it also installs the package
# with apt, runs the installed `tolvane --version`, starts it in a private X11 session until its
# icon embeds in the tray and its menu opens, and removes the package again.
set -e
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
[ -f "$BUILD_DIR/CMakeCache.txt" ] || cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Everything the package installs must be built (a no-op after scripts/build.sh).
cmake --build "$BUILD_DIR"
rm -f "$BUILD_DIR"/tolvane_*.deb
(cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
deb=$(cd "$BUILD_DIR" && ls "$(pwd)"/tolvane_*.deb)
echo "package: $deb ($(stat -c %s "$deb") bytes)"

contents=$(mktemp -d /tmp/tolvane-package-XXXXXX)
trap 'rm -rf "$contents"' EXIT
# For tools that talk a lot: their words are shown only when they fail.
quietly() { "$@" >"$contents/log" 2>&1 || { cat "$contents/log" >&2; return 1; }; }
dpkg-deb -x "$deb" "$contents"
desktop-file-validate "$contents/usr/share/applications/com.drevalo.Tolvane.desktop"
echo "desktop entry: valid"
appstreamcli validate --no-net "$contents/usr/share/metainfo/com.drevalo.Tolvane.metainfo.xml"
# The tree as installed: the metadata's desktop entry must be there under the name it gives.
quietly appstreamcli validate-tree --no-net "$contents"
echo "installed tree: valid"

if [ "$(id -u)" -ne 0 ]; then
    echo "not root: the package was built and validated but not installed"
    exit 0
fi
if dpkg-query -W -f='${Status}' tolvane 2>/dev/null | grep -q "install ok installed"; then
    # On a developer's machine it may be the user's own copy: leave it. A CI machine only ever
    # has one left over from an interrupted run.
    if [ "$CI" != "true" ]; then
        echo "a tolvane package is installed on this machine already: remove it first (apt-get remove tolvane)" >&2
        exit 1
    fi
    quietly env DEBIAN_FRONTEND=noninteractive apt-get remove -y tolvane
fi
trap 'DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tolvane >/dev/null 2>&1 || true; rm -rf "$contents"' EXIT
quietly env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb"
echo "installed with apt"
version=$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/tolvane --version)
echo "installed: $version"
[ "$version" = "tolvane $(dpkg-deb -f "$deb" Version)" ] || { echo "the installed program has the wrong version" >&2; exit 1; }
TOLVANE_PROGRAM=/usr/bin/tolvane sh scripts/x11-session.sh sh scripts/demo-in-session.sh --check
quietly env DEBIAN_FRONTEND=noninteractive apt-get remove -y tolvane
[ ! -e /usr/bin/tolvane ] || { echo "removing the package left /usr/bin/tolvane behind" >&2; exit 1; }
echo "installed, started in the tray and removed again"
