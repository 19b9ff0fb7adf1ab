# SPDX-License-Identifier: MIT
# The unprivileged user that the Wayland tests run compositors and their
# clients as, sourced after tests/lib/rig.sh: sway refuses root, and no
# compositor of a test needs it. Commands run as that user through setpriv
# (runuser leaves a parent behind that outlives the test), with no
# supplementary groups; the folders they use are the user's own (mode 0700)
# inside the rig's folder, which the user may cross but not list.

g_testUser=nobody
g_testGroup=nogroup
id "$g_testUser" >/dev/null 2>&1 || Fail "there is no user $g_testUser to run the compositors as"
g_asTestUser=(setpriv --reuid="$g_testUser" --regid="$g_testGroup" --clear-groups)
chmod 0711 "$g_rigDir"

# Fails the test unless the user can run every program named (a folder on
# a build tree's path may be closed to other users).
RequireTestUserCanRun() {
    local program
    for program in "$@"; do
        [ -z "$program" ] || "${g_asTestUser[@]}" test -x "$program" ||
            Fail "$g_testUser cannot run $program (a folder on its path is closed to other users)"
    done
}

# Makes a folder of the user's own (mode 0700) in the rig's folder and
# prints its path.
NewTestUserDir() {
    local folder
    folder=$(mktemp -d "$g_rigDir/$1-XXXXXX")
    chown "$g_testUser:$g_testGroup" "$folder"
    chmod 0700 "$folder"
    echo "$folder"
}

# The sanitizers' settings of the test as NAME=VALUE lines, for an
# environment made from nothing.
SanitizerEnvironment() {
    local variable
    for variable in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
        [ -z "${!variable:-}" ] || printf '%s\n' "$variable=${!variable}"
    done
}

# Runs a command as the user, with a bound of `seconds` (killed 2 s after
# it), in only the environment that the function `environment` prints.
AsTestUserIn() {
    local seconds=$1 make=$2 environment
    shift 2
    mapfile -t environment < <("$make")
    timeout -k 2 "$seconds" env "${environment[@]}" "${g_asTestUser[@]}" "$@"
}
