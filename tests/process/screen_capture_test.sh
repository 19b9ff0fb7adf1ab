#!/usr/bin/env bash
# The screenshot path itself: xwd dumps of private Xvfb servers at depth 24
# (TrueColor, 32 bits per pixel) and depth 8 (PseudoColor with a colormap),
# including widths whose rows are padded, decode to the colours that were
# put on the screen; a colour one step off is reported with the first bad
# pixel.
source "$(dirname "$0")/lib/rig.sh"
RequireCommands Xvfb xwd xsetroot xdpyinfo
RequireProgram screen-compare "${SCREEN_COMPARE:-}"

# Static colours of both depths: black, white, silver, grey, the primaries
# and secondaries at full and half intensity.
colours=(000000 ffffff c0c0c0 808080 ff0000 00ff00 0000ff 800000 008000 000080 ffff00 00ffff ff00ff 808000 008080 800080)

for geometry in 1024x768x24 1366x768x24 1024x768x8 1366x768x8 1023x601x8; do
    StartXvfb "$geometry"
    size=${geometry%x*}
    for colour in "${colours[@]}"; do
        xsetroot -solid "#$colour"
        Screenshot "$g_rigDir/root.xwd"
        status=0
        output=$("$SCREEN_COMPARE" "$g_rigDir/root.xwd" "solid:$colour:$size" \
            --out "$g_outputDir" --name "root-$geometry-$colour") || status=$?
        [ "$status" -eq 0 ] || Check "$geometry: root filled with #$colour: $output"
    done
    # The comparison must see a colour that is one step off.
    xsetroot -solid "#fffffe"
    Screenshot "$g_rigDir/root.xwd"
    status=0
    output=$("$SCREEN_COMPARE" "$g_rigDir/root.xwd" "solid:ffffff:$size" --name "off-by-one-$geometry") || status=$?
    if [ "$status" -ne 1 ] || ! grep -q 'first bad pixel (0, 0) .*: actual #FFFFFE, expected #FFFFFF' <<<"$output"; then
        Check "$geometry: #fffffe against #ffffff gave status $status: $output"
    fi
    StopServer
done
Finish
