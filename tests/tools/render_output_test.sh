#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# quorvel-render -o on every kind of target, as root and as an unprivileged
# user. Each case gives the exit status, the one line on stderr, where the
# bytes must arrive (equal to a render into a new file) and what must be
# left in the case's folder: every entry's type, mode, owner, link count and
# content. Devices and full disks are cases inside a private mount namespace,
# on a tmpfs over the case's folder, with nodes the test made there: no real
# device, FIFO or system file is ever written. /dev/stdout itself is only
# written as an unprivileged user, who could not replace it.
#
# A file size limit (ulimit -f) and a full disk are errors like any other:
# one line, status 2, the old file byte for byte as it was under every name
# it has, no temporary file left.
#
# Then SIGINT, SIGTERM and SIGHUP while a large picture is being written:
# the old file stays as it was and no temporary file is left; with SIGHUP
# ignored from the start (nohup), SIGHUP changes nothing.
#
#   render_output_test.sh QUORVEL_RENDER SOCKET_SINK FAILING_WRITES
set -u
umask 022

render=$(realpath "${1:?usage: render_output_test.sh QUORVEL_RENDER SOCKET_SINK FAILING_WRITES}")
sink=$(realpath "${2:?usage: render_output_test.sh QUORVEL_RENDER SOCKET_SINK FAILING_WRITES}")
failingWrites=$(realpath "${3:?usage: render_output_test.sh QUORVEL_RENDER SOCKET_SINK FAILING_WRITES}")
user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)

