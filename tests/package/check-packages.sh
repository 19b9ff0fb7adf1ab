#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package and the Windows zip and proves them:
#   - a staged install (DESTDIR) of each build tree holds exactly the expected
#     files, and the Windows tree none of the Linux-only ones;
#   - the manual pages, the desktop entry and the icons are well formed;
#   - the staged install holds the web page of the web build tree that the
#     Linux tree names (QUORVEL_WEB_BUILD_DIR), byte for byte, and the page
#     names no address outside its own folder;
#   - the .deb's control fields, including the computed dependencies (SDL2
#     only recommended, for the SDL display module);
#   - the .deb installs on this machine, quorvel-render works from the PATH,
#     quorvel starts on a private X server and ends on Esc, and removing the
#     package leaves none of its files behind;
#   - the package preset, run as the README runs it, builds and packs without
#     the test and benchmark libraries, from headers, libraries and programs
#     of run.sh's packages (plus dpkg-dev and file for the .deb, as the README
#     says), and refuses to pack without dpkg-shlibdeps;
#   - the zip holds quorvel.exe and its read-me.
#
# Usage: check-packages.sh LINUX_BUILD_DIR MINGW_BUILD_DIR
#
# Installing needs root (or sudo). A quorvel already on the machine, from a
# package or not, is never replaced or removed: the check refuses instead.
set -uo pipefail

