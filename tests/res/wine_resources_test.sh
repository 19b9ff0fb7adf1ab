#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The resources of quorvel.rc as the Windows loader finds them: resource_probe.exe,
# made by the Windows build with quorvel.rc linked in, runs under Wine, loads each
# resource by number as the program does, and prints what it got.
# Arguments: the probe (empty: the test skips), the res/ folder.
source "$(dirname "$0")/../lib/rig.sh"

probe=${1:-}
resDir=${2:?the res folder}
[ -n "$probe" ] || Skip "QUORVEL_MINGW_BUILD_DIR is not set: no Windows build to run under Wine"
RequireCommands wine wineboot wineserver Xvfb timeout
RequireProgram resource_probe.exe "$probe"

StartXvfb 1024x768x24
NewWinePrefix

# Generous: only bounds a hang.
if ! actual=$(timeout 120 wine "$probe" 2>"$g_outputDir/probe-stderr.log" | tr -d '\r'); then
    Check "resource_probe.exe failed: $(tail -3 "$g_outputDir/probe-stderr.log")"
fi

manifestSize=$(wc -c <"$resDir/quorvel.manifest")
expected="title 7 Quorvel
class 7 QUORVEL
icon 32x32
icon transparent (0,0) 1 (16,12) 0
icon pixels (3,1)=FFFFFF (29,26)=808080 (24,24)=00FF00 (16,4)=FFFFFF
small size 66x36
small red-rows 20
small colours FF0000=695 EF3131=156 E76363=230 D4A4A4=67 C0C0C0=1228
large size 134x67
large red-rows 40 41
large colours FF0000=3736 EF3131=385 E76363=306 D4A4A4=435 C0C0C0=4116
font size 1140x22
font red-rows
font colours 000000=20572 FFFFFF=4508
strings language 1041 found 60
icon-group language 1041 found 20
icon-image language 1041 found 744
small language 1041 found 3512
large language 1041 found 10176
font language 1041 found 3216
manifest language 1033 found $manifestSize"

if [ "$actual" != "$expected" ]; then
    Check "the loaded resources differ from what quorvel.rc holds (expected, actual):"
    diff <(echo "$expected") <(echo "$actual") >&2 || true
fi
Finish