# name | where | as | size | setup (shell, run in the folder) | target | stdout | status | says | arrives | left
# where: "-" for a folder in the test's own tree, "ns:SIZE" for a tmpfs of
#   SIZE over it in a private mount namespace;
# as: root or nobody, then "-f N" for a file size limit of N KiB (ulimit -f),
#   "tear N" for a write error after N bytes of the in-place write, "fsync"
#   for a failing sync (FAILING_WRITES preloaded);
# setup: $oldPicture is a small PNG to copy as an old file;
# stdout: file, pipe, tty, full (/dev/full) or closed; arrives: the path (in the folder) or "stdout" or
#   "got" (what a reader or listener received) that must hold the picture,
#   or "-"; stdout must stay empty unless it is where the picture arrives;
# left: "path type mode owner links what" per entry, ";" between entries;
#   what: ref (the picture), old (the old content), oldpng ($oldPicture), big
#   (the 1920x1080 picture), the target of a link,
#   a device's numbers, or "-".
cases=$(cat <<'EOF'
new file | - | root | 64x48 | : | t.png | file | 0 | | t.png | t.png file 644 root 1 ref
0600 file keeps its mode | - | root | 64x48 | echo old >t; chmod 600 t | t | file | 0 | | t | t file 600 root 1 ref
0444 file, root writes it as cp does | - | root | 64x48 | echo old >t; chmod 444 t | t | file | 0 | | t | t file 444 root 1 ref
0444 file of the user's own, refused as cp refuses it | - | nobody | 64x48 | chmod 777 .; echo old >t; chmod 444 t; chown nobody: t | t | file | 2 | Permission denied | - | t file 444 nobody 1 old
another user's 0644 file in a folder the user may write, refused | - | nobody | 64x48 | chmod 777 .; echo old >t | t | file | 2 | Permission denied | - | t file 644 root 1 old
user's 0640 file in the user's folder, replaced with its mode | - | nobody | 64x48 | chmod 777 .; echo old >t; chmod 640 t; chown nobody: t | t | file | 0 | | t | t file 640 nobody 1 ref
writable file in a folder the user may not write, written in place | - | nobody | 64x48 | echo old >t; chmod 666 t | t | file | 0 | | t | t file 666 root 1 ref
another user's writable file in a writable folder keeps its owner | - | nobody | 64x48 | chmod 777 .; echo old >t; chmod 666 t | t | file | 0 | | t | t file 666 root 1 ref
new file in a folder the user may not write, refused | - | nobody | 64x48 | : | t.png | file | 2 | Permission denied | - | 
symlink to a file in another folder | - | root | 64x48 | mkdir sub; echo old >sub/t; ln -s sub/t link | link | file | 0 | | sub/t | link link 777 root 1 ->sub/t; sub dir 755 root 2 -; sub/t file 644 root 1 ref
chain of relative symlinks | - | root | 64x48 | mkdir a b; echo old >b/t; ln -s ../b/t a/l2; ln -s a/l2 l1 | l1 | file | 0 | | b/t | a dir 755 root 2 -; a/l2 link 777 root 1 ->../b/t; b dir 755 root 2 -; b/t file 644 root 1 ref; l1 link 777 root 1 ->a/l2
dangling symlink, its target made | - | root | 64x48 | mkdir sub; ln -s sub/new.png link | link | file | 0 | | sub/new.png | link link 777 root 1 ->sub/new.png; sub dir 755 root 2 -; sub/new.png file 644 root 1 ref
dangling symlink into a missing folder | - | root | 64x48 | ln -s gone/new.png link | link | file | 2 | No such file or directory | - | link link 777 root 1 ->gone/new.png
symlink loop | - | root | 64x48 | ln -s b a; ln -s a b | a | file | 2 | Too many levels of symbolic links | - | a link 777 root 1 ->b; b link 777 root 1 ->a
hard link, both names get the picture | - | root | 64x48 | echo old >t; ln t u | t | file | 0 | | t | t file 644 root 2 ref; u file 644 root 2 ref
folder in the way | - | root | 64x48 | mkdir t | t | file | 2 | Is a directory | - | t dir 755 root 2 -
FIFO with a reader | - | root | 64x48 | mkfifo f; timeout 10 cat f >"$got" & | f | file | 0 | | got | f fifo 644 root 1 -
socket with a listener | - | root | 64x48 | "$sink" s >"$got" & for i in $(seq 1000); do [ -S s ] && break; sleep 0.01; done | s | file | 0 | | got | s socket 755 root 1 -
socket nobody listens on | - | root | 64x48 | "$sink" s --refuse | s | file | 2 | Connection refused | - | s socket 755 root 1 -
character device that takes everything (1:3) | ns:1m | root | 64x48 | mknod n c 1 3 | n | file | 0 | | - | n char 644 root 1 1:3
character device that is always full (1:7) | ns:1m | root | 64x48 | mknod n c 1 7 | n | file | 2 | No space left on device | - | n char 644 root 1 1:7
block device without a driver (0:0) | ns:1m | root | 64x48 | mknod n b 0 0 | n | file | 2 | No such device or address | - | n block 644 root 1 0:0
full disk keeps the old file | ns:16k | root | 1920x1080 | echo old >t | t | file | 2 | No space left on device | - | t file 644 root 1 old
full disk keeps a hard-linked old file | ns:16k | root | 1920x1080 | echo old >t; ln t u | t | file | 2 | No space left on device | - | t file 644 root 2 old; u file 644 root 2 old
full disk keeps a hard-linked old picture | ns:16k | root | 1920x1080 | cp "$oldPicture" t; ln t u | t | file | 2 | No space left on device | - | t file 644 root 2 oldpng; u file 644 root 2 oldpng
file size limit keeps a hard-linked old picture | - | root -f 100 | 7680x4320 | cp "$oldPicture" t; ln t u | t | file | 2 | File too large | - | t file 644 root 2 oldpng; u file 644 root 2 oldpng
file size limit keeps an old picture and leaves no temporary file | - | root -f 100 | 7680x4320 | cp "$oldPicture" t | t | file | 2 | File too large | - | t file 644 root 1 oldpng
file size limit, a new file leaves nothing | - | root -f 100 | 7680x4320 | : | t.png | file | 2 | File too large | - | 
hard-linked file the user may write but not read, refused: its old contents could not be kept | - | nobody | 64x48 | chmod 777 .; echo old >t; chown nobody: t; chmod 200 t; ln t u | t | file | 2 | cannot be read to keep its old contents | - | t file 200 nobody 2 old; u file 200 nobody 2 old
write error half-way puts a hard-linked old picture back | - | root tear 200 | 1920x1080 | cp "$oldPicture" t; ln t u | t | file | 2 | Input/output error; its old contents were put back | - | t file 644 root 2 oldpng; u file 644 root 2 oldpng
failed sync after a cut puts the longer old picture back | - | root fsync | 32x24 | cp "$(Reference 1920x1080)" t; ln t u | t | file | 2 | Input/output error; its old contents were put back | - | t file 644 root 2 big; u file 644 root 2 big
- to a pipe | - | root | 64x48 | : | - | pipe | 0 | | stdout | 
- to a file | - | root | 64x48 | : | - | file | 0 | | stdout | 
- to a terminal, refused | - | root | 64x48 | : | - | tty | 2 | will not write a PNG to a terminal | - | 
- with standard output closed | - | root | 64x48 | : | - | closed | 2 | Bad file descriptor | - | 
- to /dev/full | - | root | 64x48 | : | - | full | 2 | cannot write to standard output: No space left on device | - | 
/dev/stdout to a pipe | - | nobody | 64x48 | : | /dev/stdout | pipe | 0 | | stdout | 
/dev/stdout to a file | - | nobody | 64x48 | : | /dev/stdout | file | 0 | | stdout | 
link to /proc/self/fd/1 to a file | - | root | 64x48 | ln -s /proc/self/fd/1 so | so | file | 0 | | stdout | so link 777 root 1 ->/proc/self/fd/1
link to /dev/fd/1 to a pipe | - | root | 64x48 | ln -s /dev/fd/1 so | so | pipe | 0 | | stdout | so link 777 root 1 ->/dev/fd/1
link to /proc/self/fd/1 on a terminal, refused | - | root | 64x48 | ln -s /proc/self/fd/1 so | so | tty | 2 | will not write a PNG to the terminal | - | so link 777 root 1 ->/proc/self/fd/1
EOF
)

