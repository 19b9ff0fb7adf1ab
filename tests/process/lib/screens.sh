# SPDX-License-Identifier: MIT
# The test screens on a real screen: each monitor against quorvel-render
# --screen of its size. Sourced after tests/lib/rig.sh and lib/behaviour.sh.
#
# g_screenDepth: the depth to render for (32, 16, 15 or 8). At 8 the dump is
# of the window g_screenWindow itself, with its own colormap (as
# ComparePattern takes it). g_compareBits "R,G,B": only those top bits count.
g_screenDepth=32
g_screenWindow=""

# The screens' names in key order, as quorvel-render --help lists them.
ScreenNames() {
    "$QUORVEL_RENDER" --help | awk '/^Screens:/ { listed = 1; next } listed { print $2 }'
}

# Renders screen SCREEN of a WIDTHxHEIGHT window once per script and prints
# the file name.
RenderScreen() {
    local size=$1 screen=$2 file="$g_rigDir/screen-$2-$1-$g_screenDepth.png"
    if [ ! -e "$file" ]; then
        "$QUORVEL_RENDER" "$size" --screen "$screen" --depth "$g_screenDepth" -o "$file" \
            >"$g_rigDir/render.log" 2>&1 ||
            Fail "quorvel-render $size --screen $screen --depth $g_screenDepth failed: $(cat "$g_rigDir/render.log")"
    fi
    echo "$file"
}

# True when every monitor ("WIDTHxHEIGHT+X+Y") of the dump SHOT shows screen
# SCREEN exactly; the pattern's ellipse outlines count apart when
# g_screenTolerance is "pattern" (the Windows build's GDI draws its own).
# Writes the actual and diff pictures of the first monitor that differs as
# NAME-monitorK.
ShotShowsScreen() {
    local name=$1 screen=$2 shot=$3
    shift 3
    local monitor i=0 width height x y options
    for monitor in "$@"; do
        IFS='x+' read -r width height x y <<<"$monitor"
        options=(--at "$x,$y")
        [ -z "$g_screenWindow" ] || options=()
        [ -z "$g_compareBits" ] || options+=(--bits "$g_compareBits")
        if [ "$screen" = pattern ] && [ "${g_screenTolerance:-}" = pattern ]; then
            options+=(--pattern "$("$QUORVEL_RENDER" "${width}x${height}" --layout)")
        fi
        "$SCREEN_COMPARE" "$shot" "$(RenderScreen "${width}x${height}" "$screen")" "${options[@]}" \
            --out "$g_outputDir" --name "$name-monitor$i" >"$g_rigDir/compare.log" 2>&1 || return 1
        i=$((i + 1))
    done
}

# Waits up to SECONDS for every monitor to show screen SCREEN (a paint may
# still be on its way); records a failure, with the compare line, if it
# never does.
ExpectScreen() {
    local name=$1 screen=$2 seconds=$3
    shift 3
    local deadline=$(($(NowMs) + seconds * 1000))
    while :; do
        if [ -n "$g_screenWindow" ]; then
            xwd -id "$g_screenWindow" -silent -display "$g_display" >"$g_rigDir/screen.xwd" ||
                Fail "xwd could not read window $g_screenWindow"
        else
            Screenshot "$g_rigDir/screen.xwd"
        fi
        if ShotShowsScreen "$name" "$screen" "$g_rigDir/screen.xwd" "$@"; then
            Log "$name: every monitor shows $screen"
            return 0
        fi
        [ "$(NowMs)" -lt "$deadline" ] || break
        sleep 0.2
    done
    Check "$name: the monitors do not show $screen: $(tail -1 "$g_rigDir/compare.log")"
    return 1
}
