#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Linux program built with ThreadSanitizer, on an Xorg dummy server with
# three monitors (x_paint_steps_test.sh steps): its canvases go out to the
# server from a worker while it makes its next window and reads its input.
# Each monitor must still go straight to its picture, Esc must end the
# program, and nothing may be reported: a data race ends it with status 66
# and its report on stderr.
#   thread_sanitizer_x.sh QUORVEL_TSAN LINUX_BUILD_DIR
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
program=$(realpath "${1:?usage: thread_sanitizer_x.sh QUORVEL_TSAN LINUX_BUILD_DIR}")
linux=$(realpath "${2:?usage: thread_sanitizer_x.sh QUORVEL_TSAN LINUX_BUILD_DIR}")
export QUORVEL_LINUX=$program
export QUORVEL_RENDER=$linux/tools/quorvel-render
export SCREEN_COMPARE=$linux/tests/process/screen-compare
export X_STARTUP_WATCH=$linux/bench/x-startup-watch
export TEST_OUTPUT_DIR=$(dirname "$program")/../output/thread_sanitizer_x
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 ${TSAN_OPTIONS:-}"
bash "$root/tests/process/x_paint_steps_test.sh" steps
status=$?
# The rig's "skipped" is a failure here: test.sh installs the server.
[ "$status" = 0 ] || echo "FAIL: the ThreadSanitizer build on X (status $status)"
exit "$status"