# signal | how the program starts | status | left
signalCases=$(cat <<'EOF'
TERM | --default-signal=TERM | 143 | t file 644 root 1 old
INT | --default-signal=INT | 130 | t file 644 root 1 old
HUP | --default-signal=HUP | 129 | t file 644 root 1 old
HUP | --ignore-signal=HUP | 0 | t file 644 root 1 ref
EOF
)
signalSize=8192x8192

Trim() {
    local text=$1
    text=${text#"${text%%[![:space:]]*}"}
    printf '%s' "${text%"${text##*[![:space:]]}"}"
}

# The picture of SIZE, rendered once into a new file.
Reference() {
    local file=$work/reference-$1.png
    if [ ! -s "$file" ]; then
        "$render" "$1" -o "$file" >/dev/null 2>&1 &&
            [ "$(od -An -tx1 -N8 "$file" | tr -d ' \n')" = 89504e470d0a1a0a ] ||
            { echo "FAIL  cannot render the reference $1" >&2; exit 1; }
    fi
    printf '%s' "$file"
}

# The old picture some cases start from, rendered once.
OldPicture() {
    local file=$work/old-picture.png
    [ -s "$file" ] || "$render" 32x24 -o "$file" >/dev/null 2>&1 ||
        { echo "FAIL  cannot render the old picture" >&2; exit 1; }
    printf '%s' "$file"
}

# Every entry below FOLDER, one "path type mode owner links what" each,
# sorted and joined with "; ".
Describe() {
    local folder=$1 reference=$2 entry path kind mode owner links numbers what lines=()
    while IFS= read -r entry; do
        path=${entry#./}
        IFS='|' read -r kind mode owner links numbers < <(stat -c '%F|%a|%U|%h|%t:%T' "$folder/$path")
        case $kind in
            "regular file" | "regular empty file") kind=file ;;
            "symbolic link") kind=link ;;
            "character special file") kind=char ;;
            "block special file") kind=block ;;
            directory) kind=dir ;;
        esac
        case $kind in
            file)
                if cmp -s "$folder/$path" "$reference"; then what=ref
                elif printf 'old\n' | cmp -s - "$folder/$path"; then what=old
                elif cmp -s "$folder/$path" "$work/old-picture.png"; then what=oldpng
                elif cmp -s "$folder/$path" "$work/reference-1920x1080.png"; then what=big
                else what="other($(stat -c %s "$folder/$path") bytes)"
                fi ;;
            link) what="->$(readlink "$folder/$path")" ;;
            char | block) what=$numbers ;;
            *) what=- ;;
        esac
        lines+=("$path $kind $mode $owner $links $what")
    done < <(cd "$folder" && find . -mindepth 1 | LC_ALL=C sort)
    Trim "$(printf '%s; ' "${lines[@]}" | sed 's/; $//')"
}

