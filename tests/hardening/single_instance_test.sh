#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The single-instance guard, one per display session, on private Xvfbs:
# - 30 copies released at the same moment: exactly one shows a window, every
#   other one exits with status 0 within 1 s, saying in exactly one line on
#   stderr that another copy is already showing the pattern on its display;
# - :N, :N.0 and unix:N are one session: a copy on one of them makes copies
#   on the others leave the same way; copies on two X servers both run;
# - a symlink planted at the lock path is never followed: its target, an
#   existing file or a missing one, stays exactly as it was;
# - a lock directory owned by another user, writable by others, reached
#   through a symlink or not a directory at all is refused with one line on
#   stderr, and the program still runs, without the guard; the same for the
#   private fallback directory used when XDG_RUNTIME_DIR is unset, which is
#   made with mode 0700 and guards as well.
#   single_instance_test.sh QUORVEL_BINARY MUTEX_NAME
set -u
QUORVEL_LINUX=$1
MUTEX_NAME=$2
source "$(dirname "$0")/../lib/rig.sh"

# $1 with letters, digits, '-' and '_' kept and every other byte as %XX.
Encoded() {
    local text=$1 i c out=""
    for ((i = 0; i < ${#text}; i++)); do
        c=${text:i:1}
        if [[ $c == [A-Za-z0-9_-] ]]; then
            out+=$c
        else
            out+=$(printf '%%%02X' "'$c")
        fi
    done
    echo "$out"
}

# The lock file's name for the X display :N: the mutex name, then the
# session.
LockName() {
    echo "$(Encoded "$MUTEX_NAME")@x11-$(Encoded "$1").lock"
}

# Fails unless file $1 holds exactly the one line of a second copy on
# display $2; $3 names the case.
ExpectSecondCopyLine() {
    local expected="quorvel: another copy is already showing the pattern on $2"
    [ "$(cat "$1")" = "$expected" ] && [ "$(wc -l <"$1")" -eq 1 ] ||
        Fail "$3: stderr is '$(cat "$1")', expected exactly '$expected'"
}

# True when someone holds a lock on file $1 (any kind: flock, POSIX, open
# file description), as the kernel lists them.
IsLocked() {
    local device inode
    read -r device inode < <(stat -c '%d %i' "$1") || return 1
    local where
    where=$(printf '%02x:%02x:%s' $(((device >> 8) & 0xfff)) $(((device & 0xff) | ((device >> 12) & 0xfff00))) "$inode")
    grep -q " $where " /proc/locks
}

StartXvfb
LOCK_NAME=$(LockName "$g_display")

echo "-- 30 copies at once"
NewRuntimeDir
fifo=$g_rigDir/start
mkfifo "$fifo"
exec 3<>"$fifo"  # read-write, so opening it never blocks and late readers still get their line
pids=()
for i in $(seq 1 30); do
    StartLinuxProgram "race-$i" bash -c 'read -r _ <"$0" && exec "$@"' "$fifo"
    pids+=("$g_lastPid")
done
sleep 0.3  # every copy waits on the fifo by now; a late one still finds its line
released=$(NowMs)
printf '\n%.0s' $(seq 1 30) >&3
mostWindows=0
while [ "$(NowMs)" -lt $((released + 1000)) ]; do
    shown=$(CountWindows "$g_title")
    [ "$shown" -gt "$mostWindows" ] && mostWindows=$shown
    sleep 0.02
done
exec 3>&-
running=()
for pid in "${pids[@]}"; do
    IsRunning "$pid" && running+=("$pid")
done
[ "${#running[@]}" -eq 1 ] ||
    Fail "race: ${#running[@]} copies still run 1 s after the start, expected exactly 1"
for i in "${!pids[@]}"; do
    pid=${pids[$i]}
    [ "$pid" = "${running[0]}" ] && continue
    WaitForExit "$pid" 1 || Fail "race: copy $((i + 1)) has ended but gives no status"
    [ "$g_exitStatus" -eq 0 ] ||
        Fail "race: copy $((i + 1)) ended with $(DescribeStatus "$g_exitStatus"): $(cat "$g_outputDir/race-$((i + 1)).log")"
    ExpectSecondCopyLine "$g_outputDir/race-$((i + 1)).log" "$g_display" "race: copy $((i + 1))"
done
WaitForWindows "$g_title" 1 5 >/dev/null ||
    Fail "race: the surviving copy shows $(CountWindows "$g_title") windows, expected 1"
[ "$mostWindows" -le 1 ] || Fail "race: $mostWindows windows were shown at one moment"
IsLocked "$g_runtimeDir/$LOCK_NAME" || Fail "race: the lock file is not locked while the survivor runs"
DISPLAY=$g_display xdotool key Escape
WaitForExit "${running[0]}" 2 || Fail "race: Esc did not end the surviving copy"
[ "$g_exitStatus" -eq 0 ] || Fail "race: the surviving copy ended with $(DescribeStatus "$g_exitStatus")"
[ -e "$g_runtimeDir/$LOCK_NAME" ] || Fail "race: no lock file at $LOCK_NAME; is the lock name right?"
echo "   one window, 29 copies exited with status 0"

echo "-- one session: :N, :N.0 and unix:N"
NewRuntimeDir
number=${g_display#:}
for first in ":$number" ":$number.0" "unix:$number"; do
    g_display=$first
    StartLinuxProgram "session-first"
    firstPid=$g_lastPid
    WaitForWindows "$g_title" 1 5 >/dev/null ||
        Fail "$g_display: the first copy shows no window ($(cat "$g_lastLog"))"
    for second in ":$number" ":$number.0" "unix:$number"; do
        g_display=$second
        StartLinuxProgram "session-second"
        WaitForExit "$g_lastPid" 1 || Fail "$first then $second: the second copy still ran after 1 s"
        [ "$g_exitStatus" -eq 0 ] ||
            Fail "$first then $second: the second copy ended with $(DescribeStatus "$g_exitStatus")"
        ExpectSecondCopyLine "$g_lastLog" "$second" "$first then $second"
    done
    g_display=:$number
    DISPLAY=$g_display xdotool key Escape
    WaitForExit "$firstPid" 2 || Fail "$first: Esc did not end the first copy"
    echo "   a copy on $first kept the others out: '$(cat "$g_lastLog")'"
done
[ "$(ls "$g_runtimeDir")" = "$LOCK_NAME" ] ||
    Fail "one session: lock files $(ls "$g_runtimeDir" | tr '\n' ' '), expected only $LOCK_NAME"

echo "-- copies on two X servers at once"
firstDisplay=$g_display
StartXvfb
secondDisplay=$g_display
pids=()
for display in "$firstDisplay" "$secondDisplay"; do
    g_display=$display
    StartLinuxProgram "two-${display#:}"
    pids+=("$g_lastPid")
    WaitForWindows "$g_title" 1 5 >/dev/null || Fail "two servers: no window on $display ($(cat "$g_lastLog"))"
done
for i in 0 1; do
    IsRunning "${pids[$i]}" || Fail "two servers: the copy on display $((i + 1)) ended"
done
for display in "$firstDisplay" "$secondDisplay"; do
    DISPLAY=$display xdotool key Escape
done
for pid in "${pids[@]}"; do
    WaitForExit "$pid" 2 || Fail "two servers: Esc did not end a copy"
    [ "$g_exitStatus" -eq 0 ] || Fail "two servers: a copy ended with $(DescribeStatus "$g_exitStatus")"
done
StopServer
g_display=$firstDisplay
echo "   both ran: one window on $firstDisplay and one on $secondDisplay"

# Runs a copy to its end: if it shows a window, Esc ends it. Passes when the
# process ends by itself with status 0. Sets g_outcome.
RunToEnd() {
    local what=$1
    StartLinuxProgram "run-to-end"
    if WaitForWindows "$g_title" 1 3 >/dev/null; then
        DISPLAY=$g_display xdotool key Escape
        g_outcome="ran with a window"
    else
        g_outcome="showed no window"
    fi
    WaitForExit "$g_lastPid" 3 || Fail "$what: the program neither showed a window nor ended"
    [ "$g_exitStatus" -eq 0 ] || Fail "$what: ended with $(DescribeStatus "$g_exitStatus") ($(cat "$g_lastLog"))"
}

echo "-- a symlink at the lock path"
NewRuntimeDir
target=$g_rigDir/victim
printf 'keep me\n' >"$target"
touch -d '2001-02-03 04:05:06' "$target"
before=$(stat -c '%s %Y %a %i' "$target")
ln -s "$target" "$g_runtimeDir/$LOCK_NAME"
# While the copy runs, the target must not be locked by it either.
StartLinuxProgram symlink
if WaitForWindows "$g_title" 1 3 >/dev/null; then
    ! IsLocked "$target" || Fail "symlink: the program locked the symlink's target"
    DISPLAY=$g_display xdotool key Escape
fi
WaitForExit "$g_lastPid" 3 || Fail "symlink: the program neither showed a window nor ended"
[ "$g_exitStatus" -eq 0 ] || Fail "symlink: ended with $(DescribeStatus "$g_exitStatus"): $(cat "$g_lastLog")"
[ "$(stat -c '%s %Y %a %i' "$target")" = "$before" ] || Fail "symlink: the target was changed"
[ "$(cat "$target")" = "keep me" ] || Fail "symlink: the target's content was changed"
[ -L "$g_runtimeDir/$LOCK_NAME" ] || Fail "symlink: the planted symlink was replaced"
echo "   target untouched; stderr: $(head -c 200 "$g_lastLog")"

missing=$g_rigDir/not-there
rm -f "$g_runtimeDir/$LOCK_NAME"
ln -s "$missing" "$g_runtimeDir/$LOCK_NAME"
RunToEnd "dangling symlink"
[ ! -e "$missing" ] && [ ! -L "$missing" ] || Fail "dangling symlink: the program created its target"
echo "   dangling symlink: $g_outcome, target not created"

# Makes a lock directory that must be refused, of the kind $1, at path $2.
MakeBadDirectory() {
    local kind=$1 path=$2
    case $kind in
    foreign) mkdir -m 0700 "$path" && chown nobody "$path" ;;
    writable) mkdir "$path" && chmod 0777 "$path" ;;
    symlink) mkdir -m 0700 "$path.real" && ln -s "$path.real" "$path" ;;
    file) : >"$path" ;;
    esac
}

