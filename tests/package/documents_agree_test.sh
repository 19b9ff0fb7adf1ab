#!/usr/bin/env bash
# The documents say what the programs do. For quorvel and quorvel-render:
# the options that --help lists are exactly those of the manual page's
# OPTIONS and those the README's section on the program names; the exit
# statuses of --help are exactly those of the manual page's EXIT STATUS and
# of the README's table. quorvel's environment variable and the line a
# second copy prints are in all of them; the desktop entry says how the
# program really ends; the README's picture is what quorvel-render makes.
# The screens that quorvel --list-screens prints are those quorvel-render
# --help lists, in the same order, and each is named in both manual pages
# and the README's region table; every key is named in quorvel --help, the
# manual page and the README.
#
#   documents_agree_test.sh QUORVEL QUORVEL_RENDER SOURCE_DIR MAN_DIR
set -u
[ $# -eq 4 ] || { echo "usage: documents_agree_test.sh QUORVEL QUORVEL_RENDER SOURCE_DIR MAN_DIR" >&2; exit 2; }
quorvel=$(realpath "$1")
render=$(realpath "$2")
source_dir=$(realpath "$3")
man_dir=$(realpath "$4")
readme=$source_dir/README.md
command -v groff >/dev/null || { echo "FAIL: groff is needed"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-documents.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
failures=0
mkdir -m 700 "$work/runtime"

# Runs a program in the scratch folder with no display and a private runtime
# directory, so that nothing it does can reach a desktop or another copy.
Isolated() {
    (cd "$work" && exec env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$work/runtime" \
        ${LSAN_OPTIONS:+LSAN_OPTIONS=$LSAN_OPTIONS} "$@")
}

# Same NAME LEFT RIGHT: passes when the two lists (one item a line) agree.
Same() {
    if [ "$2" = "$3" ]; then
        echo "PASS  $1: $(echo $2)"
    else
        echo "FAIL  $1: [$(echo $2)] against [$(echo $3)]"
        failures=$((failures + 1))
    fi
}

# Holds NAME FILE TEXT: passes when FILE holds TEXT.
Holds() {
    if grep -qF -- "$3" "$2"; then
        echo "PASS  $1"
    else
        echo "FAIL  $1: '$3' is not in $(basename "$2")"
        failures=$((failures + 1))
    fi
}

# The options named in the first column of lines starting "  -" in --help.
HelpOptions() {
    Isolated "$1" --help | grep '^  -' | sed 's/^ *//; s/   .*//' | grep -oE -- '--?[a-z][a-z-]*' | LC_ALL=C sort -u
}

# The exit statuses listed under "Exit status:" in --help.
HelpStatuses() {
    Isolated "$1" --help | sed -n '/^Exit status:/,$p' | sed -n 's/^  \([0-9]\{1,3\}\)  .*/\1/p' | sort -n
}

# Section NAME of a manual page, as plain text.
ManSection() {
    groff -man -Tascii -P-cbou "$1" 2>/dev/null | sed -n "/^$2\$/,/^[A-Z]/p" | sed '1d;$d'
}

# The options that head the tagged paragraphs of a manual page's OPTIONS.
ManOptions() {
    ManSection "$1" OPTIONS | grep -E '^ {7}-' | sed 's/^ *//; s/   .*//' | grep -oE -- '--?[a-z][a-z-]*' |
        LC_ALL=C sort -u
}

# The statuses that head the tagged paragraphs of a manual page's EXIT STATUS.
ManStatuses() {
    ManSection "$1" 'EXIT STATUS' | sed -n 's/^ \{7\}\([0-9]\{1,3\}\)\( .*\)\{0,1\}$/\1/p' | sort -n
}

# The README's section under the heading "## TITLE", up to the next one.
ReadmeSection() {
    awk -v title="## $1" '$0 == title {on = 1; next} /^## / {on = 0} on' "$readme"
}

# The options a README section names: words starting with - or -- after a
# space, a backtick, a bracket or a bar.
ReadmeOptions() {
    ReadmeSection "$1" | grep -oE -- '(^|[][ `|(])--?[a-z][a-z-]*' | sed 's/^[][ `|(]//' |
        LC_ALL=C sort -u
}

# The statuses of column COLUMN (2 quorvel, 3 quorvel-render) of the README's
# exit status table (its rows start with "|") that are not "—".
ReadmeStatuses() {
    awk -F'|' -v column="$(($1 + 1))" '
        /^\|/ && $2 ~ /^ *[0-9]+ *$/ && $column !~ /^ *—? *$/ {gsub(/ /, "", $2); print $2}' "$readme" | sort -n
}

for program in quorvel quorvel-render; do
    binary=$quorvel section="The quorvel command" column=2
    if [ "$program" = quorvel-render ]; then
        binary=$render section="Rendering to a file" column=3
    fi
    page=$man_dir/$program.1
    help=$(HelpOptions "$binary")
    [ -n "$help" ] || { echo "FAIL  $program --help lists no options"; failures=$((failures + 1)); }
    Same "$program: options of --help and of $program(1)" "$help" "$(ManOptions "$page")"
    Same "$program: options of --help and of the README's \"$section\"" "$help" "$(ReadmeOptions "$section")"
    statuses=$(HelpStatuses "$binary")
    [ -n "$statuses" ] || { echo "FAIL  $program --help lists no exit status"; failures=$((failures + 1)); }
    Same "$program: exit statuses of --help and of $program(1)" "$statuses" "$(ManStatuses "$page")"
    Same "$program: exit statuses of --help and of the README's table" "$statuses" "$(ReadmeStatuses "$column")"
done

variable='QUORVEL_DISPLAY=wayland|x11|sdl'
Isolated "$quorvel" --help >"$work/quorvel-help.txt"
ManSection "$man_dir/quorvel.1" ENVIRONMENT >"$work/quorvel-environment.txt"
ManSection "$man_dir/quorvel.1" DESCRIPTION >"$work/quorvel-description.txt"
Holds "quorvel --help names $variable" "$work/quorvel-help.txt" "$variable"
Holds "quorvel(1) ENVIRONMENT names $variable" "$work/quorvel-environment.txt" "$variable"
Holds "the README names $variable" "$readme" "$variable"
second='quorvel: another copy is already showing the pattern on :1'
Holds "quorvel(1) quotes the second copy's line" "$work/quorvel-description.txt" "$second"
Holds "the README quotes the second copy's line" "$readme" "$second"
Holds "the desktop entry says a left click ends it" "$source_dir/packaging/quorvel.desktop" "left click"

screens=$(Isolated "$quorvel" --list-screens | awk '{print $1}')
[ -n "$screens" ] || { echo "FAIL  quorvel --list-screens lists no screen"; failures=$((failures + 1)); }
Same "screens of quorvel --list-screens and of quorvel-render --help" "$screens" \
    "$(Isolated "$render" --help | awk '/^Screens:/ { on = 1; next } on { print $2 }')"
groff -man -Tascii -P-cbou "$man_dir/quorvel.1" >"$work/quorvel-man.txt" 2>/dev/null
groff -man -Tascii -P-cbou "$man_dir/quorvel-render.1" >"$work/quorvel-render-man.txt" 2>/dev/null
grep '^| Screen' "$readme" >"$work/readme-screens.txt"
for screen in $screens; do
    [ "$screen" = pattern ] && continue
    Holds "quorvel(1) names the screen $screen" "$work/quorvel-man.txt" "$screen"
    Holds "quorvel-render(1) names the screen $screen" "$work/quorvel-render-man.txt" "$screen"
    Holds "the README's region table names the screen $screen" "$work/readme-screens.txt" "\`$screen\`"
done
for key in Space Right Down 'Page Down' Left Up 'Page Up' Backspace Home End F1 H; do
    Holds "quorvel --help names the key $key" "$work/quorvel-help.txt" "$key"
    Holds "quorvel(1) names the key $key" "$work/quorvel-man.txt" "$key"
    Holds "the README names the key $key" "$readme" "$key"
done

if Isolated "$render" 1920x1080 -o - 2>"$work/render.err" | cmp -s - "$source_dir/docs/quorvel-1920x1080.png"; then
    echo "PASS  the README's picture is what quorvel-render 1920x1080 makes"
else
    echo "FAIL  the README's picture is not what quorvel-render 1920x1080 makes $(cat "$work/render.err")"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && { echo "PASS: the documents agree with the programs"; exit 0; }
echo "FAIL: $failures checks"
exit 1