# Runs one case of the table, given as its line; prints FAIL lines and
# returns 1 when anything is wrong.
RunCase() {
    local name where as size setup target stdoutTo status says arrives left
    IFS='|' read -r name where as size setup target stdoutTo status says arrives left <<<"$1"
    for field in name where as size setup target stdoutTo status says arrives left; do
        printf -v "$field" '%s' "$(Trim "${!field}")"
    done
    local reference
    reference=$(Reference "$size") || return 1
    local tag
    tag=$(printf '%s' "$name" | tr -c 'A-Za-z0-9' '_')
    local d=$work/$tag out=$work/$tag.out err=$work/$tag.err
    export got=$work/$tag.got sink
    mkdir "$d" || return 1
    if [ "$where" != - ]; then
        mount -t tmpfs -o "size=${where#ns:},mode=0755" quorvel-render-test "$d" || return 1
        [ "$(stat -f -c %T "$d")" = tmpfs ] || { echo "FAIL  $name: no tmpfs over $d"; return 1; }
    fi
    local run=() faults=() words i
    read -r -a words <<<"$as"
    as=${words[0]}
    [ "$as" = nobody ] && run=("${user[@]}")
    run+=("$render" "$size" -o "$target")
    for ((i = 1; i < ${#words[@]}; i++)); do
        case ${words[i]} in
            -f) run=(bash -c 'ulimit -f "$0" && exec "$@"' "${words[++i]}" "${run[@]}") ;;
            tear) faults+=(QUORVEL_TEST_TEAR_AFTER="${words[++i]}") ;;
            fsync) faults+=(QUORVEL_TEST_FAIL_FSYNC=1) ;;
        esac
    done
    # Preloaded before a sanitizer's runtime, which then must not insist on
    # coming first.
    [ "${#faults[@]}" -eq 0 ] || run=(env LD_PRELOAD="$failingWrites"
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" "${faults[@]}" "${run[@]}")
    local oldPicture
    oldPicture=$(OldPicture) || return 1

    # In this shell, so that the wait below waits for what the setup started.
    local here=$PWD
    cd "$d" && eval "$setup" || { cd "$here"; echo "FAIL  $name: setup failed"; return 1; }
    cd "$here" || return 1
    local code
    case $stdoutTo in
        file) (cd "$d" && exec "${run[@]}" </dev/null >"$out" 2>"$err"); code=$? ;;
        pipe) (cd "$d" && exec "${run[@]}" </dev/null 2>"$err") | cat >"$out"; code=${PIPESTATUS[0]} ;;
        closed) : >"$out"; (cd "$d" && exec "${run[@]}" </dev/null >&- 2>"$err"); code=$? ;;
        full) : >"$out"; (cd "$d" && exec "${run[@]}" </dev/null >/dev/full 2>"$err"); code=$? ;;
        tty)
            (cd "$d" && exec script -qec "$(printf '%q ' "${run[@]}") 2>$(printf '%q' "$err")" /dev/null \
                </dev/null >"$out"); code=$? ;;
    esac
    wait  # for a reader or listener the setup started

    local problems=()
    [ "$code" = "$status" ] || problems+=("exit status $code, expected $status")
    local said
    said=$(cat "$err")
    if [ "$status" = 0 ]; then
        [ -z "$said" ] || problems+=("said: $said")
    elif [ "$(wc -l <"$err")" != 1 ] || [[ $said != "quorvel-render: "*"$says"* ]]; then
        problems+=("said '$said', expected one line with '$says'")
    fi
    case $arrives in
        -) ;;
        stdout) cmp -s "$out" "$reference" || problems+=("standard output is not the picture ($(stat -c %s "$out") bytes)") ;;
        got) cmp -s "$got" "$reference" || problems+=("the reader got $(stat -c %s "$got" 2>/dev/null || echo no) bytes, not the picture") ;;
        *) cmp -s "$d/$arrives" "$reference" || problems+=("$arrives is not the picture") ;;
    esac
    if [ "$arrives" != stdout ] && [ -s "$out" ]; then
        problems+=("wrote $(stat -c %s "$out") bytes to standard output")
    fi
    Verdict "$name" "$d" "$reference" "$left"
}

