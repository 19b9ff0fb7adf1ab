#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-check of the Windows build with our Linux renders: quorvel.exe under
# Wine, full screen on a private Xvfb of each given size, must show exactly
# what quorvel-render draws for that size and depth. Differences are allowed
# only on ellipse outlines, where the two GDIs may rasterise the curve
# differently; their count is printed for every size. At depth 8 Wine dithers
# palette-relative colours, so there the grey runs and the colour ramps are
# left out and only the static colours are compared.
#
# The X depth chooses the render: 15 and 16 bits are 15 and 16, 24 and 30
# are 32 (Wine puts each 8-bit level on a 30-bit screen shifted left by
# two bits, which the dump's top 8 bits give back). On a 16-bit (5-6-5)
# screen Wine's 16-bit bitmaps are 5-5-5, measured: its green keeps 5 bits,
# so there the comparison is of the top 5 bits of each channel.
#
#   wine_crosscheck_test.sh DEPTH SIZE...     DEPTH 8, 15, 16, 24 or 30, SIZE WIDTHxHEIGHT
source "$(dirname "$0")/../lib/rig.sh"
source "$(dirname "$0")/lib/behaviour.sh"

depth=${1:?usage: wine_crosscheck_test.sh 8|15|16|24|30 WIDTHxHEIGHT...}
shift
case $depth in
    8 | 15) renderDepth=$depth ;;
    16)
        renderDepth=16
        g_compareBits=5,5,5
        ;;
    24 | 30) renderDepth=32 ;;
    *) Fail "depth must be 8, 15, 16, 24 or 30, not $depth" ;;
esac
RequireCommands Xvfb xwd xwininfo xdotool xdpyinfo wine wineboot wineserver
UseWindowsProgram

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
