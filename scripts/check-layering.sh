#!/bin/sh
# What the build cannot see of the layering. The compiler already refuses Qt, xcb and Xlib
# headers in the program's logic (they are not on its include path); a backend header that
# happens to be plain C++ would still compile there, so this catches those:
# - the program (everything but main(), which chooses the backends) includes no backend,
#   scripted or do-nothing header: it reaches the platform through the src/platform interfaces;
# - the interfaces, the do-nothing and the scripted backends include no real backend header.
root="${1:-.}"
cd "$root/src" || exit 2
status=0
backend='#include *"platform/(qt|x11|linux|testing|null)/'
bad=$(find app settings ui effects power clipboard cleanup uninstaller \( -name '*.cpp' -o -name '*.h' \) \
    -print0 2>/dev/null | xargs -0 -r grep -lE "$backend" | grep -vx 'app/main\.cpp')
if [ -n "$bad" ]; then
    echo "backend headers included by the program (only app/main.cpp chooses backends):"
    echo "$bad"
    status=1
fi
bad=$(find platform -maxdepth 1 \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 -r grep -lE '#include *"platform/(qt|x11|linux|testing)/')
bad="$bad$(find platform/null platform/testing \( -name '*.cpp' -o -name '*.h' \) -print0 2>/dev/null |
    xargs -0 -r grep -lE '#include *"platform/(qt|x11|linux)/')"
if [ -n "$bad" ]; then
    echo "real backend headers included by the interfaces, do-nothing or scripted backends:"
    echo "$bad"
    status=1
fi
[ $status -eq 0 ] && echo "layering ok"
exit $status
