#!/bin/sh
# Installs what is missing, builds the program (not the tests) and starts Tolvane. Without a
# display it starts it inside a virtual desktop (Xvfb + openbox + a tray) and saves a screenshot
# of the tray with its menu open.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target tolvane
if [ -n "$DISPLAY" ] || [ -n "$WAYLAND_DISPLAY" ]; then
    exec ./build/tolvane
fi
echo "No display found: starting Tolvane inside a virtual X server (Xvfb + openbox + trayer)."
exec sh scripts/x11-session.sh sh scripts/demo-in-session.sh
