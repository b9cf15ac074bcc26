#!/bin/sh
# The program's logic reaches Qt, X11 and D-Bus only through src/platform. Views (the window
# controllers and drawn controls) and main() are the exceptions.
root="${1:-.}"
cd "$root/src" || exit 2
views='^(app/main\.cpp|app/ViewController\.|app/Storyboard\.|ui/DVSwitchButton\.|ui/DVColorWell\.|effects/DV[A-Za-z]*ViewController\.|uninstaller/DVUninstallerViewController\.)'
bad=$(find app settings ui effects power clipboard cleanup uninstaller \( -name '*.cpp' -o -name '*.h' \) -print0 2>/dev/null |
    xargs -0 -r grep -lE '#include *[<"](Q[A-Za-z]*|xcb/|X11/|dbus/)' | grep -vE "$views")
if [ -n "$bad" ]; then
    echo "platform headers used outside src/platform and views:"
    echo "$bad"
    exit 1
fi
echo "layering ok"