# A copy meeting a bad lock directory refuses it with exactly one line on
# stderr, runs without the guard and writes nothing there. $1 names the
# case, $2 the directory (its .real target too for a symlink).
ExpectRefusedDirectory() {
    local what=$1 dir=$2
    ExpectNormalRun "$what (running without the guard)"
    local err=$g_lastLog
    [ "$(wc -l <"$err")" -eq 1 ] && [ -n "$(tr -d '\n' <"$err")" ] ||
        Fail "$what: expected one line on stderr, got: $(cat "$err")"
    local place
    for place in "$dir" "$dir.real"; do
        [ -d "$place" ] && [ -n "$(ls -A "$place")" ] && Fail "$what: the program wrote into $place"
    done
    echo "   $what: $(cat "$err")"
}

echo "-- lock directories that must be refused"
for kind in foreign writable symlink file; do
    if [ "$kind" = foreign ] && [ "$(id -u)" -ne 0 ]; then
        echo "   $kind: skipped, needs root to give a directory to another user"
        continue
    fi
    g_runtimeDir=$g_rigDir/xdg-$kind
    MakeBadDirectory "$kind" "$g_runtimeDir"
    ExpectRefusedDirectory "XDG_RUNTIME_DIR $kind" "$g_runtimeDir"
done

echo "-- no XDG_RUNTIME_DIR: the private fallback directory"
# The fallback lives in $TMPDIR, here a folder of this test alone.
export TMPDIR=$g_rigDir/tmp-ok
mkdir "$TMPDIR"
g_runtimeDir=
fallback=$TMPDIR/quorvel-$(id -u)
StartLinuxProgram fallback-first
first=$g_lastPid
WaitForWindows "$g_title" 1 5 >/dev/null || Fail "fallback: the first copy shows no window ($(cat "$g_lastLog"))"
StartLinuxProgram fallback-second
WaitForExit "$g_lastPid" 1 || Fail "fallback: a second copy still ran after 1 s"
[ "$g_exitStatus" -eq 0 ] || Fail "fallback: the second copy ended with $(DescribeStatus "$g_exitStatus")"
windows=$(CountWindows "$g_title")
[ "$windows" -eq 1 ] || Fail "fallback: $windows windows with a second copy started"
[ "$(stat -c '%a %u' "$fallback")" = "700 $(id -u)" ] ||
    Fail "fallback: $fallback is $(stat -c '%a %u' "$fallback"), expected mode 700 and ours"
DISPLAY=$g_display xdotool key Escape
WaitForExit "$first" 2 || Fail "fallback: Esc did not end the first copy"
echo "   made $fallback (mode 700), and it guards"

for kind in foreign writable symlink file; do
    [ "$kind" = foreign ] && [ "$(id -u)" -ne 0 ] && continue
    export TMPDIR=$g_rigDir/tmp-$kind
    mkdir "$TMPDIR"
    MakeBadDirectory "$kind" "$TMPDIR/quorvel-$(id -u)"
    ExpectRefusedDirectory "fallback $kind" "$TMPDIR/quorvel-$(id -u)"
done

Finish
