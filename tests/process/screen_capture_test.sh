#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The screenshot path itself: xwd dumps of private Xvfb servers at depth 24
# (TrueColor, 32 bits per pixel), depth 8 (PseudoColor with a colormap) and
# depths 15, 16 (16 bits per pixel) and 30 (10 bits a channel), including
# widths whose rows are padded, decode to the colours that were put on the
# screen; a colour one step off is reported with the first bad pixel.
source "$(dirname "$0")/../lib/rig.sh"
RequireCommands Xvfb xwd xsetroot xdpyinfo
RequireProgram screen-compare "${SCREEN_COMPARE:-}"

# Static colours of both depths: black, white, silver, grey, the primaries
# and secondaries at full and half intensity.
colours=(000000 ffffff c0c0c0 808080 ff0000 00ff00 0000ff 800000 008000 000080 ffff00 00ffff ff00ff 808000 008080 800080)
# Colours that 5-5-5 and 5-6-5 screens hold exactly, each channel's bits
# repeated from the top (5-bit 4 is 0x21, 6-bit 32 is 0x82), and the colour
# one step below white there.
highColours=(000000 ffffff ff0000 00ff00 0000ff ffff00 00ffff ff00ff)
colours15=("${highColours[@]}" 212121 848484 c6c6c6 7b7b7b)
colours16=("${highColours[@]}" 211021 848284 c6c3c6 7b7d7b)

for geometry in 1024x768x24 1366x768x24 1024x768x8 1366x768x8 1023x601x8 1024x768x15 1023x601x16 \
    1366x768x30; do
    StartXvfb "$geometry"
    size=${geometry%x*}
    list=("${colours[@]}")
    belowWhite=fffffe
    case ${geometry##*x} in
        15) list=("${colours15[@]}") belowWhite=f7ffff ;;
        16) list=("${colours16[@]}") belowWhite=fffbff ;;
    esac
    for colour in "${list[@]}"; do
        xsetroot -solid "#$colour"
        Screenshot "$g_rigDir/root.xwd"
        status=0
        output=$("$SCREEN_COMPARE" "$g_rigDir/root.xwd" "solid:$colour:$size" \
            --out "$g_outputDir" --name "root-$geometry-$colour") || status=$?
        [ "$status" -eq 0 ] || Check "$geometry: root filled with #$colour: $output"
    done
    # The comparison must see a colour that is one step off.
    xsetroot -solid "#$belowWhite"
    Screenshot "$g_rigDir/root.xwd"
    status=0
    output=$("$SCREEN_COMPARE" "$g_rigDir/root.xwd" "solid:ffffff:$size" --name "off-by-one-$geometry") || status=$?
    if [ "$status" -ne 1 ] || ! grep -qi "first bad pixel (0, 0) .*: actual #$belowWhite, expected #FFFFFF" <<<"$output"; then
        Check "$geometry: #$belowWhite against #ffffff gave status $status: $output"
    fi
    StopServer
done
Finish
