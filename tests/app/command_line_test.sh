#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Linux program's command line: --help and -h print the usage, --version
# the version, --list-screens the screens, all with status 0 and without
# opening a display or taking the single-instance lock; a bad value of
# --screen or --cycle, and any other argument, gets one line on stderr and
# status 2. Each case runs with no display at all, where opening one would
# end with status 1 and a line of its own.
#
#   command_line_test.sh QUORVEL VERSION
set -u
quorvel=${1:?usage: command_line_test.sh QUORVEL VERSION}
version=${2:?usage: command_line_test.sh QUORVEL VERSION}

# arguments (shell words) | status | first line of stdout (USAGE: the
# usage's) | stderr
cases=$(cat <<EOF
--help | 0 | USAGE |
-h | 0 | USAGE |
--version | 0 | quorvel $version |
--help --version | 0 | USAGE |
--version -h | 0 | USAGE |
--frobnicate | 2 | | quorvel: unknown option '--frobnicate' (see --help)
-x | 2 | | quorvel: unknown option '-x' (see --help)
--version=2 | 2 | | quorvel: unknown option '--version=2' (see --help)
pattern | 2 | | quorvel: unexpected argument 'pattern' (see --help)
--help extra | 2 | | quorvel: unexpected argument 'extra' (see --help)
'' | 2 | | quorvel: unexpected argument '' (see --help)
--list-screens | 0 | pattern       the geometric test pattern: geometry, sharpness, levels, colours |
--list-screens --list-screens | 0 | pattern       the geometric test pattern: geometry, sharpness, levels, colours |
--screen gamma --help | 0 | USAGE |
--screen | 2 | | quorvel: option '--screen' needs a value (see --help)
--screen gamma --cycle | 2 | | quorvel: option '--cycle' needs a value (see --help)
--screen nosuch | 2 | | quorvel: no screen 'nosuch' (see --list-screens)
--screen 13 | 2 | | quorvel: no screen '13' (see --list-screens)
--screen 0 | 2 | | quorvel: no screen '0' (see --list-screens)
--screen Gamma | 2 | | quorvel: no screen 'Gamma' (see --list-screens)
--screen 'a b' | 2 | | quorvel: no screen 'a b' (see --list-screens)
--screen 'a"b\' | 2 | | quorvel: no screen 'a"b\' (see --list-screens)
--screen '' | 2 | | quorvel: no screen '' (see --list-screens)
--list-screens --screen nosuch | 2 | | quorvel: no screen 'nosuch' (see --list-screens)
--cycle 0 | 2 | | quorvel: --cycle takes whole seconds from 1 to 86400, not '0'
--cycle 1.5 | 2 | | quorvel: --cycle takes whole seconds from 1 to 86400, not '1.5'
--cycle 86401 | 2 | | quorvel: --cycle takes whole seconds from 1 to 86400, not '86401'
--cycle -3 | 2 | | quorvel: --cycle takes whole seconds from 1 to 86400, not '-3'
--screen $'a\nquorvel: forged' | 2 | | quorvel: invalid value 'a\nquorvel: forged' for option '--screen' (see --help)
--cycle $(printf '9%.0s' $(seq 100)) | 2 | | quorvel: invalid value '9999999999999999999999999999999999999999999999999999999999999999'… for option '--cycle' (see --help)
EOF
)

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-command-line.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

Trim() {
    local text=$1
    text=${text#"${text%%[![:space:]]*}"}
    printf '%s' "${text%"${text##*[![:space:]]}"}"
}

failures=0
total=0
while IFS='|' read -r words status first said; do
    words=$(Trim "$words") status=$(Trim "$status") first=$(Trim "$first") said=$(Trim "$said")
    [ "$first" = USAGE ] &&
        first='usage: quorvel [--screen NAME|N] [--cycle SECONDS] | --list-screens | --help | --version'
    total=$((total + 1))
    eval "arguments=($words)"
    runtime=$work/runtime-$total
    mkdir -m 700 "$runtime"
    code=0
    env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$runtime" QUORVEL_DISPLAY=x11 \
        ${LSAN_OPTIONS:+LSAN_OPTIONS=$LSAN_OPTIONS} \
        timeout 20 "$quorvel" "${arguments[@]}" </dev/null >"$work/out" 2>"$work/err" || code=$?
    problems=()
    [ "$code" = "$status" ] || problems+=("exit status $code, expected $status")
    [ "$(head -n 1 "$work/out")" = "$first" ] ||
        problems+=("standard output begins '$(head -n 1 "$work/out")', expected '$first'")
    if [ -z "$first" ] && [ -s "$work/out" ]; then problems+=("wrote to standard output"); fi
    [ "$(cat "$work/err")" = "$said" ] || problems+=("said '$(cat "$work/err")', expected '$said'")
    [ -z "$(ls -A "$runtime")" ] || problems+=("left in the runtime directory: $(ls -A "$runtime")")
    if [ "${#problems[@]}" -eq 0 ]; then
        echo "PASS  quorvel $words"
    else
        echo "FAIL  quorvel $words:"
        printf '        %s\n' "${problems[@]}"
        failures=$((failures + 1))
    fi
done <<<"$cases"

if [ "$failures" -eq 0 ]; then
    echo "PASS: all $total cases"
    exit 0
fi
echo "FAIL: $failures of $total cases"
exit 1
