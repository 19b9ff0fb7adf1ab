#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The platform layer's folders include only downwards, in the order that
# platform/README.md states:
#   kernel, user -> display -> gdi -> raster, session
# A file may include headers of its own folder and of any folder below its
# own; include/ (win32.h, the public face) and testing/ (the test controls
# and the failure switch, which include only win32.h) are open to all.
# Prints every upward include as FILE: "HEADER" and fails when there is one.
#   layer_order_test.sh PLATFORM_DIR
set -u
platform=${1:?usage: layer_order_test.sh PLATFORM_DIR}
cd "$platform" || exit 2

# Known upward includes, one "FILE HEADER" a line, each to be moved.
allowed=(
    # The headless display's screen read-back composes the shown windows of
    # the window layer: it belongs with the test controls above user/.
    "display/headless/controls.cpp user/window_list.h"
)

# The rank of a folder: a lower number sits higher. Empty for folders open
# to every layer.
Rank() {
    case $1 in
        kernel | user) echo 0 ;;
        display) echo 1 ;;
        gdi) echo 2 ;;
        raster | session) echo 3 ;;
        include | testing) echo "" ;;
        *) echo "?" ;;
    esac
}

files=$(find . -mindepth 2 -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
[ -n "$files" ] || { echo "no sources under $platform"; exit 2; }
failures=0
checked=0
for file in $files; do
    file=${file#./}
    folder=${file%%/*}
    own=$(Rank "$folder")
    if [ "$own" = "?" ]; then
        echo "not in the layer order: $file (add its folder to platform/README.md and here)"
        failures=$((failures + 1))
        continue
    fi
    while IFS= read -r header; do
        checked=$((checked + 1))
        # Relative to the file's own folder first, then to platform/.
        if [ -e "$(dirname "$file")/$header" ]; then
            target=$(realpath --relative-to=. "$(dirname "$file")/$header")
        elif [ -e "$header" ]; then
            target=$header
        elif [ -e "include/$header" ]; then
            target=include/$header
        else
            continue  # generated (the Wayland protocols) or not ours
        fi
        to=$(Rank "${target%%/*}")
        upward=0
        if [ "$folder" = testing ] || [ "$folder" = include ]; then
            # The open folders include only each other.
            [ -z "$to" ] || upward=1
        elif [ -n "$to" ] && [ "${target%%/*}" != "$folder" ] && [ "$to" -le "$own" ]; then
            upward=1
        fi
        [ "$upward" -eq 1 ] || continue
        known=0
        for entry in "${allowed[@]}"; do
            [ "$entry" = "$file $target" ] && known=1
        done
        if [ "$known" -eq 1 ]; then
            echo "known exception: $file: \"$target\""
        else
            echo "upward include: $file: \"$header\" ($folder/ is below ${target%%/*}/)"
            failures=$((failures + 1))
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done
echo "$checked includes of $(wc -w <<<"$files") files checked, $failures upward"
[ "$failures" -eq 0 ]