usage() {
    echo "usage: $(basename "$0") LINUX_BUILD_DIR MINGW_BUILD_DIR" >&2
    exit 2
}
[ $# -eq 2 ] || usage
linux_dir=$(cd "$1" 2>/dev/null && pwd) || { echo "error: no build directory '$1'" >&2; exit 2; }
mingw_dir=$(cd "$2" 2>/dev/null && pwd) || { echo "error: no build directory '$2'" >&2; exit 2; }
for dir in "$linux_dir" "$mingw_dir"; do
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        echo "error: '$dir' is not a configured CMake build directory" >&2
        exit 2
    fi
done
for tool in cmake cpack dpkg dpkg-deb dpkg-query unzip gzip groff od flock; do
    command -v "$tool" >/dev/null || { echo "error: '$tool' is needed and not installed" >&2; exit 2; }
done

source "$(dirname "$0")/../lib/xserver.sh"

jobs=$(nproc 2>/dev/null || echo 2)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$linux_dir/CMakeCache.txt")
web_dir=$(sed -n 's/^QUORVEL_WEB_BUILD_DIR:[A-Z]*=//p' "$linux_dir/CMakeCache.txt")
web_files="index.html quorvel.js quorvel.wasm"
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-package-check.XXXXXX") || exit 2
mkdir -p "$work/logs"
exec 3>&1  # the terminal, for messages from the clean-up whatever is redirected

passed=0
failures=()
installed_by_check=0
last_log=
wine_prefix=
as_root=()

pass() {
    echo "PASS  $1"
    passed=$((passed + 1))
}

# fail NAME [REASON] [LOG]: records a failure and shows the end of its log.
fail() {
    echo "FAIL  $1${2:+: $2}"
    failures+=("$1")
    if [ -n "${3:-}" ] && [ -s "$3" ]; then
        tail -n 15 "$3" | sed 's/^/      | /'
    fi
}

# check NAME COMMAND...: passes when the command succeeds; its output goes to
# the log last_log, shown on failure.
check() {
    local name=$1
    shift
    last_log="$work/logs/$(echo "$name" | tr -c 'A-Za-z0-9\n' '_').log"
    if "$@" >"$last_log" 2>&1; then pass "$name"; else fail "$name" "" "$last_log"; return 1; fi
}

cleanup() {
    if [ -n "$wine_prefix" ]; then
        WINEPREFIX="$wine_prefix" wineserver -k >/dev/null 2>&1
    fi
    XServerCleanup
    if [ "$installed_by_check" -eq 1 ]; then
        echo "      removing the quorvel package this check installed" >&3
        as_root_dpkg --purge quorvel >/dev/null 2>&1
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# The files of a staged install, one relative path a line.
list_files() {
    (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
}

# Width and height from a PNG's IHDR, and its colour type, as "W H TYPE".
png_header() {
    [ "$(od -An -tx1 -N8 "$1" | tr -d ' \n')" = "89504e470d0a1a0a" ] || return 1
    local w h t
    w=$(od -An -tu1 -j16 -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
    h=$(od -An -tu1 -j20 -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
    t=$(od -An -tu1 -j25 -N1 "$1" | tr -d ' ')
    echo "$w $h $t"
}

# expect_png FILE W H: the file is a PNG of that size.
expect_png() {
    local header
    header=$(png_header "$1") || { echo "$1 is not a PNG"; return 1; }
    set -- "$1" "$2" "$3" $header
    [ "$4" = "$2" ] && [ "$5" = "$3" ] || { echo "$1 is $4x$5, expected $2x$3"; return 1; }
}

# web_page_is INSTALLED BUILT: each file of the page is the built one.
web_page_is() {
    local file status=0
    for file in $web_files; do
        cmp "$1/$file" "$2/$file" || status=1
    done
    return $status
}

# web_page_stays_home DIR: neither the page nor its script names an address
# (http:, https:, a protocol-relative //host) or fetches anything but the
# page's own quorvel.wasm.
web_page_stays_home() {
    local found
    found=$(grep -oE "(https?:|[\"'(]//)[^\"' )]*" "$1/index.html" "$1/quorvel.js")
    [ -z "$found" ] || { echo "addresses: $found"; return 1; }
    found=$(grep -oE 'fetch\([^)]*\)' "$1/index.html" "$1/quorvel.js" |
        grep -vE 'fetch\(("quorvel\.wasm"|wasmBinaryFile,)')
    [ -z "$found" ] || { echo "fetches: $found"; return 1; }
}

# compare_lists EXPECTED ACTUAL: prints what is missing and what is extra.
compare_lists() {
    local missing extra
    missing=$(LC_ALL=C comm -23 "$1" "$2")
    extra=$(LC_ALL=C comm -13 "$1" "$2")
    [ -z "$missing" ] && [ -z "$extra" ] && return 0
    [ -n "$missing" ] && echo "missing: $(echo $missing)"
    [ -n "$extra" ] && echo "unexpected: $(echo $extra)"
    return 1
}

# The manual page renders without a single groff warning.
man_page_clean() {
    local warnings
    warnings=$(gzip -dc "$1" | groff -man -Tutf8 -ww -z 2>&1) || return 1
    [ -z "$warnings" ] || { echo "$warnings"; return 1; }
}

# Every option that quorvel-render --help lists is described in its manual page.
man_page_covers_help() {
    local render=$1 page=$2 text option missing=""
    text=$(gzip -dc "$page" | groff -man -Tascii 2>/dev/null | sed 's/.\x08//g')
    for option in $("$render" --help | grep -oE '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u); do
        grep -qF -- "$option" <<<"$text" || missing="$missing $option"
    done
    for fact in 16384 'quorvel-WIDTHxHEIGHT.png' 'EXIT STATUS'; do
        grep -qF -- "$fact" <<<"$text" || missing="$missing '$fact'"
    done
    [ -z "$missing" ] || { echo "not in the manual page:$missing"; return 1; }
}

# The desktop entry has the keys a menu needs, with the values Quorvel uses,
# and desktop-file-validate has nothing at all to say about it, not even a hint.
desktop_entry_valid() {
    local file=$1 bin_dir=$2 key said
    if command -v desktop-file-validate >/dev/null; then
        said=$(desktop-file-validate "$file" 2>&1) || { echo "$said"; return 1; }
        [ -z "$said" ] || { echo "$said"; return 1; }
    fi
    [ "$(head -n 1 "$file")" = "[Desktop Entry]" ] || { echo "no [Desktop Entry] group"; return 1; }
    for key in Type=Application Name=Quorvel Exec=quorvel Icon=quorvel Terminal=false \
               'Categories=Settings;HardwareSettings;'; do
        grep -qxF "$key" "$file" || { echo "no line '$key'"; return 1; }
    done
    grep -qE '^Comment=.+' "$file" || { echo "no Comment"; return 1; }
    [ -x "$bin_dir/quorvel" ] || { echo "Exec program not installed beside it"; return 1; }
}

# The staged hicolor icons: RGBA PNGs of their directory's size.
icons_valid() {
    local root=$1 size header
    for size in 32 64 128 256; do
        header=$(png_header "$root/${size}x${size}/apps/quorvel.png") || { echo "${size}: not a PNG"; return 1; }
        [ "$header" = "$size $size 6" ] || { echo "${size}x${size}: width height type = $header"; return 1; }
    done
}

# as_root_dpkg ARGS...: dpkg as root, waiting while another package
# operation (apt, another dpkg) holds the dpkg lock.
as_root_dpkg() {
    local output status
    for _ in $(seq 1 150); do
        output=$("${as_root[@]}" dpkg "$@" 2>&1)
        status=$?
        if [ "$status" -ne 0 ] && grep -qi 'lock' <<<"$output"; then
            sleep 2
            continue
        fi
        break
    done
    echo "$output"
    return "$status"
}

# The Debian packages that may provide what the package preset uses: run.sh's
# own, dpkg-dev and file (for the .deb), everything they depend on, and the
# essential ones. One name a line.
allowed_packages() {
    local root=$1 wanted
    wanted=$(sed -n 's/^scripts\/ensure-packages //p' "$root/run.sh")
    [ -n "$wanted" ] || { echo "no ensure-packages line in run.sh" >&2; return 1; }
    # shellcheck disable=SC2086
    apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
        --no-breaks --no-replaces --no-enhances $wanted dpkg-dev file 2>/dev/null |
        grep -v '^ ' | sed 's/:.*//'
    dpkg-query -W -f='${Package} ${Essential}\n' | awk '$2 == "yes" {print $1}'
}

# The package preset, as the README runs it (one workflow command), builds
# the .deb in build/package without looking for GoogleTest or Google
# Benchmark, and every header the compiler read, every library the programs
# link and every program CMake found belongs to an allowed package.
package_preset_needs_only_run_sh() {
    local root=$1 build=$1/build/package files owners outside
    grep -qF 'cmake --workflow --preset package' "$root/README.md" ||
        { echo "the README does not build the package with the package preset"; return 1; }
    (cd "$root" && cmake --workflow --preset package --fresh) >"$work/logs/package-preset-build.log" 2>&1 ||
        { tail -n 20 "$work/logs/package-preset-build.log"; return 1; }
    ls "$build"/quorvel_"$version"_*.deb >/dev/null || { echo "no .deb in $build"; return 1; }
    if grep -E '^(GTest|benchmark)_DIR' "$build/CMakeCache.txt"; then
        echo "the package build looked for a test or benchmark library"
        return 1
    fi
    allowed_packages "$root" | LC_ALL=C sort -u >"$work/allowed.txt" || return 1
    {
        find "$build" -name '*.o.d' -exec cat {} + | tr ' \\' '\n\n' | grep '^/usr/'
        find "$build" -name link.txt -exec cat {} + | tr ' ' '\n' | grep '^/usr/.*\.so'
        sed -n 's/^[A-Za-z_]*:FILEPATH=\(\/usr\/.*\)$/\1/p' "$build/CMakeCache.txt"
    } | xargs -r realpath -s -m | LC_ALL=C sort -u | while read -r path; do
        [ -e "$path" ] && echo "$path"
    done >"$work/used-files.txt"
    files=$(wc -l <"$work/used-files.txt")
    [ "$files" -gt 100 ] || { echo "only $files files found in the build's records"; return 1; }
    # One dpkg query for all; a file dpkg does not know under its name is
    # asked for again under its real path and its name before the merged /usr.
    # shellcheck disable=SC2046
    dpkg -S $(cat "$work/used-files.txt") 2>/dev/null >"$work/owners.txt"
    sed 's/^.*: //' "$work/owners.txt" | LC_ALL=C sort -u >"$work/owned-files.txt"
    : >"$work/unowned.txt"
    LC_ALL=C comm -23 "$work/used-files.txt" "$work/owned-files.txt" | while read -r path; do
        dpkg -S "$(realpath "$path")" 2>/dev/null || dpkg -S "${path#/usr}" 2>/dev/null ||
            echo "$path" >>"$work/unowned.txt"
    done >>"$work/owners.txt"
    owners=$(grep -v '^diversion ' "$work/owners.txt" | sed 's/: .*//' | tr ',' '\n' |
        sed 's/^ *//; s/:[a-z0-9]*$//' | LC_ALL=C sort -u)
    outside=$(LC_ALL=C comm -23 <(echo "$owners") "$work/allowed.txt")
    echo "$files files from: $(echo $owners)"
    [ -s "$work/unowned.txt" ] && { echo "of no package: $(cat "$work/unowned.txt")"; return 1; }
    [ -z "$outside" ] || { echo "from packages run.sh does not bring: $(echo $outside)"; return 1; }
}

# Without dpkg-shlibdeps CPack would make a .deb that depends on nothing: the
# packaging refuses with one message naming what to install. The check runs
# the script CPack runs first, with dpkg-shlibdeps out of the PATH.
packing_refuses_without_shlibdeps() {
    local config=$1 script bin="$work/path-without-shlibdeps" tool output
    script=$(sed -n 's/^set(CPACK_PROJECT_CONFIG_FILE "\(.*\)")$/\1/p' "$config")
    [ -f "$script" ] || { echo "CPack runs no project script before packing"; return 1; }
    mkdir -p "$bin"
    for tool in /usr/bin/* /bin/*; do
        [ "$(basename "$tool")" = dpkg-shlibdeps ] || ln -sf "$tool" "$bin/" 2>/dev/null
    done
    output=$(PATH=$bin cmake -DCPACK_GENERATOR=DEB -P "$script" 2>&1) &&
        { echo "packing went ahead without dpkg-shlibdeps"; return 1; }
    # CMake wraps the message; it is read as one line.
    tr -s ' \n' '  ' <<<"$output" | grep -q 'apt-get install dpkg-dev file' || { echo "$output"; return 1; }
    cmake -DCPACK_GENERATOR=DEB -P "$script" || { echo "refuses with dpkg-shlibdeps present"; return 1; }
}

# Windows line ends on every line, and this version named.
windows_readme_valid() {
    local lines crlf
    lines=$(wc -l <"$1")
    crlf=$(grep -c $'\r$' "$1")
    [ "$lines" -gt 0 ] && [ "$lines" -eq "$crlf" ] || { echo "$crlf of $lines lines end in CR LF"; return 1; }
    grep -qF "$version" "$1" || { echo "version $version not named"; return 1; }
}

# file_exists_on_system PATH: any kind of file, or a dangling link.
file_exists_on_system() {
    [ -e "$1" ] || [ -L "$1" ]
}

# Starts a private Xvfb; sets DISPLAY_NUMBER. On failure the reason is in
# $work/logs/xvfb.log.
start_xserver() {
    XvfbLaunch 800x600x24 || { echo "$g_xError" >"$work/logs/xvfb.log"; return 1; }
    DISPLAY_NUMBER=${g_display#:}
}

# shows_window_and_ends_on_esc PID WINDOW_SECONDS EXIT_SECONDS: the program
# of background process PID shows a window named Quorvel within
# WINDOW_SECONDS, and after a real key press of Esc (XTEST, to the focused
# window, as a user's would be) ends within EXIT_SECONDS with status 0. A
# program that fails this is killed.
shows_window_and_ends_on_esc() {
    local pid=$1 windowSeconds=$2 exitSeconds=$3 status
    if ! DISPLAY=":$DISPLAY_NUMBER" timeout "$windowSeconds" xdotool search --sync --onlyvisible \
            --name '^Quorvel$' >"$work/window" 2>&1; then
        echo "no window named Quorvel appeared"
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        return 1
    fi
    DISPLAY=":$DISPLAY_NUMBER" xdotool key Escape
    for _ in $(seq 1 $((exitSeconds * 10))); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "still running after Esc"
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        return 1
    fi
    wait "$pid"
    status=$?
    [ "$status" -eq 0 ] || { echo "exit status $status"; return 1; }
}

# The installed quorvel shows its window and exits with status 0 on Esc.
quorvel_starts_and_ends() {
    (cd "$work" && exec env -i HOME="$work" PATH=/usr/bin:/bin DISPLAY=":$DISPLAY_NUMBER" \
        XDG_RUNTIME_DIR="$work/runtime" quorvel) &
    shows_window_and_ends_on_esc $! 20 10
}

# quorvel.exe, as unpacked from the zip, shows its window under Wine in a
# fresh prefix and exits with status 0 on Esc.
windows_exe_starts_and_ends() {
    local exe=$1
    wine_prefix="$work/wine"
    in_wine() { WINEPREFIX="$wine_prefix" WINEDEBUG=-all DISPLAY=":$DISPLAY_NUMBER" "$@"; }
    if ! in_wine timeout 120 wineboot -i >"$work/logs/wineboot.log" 2>&1; then
        echo "wineboot -i failed"
        return 1
    fi
    (cd "$(dirname "$exe")" && in_wine wine "$exe") &
    shows_window_and_ends_on_esc $! 60 15
}

echo "== Debian package ($linux_dir)"
linux_ok=1
check "Linux build" cmake --build "$linux_dir" -j"$jobs" || linux_ok=0
grep -q '^set(CPACK_GENERATOR "DEB")' "$linux_dir/CPackConfig.cmake" 2>/dev/null ||
    { fail "Linux tree makes a .deb" "$linux_dir is not a Linux build tree"; linux_ok=0; }

deb=
if [ "$linux_ok" -eq 1 ]; then
    # Under a private umask, so that the package's modes cannot come from the
    # builder's umask.
    if check "cpack makes the .deb (umask 077)" \
            sh -c 'umask 077 && exec cpack --config "$1/CPackConfig.cmake" -B "$2/deb"' sh "$linux_dir" "$work"; then
        deb=$(ls "$work"/deb/quorvel_*.deb 2>/dev/null | head -n 1)
        [ -n "$deb" ] || fail "cpack makes the .deb" "no quorvel_*.deb in the output"
    fi

    stage="$work/stage-linux"
    if check "staged install (Linux)" env DESTDIR="$stage" cmake --install "$linux_dir" --prefix /usr; then
        echo "      files of the staged install:"
        list_files "$stage" | tee "$work/staged.txt" | sed 's/^/        /'
        cat >"$work/expected.txt" <<'EOF'
usr/bin/quorvel
usr/bin/quorvel-render
usr/lib/quorvel/quorvel-display-sdl.so
usr/share/applications/quorvel.desktop
usr/share/icons/hicolor/128x128/apps/quorvel.png
usr/share/icons/hicolor/256x256/apps/quorvel.png
usr/share/icons/hicolor/32x32/apps/quorvel.png
usr/share/icons/hicolor/64x64/apps/quorvel.png
usr/share/man/man1/quorvel-render.1.gz
usr/share/man/man1/quorvel.1.gz
EOF
        for file in $web_files; do
            echo "usr/share/quorvel/web/$file" >>"$work/expected.txt"
        done
        LC_ALL=C sort -o "$work/expected.txt" "$work/expected.txt"
        grep -v '^usr/share/doc/quorvel/' "$work/staged.txt" >"$work/staged-checked.txt"
        check "staged files are exactly the expected ones" compare_lists "$work/expected.txt" "$work/staged-checked.txt"
        check "manual page quorvel(1) renders cleanly" man_page_clean "$stage/usr/share/man/man1/quorvel.1.gz"
        check "manual page quorvel-render(1) renders cleanly" man_page_clean "$stage/usr/share/man/man1/quorvel-render.1.gz"
        check "quorvel-render(1) describes every option of --help" \
            man_page_covers_help "$stage/usr/bin/quorvel-render" "$stage/usr/share/man/man1/quorvel-render.1.gz"
        check "desktop entry (desktop-file-validate says nothing)" desktop_entry_valid "$stage/usr/share/applications/quorvel.desktop" "$stage/usr/bin"
        check "hicolor icons 32, 64, 128 and 256 pixels, RGBA" icons_valid "$stage/usr/share/icons/hicolor"
        if [ -z "$web_dir" ]; then
            fail "the package holds the web page" \
                "$linux_dir names no web build tree (configure it with -DQUORVEL_WEB_BUILD_DIR=..., as test.sh does)"
        else
            check "the packaged web page is the one of $web_dir" \
                web_page_is "$stage/usr/share/quorvel/web" "$web_dir/www"
            check "the web page names no address outside its folder" \
                web_page_stays_home "$stage/usr/share/quorvel/web"
        fi
    fi
fi

if [ -n "$deb" ]; then
    echo "      $(basename "$deb"):"
    dpkg-deb -I "$deb" | sed 's/^/        /'
    field() { dpkg-deb -f "$deb" "$1"; }
    depends=$(field Depends)
    check "Package is quorvel" test "$(field Package)" = quorvel
    check "Version is $version" test "$(field Version)" = "$version"
    check "Architecture is $(dpkg --print-architecture)" test "$(field Architecture)" = "$(dpkg --print-architecture)"
    check "Depends is computed and not empty" test -n "$depends"
    names_x11_not_sdl() { grep -q 'libx11' <<<"$1" && ! grep -q 'libsdl2' <<<"$1"; }
    check "Depends names libx11, not libsdl2 (the X display needs no SDL)" names_x11_not_sdl "$depends"
    check "Recommends names libsdl2 (the SDL display module's)" \
        grep -q 'libsdl2' <<<"$(field Recommends)"
    check "Depends names libpng" grep -q 'libpng' <<<"$depends"
    names_wayland() { grep -q 'libwayland-client0' <<<"$1" && grep -q 'libxkbcommon0' <<<"$1"; }
    check "Depends names libwayland-client0 and libxkbcommon0 (the Wayland display's)" \
        names_wayland "$depends"
    check "Maintainer, Section and Description are set" \
        test -n "$(field Maintainer)" -a -n "$(field Section)" -a -n "$(field Description)"
    dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | LC_ALL=C sort >"$work/deb-files.txt"
    check "the .deb holds the staged files" compare_lists "$work/staged.txt" "$work/deb-files.txt"
    check "every file in the .deb belongs to root" \
        test -z "$(dpkg-deb -c "$deb" | awk '$2 != "root/root"')"
    check "directories in the .deb are rwxr-xr-x, files rw-r--r-- or rwxr-xr-x" \
        test -z "$(dpkg-deb -c "$deb" | awk '$1 !~ /^(drwxr-xr-x|-rw-r--r--|-rwxr-xr-x)$/')"

    # Installing and removing: one check at a time on this machine.
    lock_dir=/run/lock
    [ -d "$lock_dir" ] && [ -w "$lock_dir" ] || lock_dir=${TMPDIR:-/tmp}
    exec 9>>"$lock_dir/quorvel-package-check.lock"
    locked=1
    flock -w 900 9 || locked=0

    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then as_root=(sudo -n); else as_root=(false); fi
    fi
    status=$(dpkg-query -W -f='${Status} ${Version}' quorvel 2>/dev/null)
    present=()
    while read -r path; do
        file_exists_on_system "/$path" && present+=("/$path")
    done <"$work/deb-files.txt"
    if [ "$locked" -eq 0 ]; then
        fail "install the .deb" "another package check kept this machine's lock for 15 minutes"
    elif [ "${as_root[*]}" = false ]; then
        fail "install the .deb" "needs root or password-less sudo"
    elif [ -n "$status" ] && ! grep -q 'not-installed' <<<"$status"; then
        fail "install the .deb" "quorvel is already installed here ($status); this check never replaces or removes it: remove it first"
    elif [ ${#present[@]} -gt 0 ]; then
        fail "install the .deb" "files of the package already exist here (${present[*]}); this check never overwrites or removes them"
    else
        installed_by_check=1
        if check "dpkg -i installs the .deb" as_root_dpkg -i "$deb"; then
            install_log=$last_log
            check "dpkg -i gave no warning" sh -c "! grep -i 'warning' '$install_log'"
            check "dpkg reports it installed" \
                test "$(dpkg-query -W -f='${Status}' quorvel)" = "install ok installed"
            absent=()
            while read -r path; do
                file_exists_on_system "/$path" || absent+=("/$path")
            done <"$work/deb-files.txt"
            check "every file of the package is on the system" test ${#absent[@]} -eq 0 ||
                echo "      absent: ${absent[*]}"
            run="$work/run"
            mkdir -p "$run"
            in_path() { (cd "$run" && env -i HOME="$work" PATH=/usr/bin:/bin "$@"); }
            check "quorvel-render is on the PATH" test "$(in_path sh -c 'command -v quorvel-render')" = /usr/bin/quorvel-render
            check "quorvel-render --help" sh -c "cd '$run' && env -i PATH=/usr/bin:/bin quorvel-render --help | grep -q '^usage: quorvel-render'"
            check "quorvel-render 64x48 -o tmp.png" in_path quorvel-render 64x48 -o tmp.png
            check "tmp.png is a 64x48 PNG" expect_png "$run/tmp.png" 64 48
            check "quorvel-render 64x48 writes quorvel-64x48.png" \
                sh -c "cd '$run' && env -i PATH=/usr/bin:/bin quorvel-render 64x48 && test -s quorvel-64x48.png"
            check "quorvel --version and quorvel-render --version name $version" \
                sh -c "cd '$run' && test \"\$(env -i PATH=/usr/bin:/bin quorvel --version)\" = 'quorvel $version' && test \"\$(env -i PATH=/usr/bin:/bin quorvel-render --version)\" = 'quorvel-render $version'"
            check "quorvel-render 0x48 fails with status 2 and one line" \
                sh -c "cd '$run' && env -i PATH=/usr/bin:/bin quorvel-render 0x48 2>err; test \$? -eq 2 && test \$(wc -l <err) -eq 1"
            check "every library of the programs is found" \
                sh -c '! ldd /usr/bin/quorvel /usr/bin/quorvel-render /usr/lib/quorvel/quorvel-display-sdl.so | grep -q "not found"'
            if command -v man >/dev/null; then
                check "man finds quorvel(1) and quorvel-render(1)" \
                    sh -c 'man -w quorvel | grep -q "^/usr/share/man/man1/quorvel.1" && man -w quorvel-render | grep -q "^/usr/share/man/man1/quorvel-render.1"'
            fi
            if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
                mkdir -m 700 "$work/runtime"
                if start_xserver; then
                    check "installed quorvel shows its window and ends on Esc with status 0" quorvel_starts_and_ends
                    StopServer
                else
                    fail "start a private X server to run quorvel" "" "$work/logs/xvfb.log"
                fi
            else
                fail "run the installed quorvel" "Xvfb and xdotool are needed"
            fi
        fi
        if check "dpkg -r removes the package" as_root_dpkg -r quorvel; then
            installed_by_check=0
            as_root_dpkg --purge quorvel >/dev/null 2>&1
            left=()
            while read -r path; do
                file_exists_on_system "/$path" && left+=("/$path")
            done <"$work/deb-files.txt"
            check "no file of the package is left" test ${#left[@]} -eq 0 ||
                echo "      left behind: ${left[*]}"
            check "dpkg no longer lists quorvel" \
                sh -c '! dpkg-query -W -f="\${Status}" quorvel 2>/dev/null | grep -q "ok installed\|config-files\|half"'
        fi
    fi
    flock -u 9
fi

echo "== The package preset"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
check "the package preset builds the .deb from run.sh's packages alone (plus dpkg-dev, file)" \
    package_preset_needs_only_run_sh "$source_dir" && sed 's/^/      /' "$last_log" | tail -n 1
[ -f "$source_dir/build/package/CPackConfig.cmake" ] &&
    check "without dpkg-shlibdeps the .deb is refused with what to install" \
        packing_refuses_without_shlibdeps "$source_dir/build/package/CPackConfig.cmake"

echo "== Windows zip ($mingw_dir)"
mingw_ok=1
check "MinGW build" cmake --build "$mingw_dir" -j"$jobs" || mingw_ok=0
grep -q '^set(CPACK_GENERATOR "ZIP")' "$mingw_dir/CPackConfig.cmake" 2>/dev/null ||
    { fail "MinGW tree makes a zip" "$mingw_dir is not a Windows build tree"; mingw_ok=0; }
if [ "$mingw_ok" -eq 1 ]; then
    stage="$work/stage-mingw"
    if check "staged install (Windows)" env DESTDIR="$stage" cmake --install "$mingw_dir" --prefix /; then
        echo "      files of the staged install:"
        list_files "$stage" | tee "$work/staged-mingw.txt" | sed 's/^/        /'
        echo bin/quorvel.exe >"$work/expected-mingw.txt"
        check "Windows install is quorvel.exe alone, nothing Linux-only" \
            compare_lists "$work/expected-mingw.txt" "$work/staged-mingw.txt"
    fi
    if check "cpack makes the zip" cpack --config "$mingw_dir/CPackConfig.cmake" -B "$work/zip"; then
        zip=$(ls "$work"/zip/quorvel-*-win64.zip 2>/dev/null | head -n 1)
        if [ -z "$zip" ]; then
            fail "cpack makes the zip" "no quorvel-*-win64.zip in the output"
        else
            echo "      $(basename "$zip"):"
            unzip -l "$zip" | sed 's/^/        /'
            top="quorvel-$version-win64"
            unzip -Z1 "$zip" | grep -v '/$' | LC_ALL=C sort >"$work/zip-files.txt"
            printf '%s\n' "$top/README.txt" "$top/quorvel.exe" >"$work/expected-zip.txt"
            check "the zip holds quorvel.exe and README.txt in $top/" \
                compare_lists "$work/expected-zip.txt" "$work/zip-files.txt"
            check "the zip is intact" unzip -tq "$zip"
            mkdir -p "$work/unzipped"
            if unzip -q "$zip" -d "$work/unzipped" 2>/dev/null; then
                check "quorvel.exe is a 64-bit Windows GUI program" \
                    sh -c "file -b '$work/unzipped/$top/quorvel.exe' | grep -q 'PE32+ executable (GUI) x86-64'"
                check "quorvel.exe needs no DLL beyond Windows' own" sh -c \
                    "! x86_64-w64-mingw32-objdump -p '$work/unzipped/$top/quorvel.exe' | grep 'DLL Name' | grep -qiv 'kernel32\|user32\|gdi32\|msvcrt\|advapi32\|api-ms-win'"
                check "README.txt has Windows line ends and names version $version" \
                    windows_readme_valid "$work/unzipped/$top/README.txt"
                if command -v wine >/dev/null && command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
                    if start_xserver; then
                        check "quorvel.exe from the zip shows its window under Wine and ends on Esc with status 0" \
                            windows_exe_starts_and_ends "$work/unzipped/$top/quorvel.exe"
                        WINEPREFIX="$wine_prefix" wineserver -k >/dev/null 2>&1
                        wine_prefix=
                        StopServer
                    else
                        fail "start a private X server to run quorvel.exe" "" "$work/logs/xvfb.log"
                    fi
                else
                    fail "run quorvel.exe from the zip" "wine, Xvfb and xdotool are needed"
                fi
            else
                fail "unpack the zip"
            fi
        fi
    fi
fi

echo
total=$((passed + ${#failures[@]}))
if [ ${#failures[@]} -eq 0 ]; then
    echo "PASS: all $total package checks passed"
    exit 0
fi
echo "FAIL: ${#failures[@]} of $total package checks failed:"
printf '  - %s\n' "${failures[@]}"
exit 1
