#!/bin/sh
# Runs keyboard_layout_test.exe once for each X keyboard layout it has cases
# for, in an Xvfb of its own whose layout setxkbmap sets before each run:
# Wine reads the X layout when a program starts. The run gets a Wine prefix
# of its own (wineprefix-keys beside the wrapper), whose server lives on
# this display and is ended with it.
#
#   keyboard_layouts.sh path/to/wine-run path/to/keyboard_layout_test.exe
set -u
wine_run=$1
test_exe=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/lib.sh"

unset DISPLAY
start_xvfb || exit 1
export PV_WINEPREFIX="$(dirname "$wine_run")/wineprefix-keys"
status=0
for layout in de gb br jp; do
    echo "== layout $layout"
    if ! setxkbmap -display "$DISPLAY" "$layout"; then
        echo "setxkbmap $layout failed"
        status=1
        continue
    fi
    PV_TEST_XKB_LAYOUT=$layout "$wine_run" "$test_exe" || status=1
done
server=/usr/lib/wine/wineserver
[ -x "$server" ] || server=wineserver
WINEPREFIX=$PV_WINEPREFIX "$server" -k >/dev/null 2>&1
kill "$XVFB_PID" 2>/dev/null
wait "$XVFB_PID" 2>/dev/null
exit $status