# Adds to the array `problems` when FOLDER does not hold what LEFT describes,
# then prints the case's verdict; returns 1 on any problem.
Verdict() {
    local name=$1 folder=$2 reference=$3 left=$4 found
    found=$(Describe "$folder" "$reference")
    [ "$found" = "$left" ] || problems+=("left [$found], expected [$left]")
    if [ "${#problems[@]}" -eq 0 ]; then
        echo "PASS  $name"
        return 0
    fi
    echo "FAIL  $name:"
    printf '        %s\n' "${problems[@]}"
    return 1
}

# One signal case: the signal is sent once the temporary file holds part of
# the picture.
RunSignalCase() {
    local signal start status left
    IFS='|' read -r signal start status left <<<"$1"
    for field in signal start status left; do
        printf -v "$field" '%s' "$(Trim "${!field}")"
    done
    local name="SIG$signal while writing (env $start)"
    local d=$work/signal-$signal$start
    mkdir "$d" && echo old >"$d/t" || return 1
    local reference
    reference=$(Reference "$signalSize") || return 1
    (cd "$d" && exec env "$start" "$render" "$signalSize" -o t </dev/null >/dev/null 2>"$d.err") &
    local pid=$! sent=0 file
    for _ in $(seq 1 6000); do
        for file in "$d"/.quorvel-render-*; do
            if [ -s "$file" ]; then
                kill -s "$signal" "$pid"
                sent=1
                break 2
            fi
        done
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.01
    done
    local code=0
    wait "$pid" || code=$?
    local problems=()
    [ "$sent" = 1 ] || problems+=("no partly written temporary file was seen before the end (status $code)")
    [ "$code" = "$status" ] || problems+=("exit status $code, expected $status: $(cat "$d.err")")
    Verdict "$name" "$d" "$reference" "$left"
}

# Inside the private mount namespace: one case, then the namespace and its
# tmpfs go.
if [ "${4:-}" = --inside ]; then
    work=$5
    mount --make-rprivate / || exit 1
    RunCase "$6"
    exit
fi

[ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root for the namespace and the unprivileged user"; exit 77; }
for tool in unshare setpriv script mknod mkfifo timeout; do
    command -v "$tool" >/dev/null || { echo "FAIL: '$tool' is needed"; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-render-output.XXXXXX") || exit 1
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM HUP

failures=0
while IFS= read -r line; do
    where=$(Trim "$(cut -d'|' -f2 <<<"$line")")
    if [ "$where" = - ]; then
        RunCase "$line" || failures=$((failures + 1))
    else
        unshare -m "$BASH" "$0" "$render" "$sink" "$failingWrites" --inside "$work" "$line" || failures=$((failures + 1))
    fi
done <<<"$cases"
while IFS= read -r line; do
    RunSignalCase "$line" || failures=$((failures + 1))
done <<<"$signalCases"

total=$(($(wc -l <<<"$cases") + $(wc -l <<<"$signalCases")))
if [ "$failures" -eq 0 ]; then
    echo "PASS: all $total cases"
    exit 0
fi
echo "FAIL: $failures of $total cases"
exit 1
