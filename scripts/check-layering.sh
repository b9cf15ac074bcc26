#!/bin/sh
# What the build cannot see of the layering. CMake refuses links upward (cmake/Layers.cmake) and
# the compiler refuses Qt, xcb and Xlib headers where they are not linked; a header that happens
# to be plain C++ would still compile anywhere, so this checks each folder's includes against the
# folders below it:
#   base <- formats <- layout <- platform (interfaces, null/) <- backends, testing/ <- the program
#   (core) <- views; main() alone chooses the backends.
root="${1:-.}"
cd "$root/src" || exit 2
status=0

# report FOLDER-FILES ALLOWED-PATTERN: every "…" include of the files must match the pattern.
report() {
    files="$1"
    allowed="$2"
    what="$3"
    bad=$(printf '%s\n' $files | xargs -r grep -HnE '#include *"[a-z]+/' |
        grep -vE "#include *\"($allowed)[/A-Za-z0-9_.]*\"" )
    if [ -n "$bad" ]; then
        echo "$what:"
        echo "$bad"
        status=1
    fi
}
sources() { find "$@" \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null; }

report "$(sources base)" 'base/' "base includes only base"
report "$(sources formats)" '(base|formats)/' "formats include only base and formats"
report "$(sources layout)" '(base|formats|layout)/' "the layout includes only base, formats and layout"
report "$(find platform -maxdepth 1 \( -name '*.cpp' -o -name '*.h' \)) $(sources platform/null)" \
    '(base|formats|layout|platform|platform/null)/[A-Za-z]' "the interfaces and do-nothing backends include no backend nor the program"
report "$(sources platform/null)" '(base|formats|layout|platform|platform/null)/' "do-nothing backends"
report "$(sources platform/testing)" '(base|formats|layout|platform/testing|platform/[A-Z])' \
    "the scripted backends include no real backend nor the program"
report "$(sources platform/linux platform/x11 platform/qt)" '(base|formats|layout|platform)/' \
    "backends include no part of the program"

views='app/(Storyboard|ViewController|ViewWindows)|ui/(DVColorWell|DVSwitchButton)|effects/DV[A-Za-z]*ViewController|uninstaller/DVUninstallerViewController'
core=$(sources app settings ui effects power clipboard cleanup uninstaller | grep -vE "^($views)\.(cpp|h)$" | grep -vx 'app/main\.cpp')
report "$core" '(base|formats|layout|platform/[A-Z]|app|settings|ui|effects|power|clipboard|cleanup|uninstaller)' \
    "the program includes no backend"
# The program's logic never includes a view: it reaches windows through app/Windows.h.
bad=$(printf '%s\n' $core | xargs -r grep -HnE "#include *\"($views)\.h\"")
if [ -n "$bad" ]; then
    echo "the program's logic includes views (it opens windows through app/Windows.h):"
    echo "$bad"
    status=1
fi
[ $status -eq 0 ] && echo "layering ok"
exit $status
