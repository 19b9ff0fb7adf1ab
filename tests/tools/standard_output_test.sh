#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What quorvel and quorvel-render print, and where it goes wrong:
# - a write error on standard output (/dev/full, a closed descriptor) is one
#   line "PROGRAM: write error: REASON" on stderr and status 2, as coreutils
#   say it, for --help, --version and --layout alike; the same output to a
#   file is the text with status 0 and no word;
# - an argument echoed in a message cannot forge a second line or flood the
#   terminal: control characters are escaped, a long value is cut with an
#   ellipsis, UTF-8 is kept as it is.
# Only /dev/full is written besides the test's own files; it takes nothing.
#
#   standard_output_test.sh QUORVEL QUORVEL_RENDER
set -u
quorvel=${1:?usage: standard_output_test.sh QUORVEL QUORVEL_RENDER}
render=${2:?usage: standard_output_test.sh QUORVEL QUORVEL_RENDER}

# A value of 100,000 characters, and as much of one as a message shows.
long=$(printf '%*s' 100000 '' | tr ' ' 7)
shown=$(printf '%*s' 64 '' | tr ' ' 7)

# program | arguments (shell words) | stdout: file, full or closed | status |
# stderr, exactly (empty: nothing; SHOWN stands for the 64 characters of a
# long value that are shown, SHOWN-2 for 62 of them)
cases=$(cat <<'EOF'
quorvel | --help | file | 0 |
quorvel | --help | full | 2 | quorvel: write error: No space left on device
quorvel | --help | closed | 2 | quorvel: write error: Bad file descriptor
quorvel | --version | file | 0 |
quorvel | --version | full | 2 | quorvel: write error: No space left on device
quorvel | --version | closed | 2 | quorvel: write error: Bad file descriptor
quorvel-render | --help | file | 0 |
quorvel-render | --help | full | 2 | quorvel-render: write error: No space left on device
quorvel-render | --help | closed | 2 | quorvel-render: write error: Bad file descriptor
quorvel-render | --version | full | 2 | quorvel-render: write error: No space left on device
quorvel-render | --version | closed | 2 | quorvel-render: write error: Bad file descriptor
quorvel-render | 64x48 --layout | file | 0 |
quorvel-render | 64x48 --layout | full | 2 | quorvel-render: write error: No space left on device
quorvel-render | 64x48 --layout | closed | 2 | quorvel-render: write error: Bad file descriptor
quorvel-render | 64x48 -o - | full | 2 | quorvel-render: cannot write to standard output: No space left on device
quorvel-render | 64x48 -o "$PWD/t.png" | closed | 0 |
quorvel | $'a\nquorvel: forged line' | file | 2 | quorvel: unexpected argument 'a\nquorvel: forged line' (see --help)
quorvel | $'--x\e[2J\r\t\x7f' | file | 2 | quorvel: unknown option '--x\x1b[2J\r\t\x7f' (see --help)
quorvel | "--$long" | file | 2 | quorvel: unknown option '--SHOWN-2'… (see --help)
quorvel-render | "${long}x5" | file | 2 | quorvel-render: size 'SHOWN'… is too large: both sides must be 1 to 16384
quorvel-render | $'64\nx48' | file | 2 | quorvel-render: malformed size '64\nx48': expected WIDTHxHEIGHT
quorvel-render | 64x48 --depth $'\xc2\x9b31m\xff' | file | 2 | quorvel-render: unsupported depth '\xc2\x9b31m\xff': use 32, 16, 15 or 8
quorvel-render | "it's\\x" | file | 2 | quorvel-render: malformed size 'it\'s\\x': expected WIDTHxHEIGHT
quorvel-render | 'é×ü' | file | 2 | quorvel-render: malformed size 'é×ü': expected WIDTHxHEIGHT
quorvel-render | 64x48 -o $'no such/\n.png' | file | 2 | quorvel-render: cannot write 'no such/\n.png': No such file or directory
EOF
)

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-standard-output.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

Trim() {
    local text=$1
    text=${text#"${text%%[![:space:]]*}"}
    printf '%s' "${text%"${text##*[![:space:]]}"}"
}

failures=0
total=0
while IFS='|' read -r program words stdoutTo status said; do
    program=$(Trim "$program") words=$(Trim "$words") stdoutTo=$(Trim "$stdoutTo")
    status=$(Trim "$status") said=$(Trim "$said")
    total=$((total + 1))
    eval "arguments=($words)"
    said=${said//SHOWN-2/${shown:2}}
    said=${said//SHOWN/$shown}
    binary=$quorvel
    [ "$program" = quorvel-render ] && binary=$render
    runtime=$work/runtime-$total
    mkdir -m 700 "$runtime"
    rm -f out err
    run=(env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$runtime" QUORVEL_DISPLAY=x11
        ${LSAN_OPTIONS:+LSAN_OPTIONS=$LSAN_OPTIONS} "$binary" "${arguments[@]}")
    code=0
    case $stdoutTo in
        file) "${run[@]}" </dev/null >out 2>err || code=$? ;;
        full) "${run[@]}" </dev/null >/dev/full 2>err || code=$? ;;
        closed) "${run[@]}" </dev/null >&- 2>err || code=$? ;;
    esac
    problems=()
    [ "$code" = "$status" ] || problems+=("exit status $code, expected $status")
    if [ -z "$said" ]; then
        [ ! -s err ] || problems+=("said '$(head -c 300 err)', expected nothing")
    else
        # Exactly one line: the text and its newline.
        printf '%s\n' "$said" | cmp -s - err ||
            problems+=("said '$(head -c 300 err)' ($(wc -l <err) lines), expected exactly '$said'")
    fi
    if [ "$stdoutTo" = file ] && [ "$status" = 0 ] && [[ $words != *-o* ]]; then
        [ -s out ] || problems+=("printed nothing on standard output")
    fi
    name="$program $(printf '%q ' "${arguments[@]}" | head -c 80) >$stdoutTo"
    if [ "${#problems[@]}" -eq 0 ]; then
        echo "PASS  $name"
    else
        echo "FAIL  $name:"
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
