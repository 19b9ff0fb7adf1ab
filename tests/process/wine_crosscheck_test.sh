#!/usr/bin/env bash
# Cross-check of the Windows build with our Linux renders: quorvel.exe under
# Wine, full screen on a private Xvfb of each given size, must show exactly
# what quorvel-render draws for that size and depth. Differences are allowed
# only on ellipse outlines, where the two GDIs may rasterise the curve
# differently; their count is printed for every size. At depth 8 Wine dithers
# palette-relative colours, so there the grey runs and the colour ramps are
# left out and only the static colours are compared.
#
#   wine_crosscheck_test.sh DEPTH SIZE...     DEPTH 24 or 8, SIZE WIDTHxHEIGHT
source "$(dirname "$0")/lib/rig.sh"
source "$(dirname "$0")/lib/behaviour.sh"

depth=${1:?usage: wine_crosscheck_test.sh 24|8 WIDTHxHEIGHT...}
shift
[ "$depth" = 24 ] || [ "$depth" = 8 ] || Fail "depth must be 24 or 8, not $depth"
RequireCommands Xvfb xwd xwininfo xdotool xdpyinfo wine wineboot wineserver
UseWindowsProgram
renderDepth=$([ "$depth" = 8 ] && echo 8 || echo 32)

first=1
for size in "$@"; do
    StartXvfb "${size}x$depth"
    if [ "$first" = 1 ]; then
        NewWinePrefix
        first=0
    fi
    if StartAndCheckCoverage "wine-$size-depth$depth" "$renderDepth" "$size+0+0"; then
        CheckEndsBy "wine-$size-depth$depth" escape
    fi
    StopWine
    StopServer
done
Finish
