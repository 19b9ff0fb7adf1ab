#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows executable's behaviour under Wine on one screen (Xvfb
# 1024x768): its window covers the screen exactly and shows the pattern; a
# second copy started while it runs exits at once with status 0 and changes
# nothing; Esc ends it with status 0, and so does a left click; after kill -9
# a new copy starts normally. The command line is ignored: a copy started
# with --help and a word shows the pattern all the same. Then the same
# window, Esc and click with openbox managing the screen.
source "$(dirname "$0")/../lib/rig.sh"
source "$(dirname "$0")/lib/behaviour.sh"

RequireCommands Xvfb xwd xwininfo xdotool xdpyinfo xprop openbox wine wineboot wineserver
UseWindowsProgram

screen=1024x768+0+0
StartXvfb 1024x768x24
NewWinePrefix

if StartAndCheckCoverage wine-escape 32 "$screen"; then
    CheckSecondCopy wine-escape
    CheckEndsBy wine-escape escape
    CheckScreenBlack wine-escape
fi
g_program=(wine "$QUORVEL_EXE" --help word)
if StartAndCheckCoverage wine-click 32 "$screen"; then
    CheckEndsBy wine-click click 700 100
    CheckScreenBlack wine-click
fi
g_program=(wine "$QUORVEL_EXE")
if StartAndCheckCoverage wine-kill 32 "$screen"; then
    CheckRestartAfterKill wine-kill 32 "$screen"
fi
StartWindowManager
if StartAndCheckCoverage wine-openbox-escape 32 "$screen"; then
    CheckEndsBy wine-openbox-escape escape
fi
if StartAndCheckCoverage wine-openbox-click 32 "$screen"; then
    CheckEndsBy wine-openbox-click click 100 700
fi
Finish
