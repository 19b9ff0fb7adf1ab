#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# quorvel-render built with ThreadSanitizer, at sizes whose canvas is drawn
# in bands on worker threads (and sent in bands to the screen): each render
# must end with status 0, write its picture and print nothing, so no data
# race was reported.
#   thread_sanitizer_renders.sh QUORVEL_RENDER
set -u
render=$1
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
failed=0
for args in "3840x2160" "3840x2160 --depth 8" "2160x3840 --depth 16" "1024x768" "7680x4320"; do
    # shellcheck disable=SC2086
    TSAN_OPTIONS="halt_on_error=1 exitcode=66 ${TSAN_OPTIONS:-}" \
        "$render" $args -o "$dir/picture.png" 2>"$dir/stderr"
    status=$?
    if [ "$status" -ne 0 ] || [ -s "$dir/stderr" ] || [ ! -s "$dir/picture.png" ]; then
        echo "FAIL: quorvel-render $args: status $status"
        head -c 4000 "$dir/stderr"
        failed=1
    else
        echo "ok: quorvel-render $args"
    fi
    rm -f "$dir/picture.png"
done
exit "$failed"
