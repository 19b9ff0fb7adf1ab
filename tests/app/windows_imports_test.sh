#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows executable's import table names only DLLs and functions that
# Windows XP x64 has (the list beside this script), so it still loads on every
# system it supports: the calls of newer systems (the display configuration,
# GetDpiForMonitor in shcore.dll) are looked up at run time, never imported.
#   windows_imports_test.sh MINGW_BUILD_DIR ALLOWED_LIST   (empty dir: skipped)
source "$(dirname "$0")/../lib/rig.sh"

[ -n "${1:-}" ] || Skip "QUORVEL_MINGW_BUILD_DIR is not set: no Windows build to read"
exe=$1/app/quorvel.exe
allowed=$2
objdump=x86_64-w64-mingw32-objdump
RequireCommands "$objdump"
RequireProgram quorvel.exe "$exe"
[ -f "$allowed" ] || Fail "no list of allowed imports at $allowed"

# "dll function" per import, the DLL in lower case: the import table's
# "DLL Name:" lines, then one "vma hint name" line per function.
imports=$g_outputDir/imports.txt
"$objdump" -p "$exe" | awk -F'\t' '
    /^\tDLL Name: / { dll = tolower(substr($2, 11)); next }
    dll != "" && NF >= 3 && $2 ~ /^[0-9a-f]+$/ {
        split($3, field, " ")
        if (field[2] != "") print dll, field[2]; else print dll, "ordinal " field[1]
    }' | LC_ALL=C sort -u >"$imports"
Log "$(wc -l <"$imports") imports from $(awk '{print $1}' "$imports" | sort -u | tr '\n' ' ')"

# The table was read at all: the calls every build makes are there.
for expected in "kernel32.dll GetProcAddress" "user32.dll CreateWindowExA" "gdi32.dll BitBlt"; do
    grep -qxF "$expected" "$imports" || Check "$expected is not among the imports read"
done

# The calls of newer systems that the program makes, named when imported.
newer=$(grep -E '^shcore\.dll |^user32\.dll (GetDisplayConfigBufferSizes|QueryDisplayConfig|DisplayConfigGetDeviceInfo)$| GetDpiForMonitor$' \
    "$imports" | tr '\n' ' ')
[ -z "$newer" ] || Check "imports calls that Windows XP x64 lacks, to be looked up at run time: $newer"

# Everything else is in the list.
grep -v '^#' "$allowed" | grep -v '^$' | LC_ALL=C sort -u >"$g_rigDir/allowed.txt"
extra=$(LC_ALL=C comm -23 "$imports" "$g_rigDir/allowed.txt")
if [ -n "$extra" ]; then
    Check "imports not known to be in Windows XP x64:"$'\n'"$extra"
else
    Log "every import is in Windows XP x64"
fi
Finish
