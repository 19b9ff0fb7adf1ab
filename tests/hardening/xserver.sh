# Shared functions of the process-level hardening tests: a private Xvfb
# (StartXvfb of tests/lib/xserver.sh), a private runtime directory for the
# instance lock, starting the program, waiting for it with a deadline,
# counting its windows, and cleanup of everything started here on every
# path. Sourced, not run.

set -u
source "$(dirname "${BASH_SOURCE[0]}")/../lib/xserver.sh"

g_tempDir=$(mktemp -d /tmp/quorvel-hardening-XXXXXX)
g_programPids=()

# Ends every X server and program this script started, then removes the
# temporary folder.
Cleanup() {
    local pid
    for pid in "${g_programPids[@]}"; do
        kill -9 "$pid" 2>/dev/null || true
    done
    for pid in "${g_programPids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    XServerCleanup
    rm -rf "$g_tempDir"
}
trap Cleanup EXIT
trap 'exit 1' INT TERM HUP

# Prints a failure line and ends the test.
Fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Prints a failure line; the test goes on with its next case and fails at
# Finish.
g_problems=0
Problem() {
    echo "FAIL: $*" >&2
    g_problems=$((g_problems + 1))
}

# Ends the test: PASS, or failure when any case reported a problem.
Finish() {
    [ "$g_problems" -eq 0 ] || exit 1
    echo "PASS"
}

# Ends the X server started last, as a crash of the display would: its
# clients lose their connection at once.
StopXvfb() {
    StopServer
}

# A fresh private runtime directory (mode 0700) for the instance lock, so
# that copies started by other tests or people on this machine never meet
# ours. Sets g_runtimeDir.
NewRuntimeDir() {
    g_runtimeDir=$(mktemp -d "$g_tempDir/run-XXXXXX")
    chmod 0700 "$g_runtimeDir"
}

# Starts the program on g_display with g_runtimeDir (unset when empty) and
# the display backend g_backend (QUORVEL_DISPLAY; the default when empty);
# stderr goes to the file given (default a file in the temp folder). Sets
# g_pid. A background job of a script inherits SIGINT ignored; the program
# gets it back at its default, as from a terminal.
g_backend=""
StartProgram() {
    local errFile=${1:-$g_tempDir/program-$RANDOM.err} runtime=(-u XDG_RUNTIME_DIR) backend=()
    [ -n "$g_runtimeDir" ] && runtime=(XDG_RUNTIME_DIR="$g_runtimeDir")
    [ -n "$g_backend" ] && backend=(QUORVEL_DISPLAY="$g_backend")
    env --default-signal=INT -u WAYLAND_DISPLAY "${runtime[@]}" "${backend[@]}" DISPLAY="$g_display" \
        SDL_VIDEODRIVER=x11 "$QUORVEL" </dev/null >/dev/null 2>"$errFile" &
    g_pid=$!
    g_programPids+=("$g_pid")
}

# Waits up to $2 milliseconds for process $1 to end. Returns 0 and sets
# g_status (the shell's form: 128 + signal when killed) when it ended, else 1.
WaitForExit() {
    local pid=$1 deadline=$(($(NowMs) + $2))
    while IsRunning "$pid"; do
        [ "$(NowMs)" -ge "$deadline" ] && return 1
        sleep 0.02
    done
    g_status=0
    wait "$pid" || g_status=$?
    return 0
}

# Names a shell exit status: "status N" or "signal NAME".
DescribeStatus() {
    if [ "$1" -gt 128 ]; then
        echo "signal $(kill -l $(($1 - 128)) 2>/dev/null || echo $(($1 - 128)))"
    else
        echo "status $1"
    fi
}

# Number of viewable windows titled "Quorvel" on g_display.
CountWindows() {
    DISPLAY=$g_display xdotool search --onlyvisible --name '^Quorvel$' 2>/dev/null </dev/null | wc -l
}

# Waits up to $2 milliseconds until exactly $1 windows of the program show.
WaitForWindows() {
    local want=$1 deadline=$(($(NowMs) + $2))
    while [ "$(CountWindows)" -ne "$want" ]; do
        [ "$(NowMs)" -ge "$deadline" ] && return 1
        sleep 0.05
    done
    return 0
}

# Starts a copy and checks that it runs normally: it shows its window, and
# Esc ends it with status 0. $1 names the situation for failure messages; $2,
# if given, is the file for its stderr.
ExpectNormalRun() {
    local what=$1 err=${2:-$g_tempDir/normal-$RANDOM.err}
    StartProgram "$err"
    WaitForWindows 1 5000 ||
        Fail "$what: no window appeared within 5 s ($(cat "$err"))"
    DISPLAY=$g_display xdotool key Escape
    WaitForExit "$g_pid" 2000 || Fail "$what: Esc did not end the program within 2 s"
    [ "$g_status" -eq 0 ] || Fail "$what: Esc ended it with $(DescribeStatus "$g_status"): $(cat "$err")"
}
