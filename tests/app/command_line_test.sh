#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Linux program's command line: --help and -h print the usage, --version
# the version, both with status 0 and without opening a display or taking
# the single-instance lock; any other argument gets one line on stderr and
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
    [ "$first" = USAGE ] && first='usage: quorvel [--help | --version]'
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
