#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Linux program in a Wayland session on a private GNOME Shell
# (lib/gnome.sh: headless, two virtual monitors of 1920x1080 and 1280x1024
# device pixels, scales set through the shell's display configuration):
# - at scales 1, 1.5 and 2 on the first monitor alone, on both at mixed
#   scales, and on both turned to portrait, every monitor equals quorvel-render of its device size
#   pixel for pixel, both in the shell's screenshot of the monitor's area
#   and in a ScreenCast stream of the monitor (the pixels composited for
#   it); Esc through the shell's virtual keyboard ends the program with
#   status 0, and it says nothing;
# - monitors rescaled, added, taken away and turned while it runs: every
#   monitor follows with the pattern of its size, and Esc still ends it.
#
# mutter 43 offers no fractional-scale protocol: at a fractional scale the
# program learns the size from xdg-output's logical size and the configure,
# with wl_output's scale 2. At 1920x1080 and its scale 1.739 mutter draws
# any client's full-width buffer a column short, so that scale is left out.
source "$(dirname "$0")/../lib/rig.sh"
RequireProgram quorvel "${QUORVEL_LINUX:-}"
RequireProgram quorvel-render "${QUORVEL_RENDER:-}"
RequireProgram screen-compare "${SCREEN_COMPARE:-}"
source "$(dirname "$0")/lib/gnome.sh"

escape=0xff1b

# Sends Esc and checks that it ends the program `pid` (run `name`) with
# status 0 and nothing on stderr.
ExpectEndOnEsc() {
    local what=$1 pid=$2 name=$3
    GnomeKeys "$escape" || Check "$what: Esc could not be sent: $(tail -1 "$g_outputDir/keys.log")"
    ExpectEnd "$what: Esc" "$pid" "$name" 5 0 ""
}

StartGnomeShell 1920x1080 1280x1024

# Monitors (CONNECTOR@SCALE[@TURN], side by side from the left): the scale
# is the one the shell offers for the monitor's mode nearest to SCALE, the
# turn in degrees.
layouts=(
    "Meta-0@1"
    "Meta-0@1.5"
    "Meta-0@2"
    "Meta-0@1.5 Meta-1@1"
    "Meta-0@2 Meta-1@1.75"
    "Meta-0@1.5@270 Meta-1@1@90"
)
for layout in "${layouts[@]}"; do
    read -r -a monitors <<<"$layout"
    what="monitors ${layout// /+}"
    name=pixels-${layout//[ @.]/_}
    Log "$what"
    GnomeMonitors "${monitors[@]}"
    StartOnGnome "$name"
    pid=$g_lastPid
    for method in screenshot screencast; do
        ExpectGnomeMonitors "$what" "$name" "$method" "$pid"
    done
    ExpectEndOnEsc "$what" "$pid" "$name"
done

Log "monitors changed while it runs"
name=changes
GnomeMonitors Meta-0@1
StartOnGnome "$name"
pid=$g_lastPid
ExpectGnomeMonitors "started at Meta-0@1" "$name-0" screenshot "$pid"
changes=(
    "Meta-0@1.25"
    "Meta-0@2 Meta-1@1"
    "Meta-0@1.5"
    "Meta-0@1@90"
)
index=0
for layout in "${changes[@]}"; do
    index=$((index + 1))
    read -r -a monitors <<<"$layout"
    GnomeMonitors "${monitors[@]}"
    ExpectGnomeMonitors "changed to ${layout// /+}" "$name-$index" screenshot "$pid"
done
ExpectEndOnEsc "after the changes" "$pid" "$name"

StopGnomeShell
Finish
