#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package and the Windows zip and proves them:
#   - the licence: LICENSE is MIT's, every source file carries the SPDX line
#     (scripts/add-spdx --check), the README names it;
#   - a staged install (DESTDIR) of each build tree holds exactly the expected
#     files (expected-files.txt), and the Windows tree none of the Linux-only
#     ones;
#   - the manual pages (with this version), the desktop entry, the icons, the
#     DEP-5 copyright, the Debian changelog and the AppStream entry
#     (appstreamcli validate) are well formed (package_files.py parses them);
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
#     of run.sh's packages (plus dpkg-dev, file and emscripten, as the README
#     says), refuses to pack without dpkg-shlibdeps, carries the web page it
#     built and says in one line that it leaves it out without Emscripten;
#   - dpkg-buildpackage builds the same .deb (files and control fields) from a
#     clone with debian/;
#   - lintian finds no error, no warning and no information but that of
#     lintian-accepted.txt in either .deb, whose binaries are hardened and
#     stripped;
#   - the zip holds quorvel.exe, its read-me and the licence.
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
for tool in cmake cpack dpkg dpkg-deb dpkg-query dpkg-buildpackage dpkg-parsechangelog unzip gzip groff flock \
        lintian appstreamcli readelf /usr/bin/python3; do
    command -v "$tool" >/dev/null || { echo "error: '$tool' is needed and not installed" >&2; exit 2; }
done

source "$(dirname "$0")/../lib/rig.sh"

here=$(cd "$(dirname "$0")" && pwd)
# The parsers of the files, in Debian's Python (not one earlier in the PATH).
files_check=("/usr/bin/python3" "$here/package_files.py")
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 8 ] || jobs=8
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$linux_dir/CMakeCache.txt")
web_dir=$(sed -n 's/^QUORVEL_WEB_BUILD_DIR:[A-Z]*=//p' "$linux_dir/CMakeCache.txt")
web_files="index.html quorvel.js quorvel.wasm"
work=$g_rigDir
mkdir -p "$work/logs"
exec 3>&1  # the terminal, for messages from the clean-up whatever is redirected

installed_by_check=0
as_root=()

# Besides what the rig stops: the package this check installed.
PackageCleanup() {
    if [ "$installed_by_check" -eq 1 ]; then
        echo "      removing the quorvel package this check installed" >&3
        as_root_dpkg --purge quorvel >/dev/null 2>&1
    fi
}
trap 'PackageCleanup; RigCleanup' EXIT

# The files of a staged install, one relative path a line.
list_files() {
    (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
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
    [ "$(grep -v "^#" "$file" | head -n 1)" = "[Desktop Entry]" ] || { echo "no [Desktop Entry] group"; return 1; }
    for key in Type=Application Name=Quorvel Exec=quorvel Icon=quorvel Terminal=false \
               'Categories=Settings;HardwareSettings;'; do
        grep -qxF "$key" "$file" || { echo "no line '$key'"; return 1; }
    done
    grep -qE '^Comment=.+' "$file" || { echo "no Comment"; return 1; }
    [ -x "$bin_dir/quorvel" ] || { echo "Exec program not installed beside it"; return 1; }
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
        --no-breaks --no-replaces --no-enhances $wanted dpkg-dev file emscripten 2>/dev/null |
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
        find "$build" -path "$build/web" -prune -o -name '*.o.d' -exec cat {} + | tr ' \\' '\n\n' | grep '^/usr/'
        find "$build" -path "$build/web" -prune -o -name link.txt -exec cat {} + | tr ' ' '\n' | grep '^/usr/.*\.so'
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

# The licence at the root is MIT's, of the Quorvel contributors.
licence_is_mit() {
    local fact
    [ "$(head -n 1 "$1")" = "MIT License" ] || { echo "the first line is not 'MIT License'"; return 1; }
    for fact in '^Copyright \(c\) [0-9]{4} Quorvel contributors$' '^Permission is hereby granted, free of charge,' \
            '^THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND'; do
        grep -qE "$fact" "$1" || { echo "no line like '$fact'"; return 1; }
    done
}

# The README has a Licence section that names the MIT licence and LICENSE.
readme_names_licence() {
    local section
    section=$(sed -n '/^## Licence$/,/^## /p' "$1")
    [ -n "$section" ] || { echo "no section '## Licence'"; return 1; }
    grep -q 'MIT' <<<"$section" && grep -q 'LICENSE' <<<"$section" ||
        { echo "the section names neither the MIT licence nor LICENSE: $section"; return 1; }
}

# The compressed changelog is a Debian changelog whose last entry is this
# version.
changelog_names_version() {
    local text=$work/changelog.txt found
    gzip -dc "$1" >"$text" || return 1
    found=$(dpkg-parsechangelog -l "$text" -S Version) || return 1
    [ "$found" = "$version" ] || { echo "the changelog's version is $found, not $version"; return 1; }
}

# The programs and the module of an unpacked package are hardened and
# stripped as Debian's tools make them: position-independent, RELRO with
# BIND_NOW, the stack protector and fortified functions in use, no symbol
# table and no .comment or .note section.
binaries_hardened() {
    local root=$1 file elf fault=0
    for file in usr/bin/quorvel usr/bin/quorvel-render usr/lib/quorvel/quorvel-display-sdl.so \
        usr/lib/quorvel/quorvel-display-wayland.so; do
        elf=$(readelf -W -h -l -d -S --dyn-syms "$root/$file" 2>&1) || { echo "$file: $elf"; fault=1; continue; }
        grep -qE 'Type: +DYN' <<<"$elf" || { echo "$file: not position-independent"; fault=1; }
        grep -q 'GNU_RELRO' <<<"$elf" || { echo "$file: no RELRO"; fault=1; }
        grep -qE '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).* NOW' <<<"$elf" || { echo "$file: no BIND_NOW"; fault=1; }
        grep -q '__stack_chk_fail' <<<"$elf" || { echo "$file: no stack protector"; fault=1; }
        grep -qE ' __[a-z0-9_]+_chk(@|$)' <<<"$elf" || { echo "$file: no fortified function"; fault=1; }
        grep -qE '\] \.(comment|note|symtab) ' <<<"$elf" && { echo "$file: has .comment, .note or .symtab"; fault=1; }
    done
    return $fault
}

# lintian finds no error and no warning in the .debs given, and of its
# informational tags only those of lintian-accepted.txt. A package of
# debugging symbols goes with its package, whose documentation it shares.
lintian_clean() {
    local tags unexpected
    tags=$(lintian -I --tag-display-limit 0 "$@" 2>/dev/null | grep -E '^[EWIXP]: ')
    echo "${tags:-lintian has nothing to say}"
    unexpected=$(grep -vxF -f <(grep -v '^#' "$here/lintian-accepted.txt" | sed 's/^/I: quorvel: /') <<<"$tags")
    [ -z "$unexpected" ] || { echo "not accepted: $unexpected"; return 1; }
}

# The files of a .deb (no directories), one a line.
deb_files() {
    dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | LC_ALL=C sort
}

# Two .debs have the same files, and the same control fields but for the
# installed size.
debs_agree() {
    local field fault=0
    deb_files "$1" >"$work/first-deb-files.txt"
    deb_files "$2" >"$work/second-deb-files.txt"
    compare_lists "$work/first-deb-files.txt" "$work/second-deb-files.txt" || fault=1
    for field in Package Version Architecture Maintainer Section Priority Depends Recommends Description; do
        [ "$(dpkg-deb -f "$1" "$field")" = "$(dpkg-deb -f "$2" "$field")" ] ||
            { echo "$field: '$(dpkg-deb -f "$1" "$field")' against '$(dpkg-deb -f "$2" "$field")'"; fault=1; }
    done
    return $fault
}

# Configured without Emscripten (emcc out of the PATH), the package preset
# says in one line that the web page is left out, and leaves it out.
package_preset_without_emscripten() {
    local root=$1 bin=$work/path-without-emcc tool output
    mkdir -p "$bin"
    for tool in /usr/bin/* /bin/*; do
        [ "$(basename "$tool")" = emcc ] || ln -sf "$tool" "$bin/" 2>/dev/null
    done
    output=$(cd "$root" && PATH=$bin cmake --preset package -B "$work/package-without-web" 2>&1) ||
        { echo "$output"; return 1; }
    grep -i 'web page' <<<"$output" >"$work/web-lines.txt"
    cat "$work/web-lines.txt"
    [ "$(wc -l <"$work/web-lines.txt")" -eq 1 ] && grep -q 'left out' "$work/web-lines.txt" ||
        { echo "expected one line saying that the page is left out"; return 1; }
    DESTDIR="$work/stage-without-web" cmake --install "$work/package-without-web" --prefix /usr \
        >/dev/null 2>&1 || true
    [ ! -e "$work/stage-without-web/usr/share/quorvel/web" ] || { echo "the page is installed all the same"; return 1; }
}

# Copies the tree as a clone of it has it (the files git knows, with the
# working tree's changes) to a new folder.
export_clone() {
    local root=$1 to=$2
    mkdir -p "$to"
    if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        (cd "$root" && git ls-files -z --cached --others --exclude-standard |
            xargs -0 tar --no-recursion -cf - 2>/dev/null) | tar -xf - -C "$to"
    else
        (cd "$root" && tar --exclude=./build --exclude=./.git -cf - .) | tar -xf - -C "$to"
    fi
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

# file_exists_on_system PATH: any kind of file, or a dangling link.
file_exists_on_system() {
    [ -e "$1" ] || [ -L "$1" ]
}

# Starts a private Xvfb (g_display). On failure the reason is in
# $work/logs/xvfb.log.
start_xserver() {
    XvfbLaunch 800x600x24 || { echo "$g_xError" >"$work/logs/xvfb.log"; return 1; }
}

# The program StartProgram started last shows a window titled Quorvel on
# g_display within `seconds`, and a real key press of Esc (XTEST, to the
# focused window, as a user's would be) ends it within `exitSeconds` with
# status 0. A program that fails this is killed.
shows_window_and_ends_on_esc() {
    local seconds=$1 exitSeconds=$2
    WaitForWindows "$g_title" 1 "$seconds" >/dev/null ||
        { echo "no window named Quorvel appeared: $(cat "$g_lastLog")"; return 1; }
    DISPLAY=$g_display xdotool key Escape
    WaitForExit "$g_lastPid" "$exitSeconds" || { echo "still running $exitSeconds s after Esc"; return 1; }
    [ "$g_exitStatus" = 0 ] || { echo "Esc ended it with $(DescribeStatus "$g_exitStatus"): $(cat "$g_lastLog")"; return 1; }
}

# The installed quorvel shows its window and exits with status 0 on Esc.
quorvel_starts_and_ends() {
    NewRuntimeDir
    StartProgram installed-quorvel env -i -C "$work" HOME="$work" PATH=/usr/bin:/bin DISPLAY="$g_display" \
        XDG_RUNTIME_DIR="$g_runtimeDir" quorvel
    shows_window_and_ends_on_esc 20 10
}

# quorvel.exe, as unpacked from the zip, shows its window under Wine in a
# fresh prefix and exits with status 0 on Esc.
windows_exe_starts_and_ends() {
    local exe=$1 prefix=$work/wine
    g_winePrefixes+=("$prefix")
    if ! WINEPREFIX=$prefix WINEDEBUG=-all DISPLAY=$g_display timeout 120 wineboot -i \
            >"$work/logs/wineboot.log" 2>&1; then
        echo "wineboot -i failed: $(tail -n 3 "$work/logs/wineboot.log")"
        return 1
    fi
    StartProgram wine-quorvel env -C "$(dirname "$exe")" WINEPREFIX="$prefix" WINEDEBUG=-all \
        DISPLAY="$g_display" wine "$exe"
    shows_window_and_ends_on_esc 60 15
}

source_dir=$(cd "$here/../.." && pwd)
echo "== Licence"
Expect "LICENSE is the MIT licence of the Quorvel contributors" licence_is_mit "$source_dir/LICENSE"
Expect "every source file starts with the SPDX line" /usr/bin/python3 "$source_dir/scripts/add-spdx" --check "$source_dir"
Expect "the README names the licence" readme_names_licence "$source_dir/README.md"

echo "== Debian package ($linux_dir)"
linux_ok=1
Expect "Linux build" cmake --build "$linux_dir" -j"$jobs" || linux_ok=0
grep -q '^set(CPACK_GENERATOR "DEB")' "$linux_dir/CPackConfig.cmake" 2>/dev/null ||
    { Check "Linux tree makes a .deb: $linux_dir is not a Linux build tree"; linux_ok=0; }

deb=
if [ "$linux_ok" -eq 1 ]; then
    # Under a private umask, so that the package's modes cannot come from the
    # builder's umask.
    if Expect "cpack makes the .deb (umask 077)" \
            sh -c 'umask 077 && exec cpack --config "$1/CPackConfig.cmake" -B "$2/deb"' sh "$linux_dir" "$work"; then
        deb=$(ls "$work"/deb/quorvel_*.deb 2>/dev/null | head -n 1)
        [ -n "$deb" ] || Check "cpack makes the .deb: no quorvel_*.deb in the output"
    fi

    stage="$work/stage-linux"
    if Expect "staged install (Linux)" env DESTDIR="$stage" cmake --install "$linux_dir" --prefix /usr; then
        echo "      files of the staged install:"
        list_files "$stage" | tee "$work/staged.txt" | sed 's/^/        /'
        cp "$here/expected-files.txt" "$work/expected.txt"
        for file in $web_files; do
            echo "usr/share/quorvel/web/$file" >>"$work/expected.txt"
        done
        LC_ALL=C sort -o "$work/expected.txt" "$work/expected.txt"
        Expect "staged files are exactly the expected ones" compare_lists "$work/expected.txt" "$work/staged.txt"
        Expect "manual page quorvel(1) renders cleanly" man_page_clean "$stage/usr/share/man/man1/quorvel.1.gz"
        Expect "manual page quorvel-render(1) renders cleanly" man_page_clean "$stage/usr/share/man/man1/quorvel-render.1.gz"
        Expect "quorvel-render(1) describes every option of --help" \
            man_page_covers_help "$stage/usr/bin/quorvel-render" "$stage/usr/share/man/man1/quorvel-render.1.gz"
        Expect "desktop entry (desktop-file-validate says nothing)" desktop_entry_valid "$stage/usr/share/applications/quorvel.desktop" "$stage/usr/bin"
        Expect "hicolor icons 32, 64, 128 and 256 pixels, RGBA" "${files_check[@]}" icons "$stage/usr/share/icons/hicolor"
        Expect "the manual pages name version $version" "${files_check[@]}" man-title "$version" \
            "$stage/usr/share/man/man1/quorvel.1.gz" "$stage/usr/share/man/man1/quorvel-render.1.gz"
        Expect "the copyright file is DEP-5 with the text of LICENSE" \
            "${files_check[@]}" copyright "$stage/usr/share/doc/quorvel/copyright" "$source_dir/LICENSE"
        Expect "changelog.gz is a Debian changelog of version $version" \
            changelog_names_version "$stage/usr/share/doc/quorvel/changelog.gz"
        Expect "appstreamcli validate passes on the AppStream entry" \
            sh -c 'appstreamcli validate --no-net --explain "$1"/*.metainfo.xml' sh "$stage/usr/share/metainfo"
        Expect "the AppStream entry agrees with the desktop entry, the programs and the README" \
            "${files_check[@]}" metainfo "$stage" "$source_dir" "$version"
        if [ -z "$web_dir" ]; then
            Check "the package holds the web page: $linux_dir names no web build tree (configure it with -DQUORVEL_WEB_BUILD_DIR=..., as test.sh does)"
        else
            Expect "the packaged web page is the one of $web_dir" \
                web_page_is "$stage/usr/share/quorvel/web" "$web_dir/www"
            Expect "the web page names no address outside its folder" \
                web_page_stays_home "$stage/usr/share/quorvel/web"
        fi
    fi
fi

if [ -n "$deb" ]; then
    echo "      $(basename "$deb"):"
    dpkg-deb -I "$deb" | sed 's/^/        /'
    field() { dpkg-deb -f "$deb" "$1"; }
    depends=$(field Depends)
    Expect "Package is quorvel" test "$(field Package)" = quorvel
    Expect "Version is $version" test "$(field Version)" = "$version"
    Expect "Architecture is $(dpkg --print-architecture)" test "$(field Architecture)" = "$(dpkg --print-architecture)"
    Expect "Depends is computed and not empty" test -n "$depends"
    names_x11_not_sdl() { grep -q 'libx11' <<<"$1" && ! grep -q 'libsdl2' <<<"$1"; }
    Expect "Depends names libx11, not libsdl2 (the X display needs no SDL)" names_x11_not_sdl "$depends"
    Expect "Recommends names libsdl2 (the SDL display module's)" \
        grep -q 'libsdl2' <<<"$(field Recommends)"
    Expect "Depends names libpng" grep -q 'libpng' <<<"$depends"
    names_wayland() { grep -q 'libwayland-client0' <<<"$1" && grep -q 'libxkbcommon0' <<<"$1"; }
    Expect "Depends names libwayland-client0 and libxkbcommon0 (the Wayland display's)" \
        names_wayland "$depends"
    Expect "Maintainer, Section and Description are set" \
        test -n "$(field Maintainer)" -a -n "$(field Section)" -a -n "$(field Description)"
    dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | LC_ALL=C sort >"$work/deb-files.txt"
    Expect "the .deb holds the staged files" compare_lists "$work/staged.txt" "$work/deb-files.txt"
    Expect "every file in the .deb belongs to root" \
        test -z "$(dpkg-deb -c "$deb" | awk '$2 != "root/root"')"
    Expect "directories in the .deb are rwxr-xr-x, files rw-r--r-- or rwxr-xr-x" \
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
        Check "install the .deb: another package check kept this machine's lock for 15 minutes"
    elif [ "${as_root[*]}" = false ]; then
        Check "install the .deb: needs root or password-less sudo"
    elif [ -n "$status" ] && ! grep -q 'not-installed' <<<"$status"; then
        Check "install the .deb: quorvel is already installed here ($status); this check never replaces or removes it: remove it first"
    elif [ ${#present[@]} -gt 0 ]; then
        Check "install the .deb: files of the package already exist here (${present[*]}); this check never overwrites or removes them"
    else
        installed_by_check=1
        if Expect "dpkg -i installs the .deb" as_root_dpkg -i "$deb"; then
            install_log=$g_lastCheckLog
            Expect "dpkg -i gave no warning" sh -c "! grep -i 'warning' '$install_log'"
            Expect "dpkg reports it installed" \
                test "$(dpkg-query -W -f='${Status}' quorvel)" = "install ok installed"
            absent=()
            while read -r path; do
                file_exists_on_system "/$path" || absent+=("/$path")
            done <"$work/deb-files.txt"
            Expect "every file of the package is on the system" test ${#absent[@]} -eq 0 ||
                echo "      absent: ${absent[*]}"
            run="$work/run"
            mkdir -p "$run"
            in_path() { (cd "$run" && env -i HOME="$work" PATH=/usr/bin:/bin "$@"); }
            Expect "quorvel-render is on the PATH" test "$(in_path sh -c 'command -v quorvel-render')" = /usr/bin/quorvel-render
            Expect "quorvel-render --help" sh -c "cd '$run' && env -i PATH=/usr/bin:/bin quorvel-render --help | grep -q '^usage: quorvel-render'"
            Expect "quorvel-render 64x48 -o tmp.png" in_path quorvel-render 64x48 -o tmp.png
            Expect "tmp.png is a 64x48 PNG" "${files_check[@]}" png "$run/tmp.png" 64 48
            Expect "quorvel-render 64x48 writes quorvel-64x48.png" \
                sh -c "cd '$run' && env -i PATH=/usr/bin:/bin quorvel-render 64x48 && test -s quorvel-64x48.png"
            Expect "quorvel --version and quorvel-render --version name $version" \
                sh -c "cd '$run' && test \"\$(env -i PATH=/usr/bin:/bin quorvel --version)\" = 'quorvel $version' && test \"\$(env -i PATH=/usr/bin:/bin quorvel-render --version)\" = 'quorvel-render $version'"
            Expect "quorvel-render 0x48 fails with status 2 and one line" \
                sh -c "cd '$run' && env -i PATH=/usr/bin:/bin quorvel-render 0x48 2>err; test \$? -eq 2 && test \$(wc -l <err) -eq 1"
            Expect "every library of the programs is found" \
                sh -c '! ldd /usr/bin/quorvel /usr/bin/quorvel-render /usr/lib/quorvel/quorvel-display-*.so | grep -q "not found"'
            if command -v man >/dev/null; then
                Expect "man finds quorvel(1) and quorvel-render(1)" \
                    sh -c 'man -w quorvel | grep -q "^/usr/share/man/man1/quorvel.1" && man -w quorvel-render | grep -q "^/usr/share/man/man1/quorvel-render.1"'
            fi
            if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
                mkdir -m 700 "$work/runtime"
                if start_xserver; then
                    Expect "installed quorvel shows its window and ends on Esc with status 0" quorvel_starts_and_ends
                    StopServer
                else
                    { Check "start a private X server to run quorvel"; tail -n 15 "$work/logs/xvfb.log" | sed 's/^/      | /' >&2; }
                fi
            else
                Check "run the installed quorvel: Xvfb and xdotool are needed"
            fi
        fi
        if Expect "dpkg -r removes the package" as_root_dpkg -r quorvel; then
            installed_by_check=0
            as_root_dpkg --purge quorvel >/dev/null 2>&1
            left=()
            while read -r path; do
                file_exists_on_system "/$path" && left+=("/$path")
            done <"$work/deb-files.txt"
            Expect "no file of the package is left" test ${#left[@]} -eq 0 ||
                echo "      left behind: ${left[*]}"
            Expect "dpkg no longer lists quorvel" \
                sh -c '! dpkg-query -W -f="\${Status}" quorvel 2>/dev/null | grep -q "ok installed\|config-files\|half"'
        fi
    fi
    flock -u 9
fi

echo "== The package preset"
Expect "the package preset builds the .deb from run.sh's packages alone (plus dpkg-dev, file, emscripten)" \
    package_preset_needs_only_run_sh "$source_dir" && sed 's/^/      /' "$g_lastCheckLog" | tail -n 1
[ -f "$source_dir/build/package/CPackConfig.cmake" ] &&
    Expect "without dpkg-shlibdeps the .deb is refused with what to install" \
        packing_refuses_without_shlibdeps "$source_dir/build/package/CPackConfig.cmake"
preset_deb=$(ls "$source_dir"/build/package/quorvel_"$version"_*.deb 2>/dev/null | head -n 1)
if [ -n "$preset_deb" ]; then
    Expect "lintian on the package preset's .deb: no error, no warning, no unexpected information" \
        lintian_clean "$preset_deb"
    sed 's/^/      /' "$g_lastCheckLog"
    dpkg-deb -x "$preset_deb" "$work/preset-deb"
    Expect "the package preset's binaries are hardened and stripped" binaries_hardened "$work/preset-deb"
    Expect "the package preset's .deb holds the web page it built" \
        web_page_is "$work/preset-deb/usr/share/quorvel/web" "$source_dir/build/package/web/www"
fi
Expect "without Emscripten the package preset says in one line that the web page is left out" \
    package_preset_without_emscripten "$source_dir"

echo "== The Debian source package (dpkg-buildpackage)"
clone=$work/source/quorvel
export_clone "$source_dir" "$clone"
Expect "dpkg-buildpackage -us -uc -b builds the .deb from a clone" \
    sh -c 'cd "$1" && exec dpkg-buildpackage -us -uc -b -j"$2"' sh "$clone" "$jobs"
dh_deb=$(ls "$work"/source/quorvel_"$version"_*.deb 2>/dev/null | head -n 1)
if [ -n "$dh_deb" ]; then
    # With its package of debugging symbols, which dh_strip makes.
    dbgsym_deb=$(ls "$work"/source/quorvel-dbgsym_"$version"_*.deb 2>/dev/null | head -n 1)
    Expect "lintian on the dpkg-buildpackage .debs: no error, no warning, no unexpected information" \
        lintian_clean "$dh_deb" ${dbgsym_deb:+"$dbgsym_deb"}
    sed 's/^/      /' "$g_lastCheckLog"
    dpkg-deb -x "$dh_deb" "$work/dh-deb"
    Expect "the dpkg-buildpackage binaries are hardened and stripped" binaries_hardened "$work/dh-deb"
    [ -z "$preset_deb" ] || Expect "the two .debs have the same files and control fields" \
        debs_agree "$preset_deb" "$dh_deb"
elif [ -s "$g_lastCheckLog" ]; then
    Check "dpkg-buildpackage made no quorvel_${version}_*.deb"
fi

echo "== Windows zip ($mingw_dir)"
mingw_ok=1
Expect "MinGW build" cmake --build "$mingw_dir" -j"$jobs" || mingw_ok=0
grep -q '^set(CPACK_GENERATOR "ZIP")' "$mingw_dir/CPackConfig.cmake" 2>/dev/null ||
    { Check "MinGW tree makes a zip: $mingw_dir is not a Windows build tree"; mingw_ok=0; }
if [ "$mingw_ok" -eq 1 ]; then
    stage="$work/stage-mingw"
    if Expect "staged install (Windows)" env DESTDIR="$stage" cmake --install "$mingw_dir" --prefix /; then
        echo "      files of the staged install:"
        list_files "$stage" | tee "$work/staged-mingw.txt" | sed 's/^/        /'
        echo bin/quorvel.exe >"$work/expected-mingw.txt"
        Expect "Windows install is quorvel.exe alone, nothing Linux-only" \
            compare_lists "$work/expected-mingw.txt" "$work/staged-mingw.txt"
    fi
    if Expect "cpack makes the zip" cpack --config "$mingw_dir/CPackConfig.cmake" -B "$work/zip"; then
        zip=$(ls "$work"/zip/quorvel-*-win64.zip 2>/dev/null | head -n 1)
        if [ -z "$zip" ]; then
            Check "cpack makes the zip: no quorvel-*-win64.zip in the output"
        else
            echo "      $(basename "$zip"):"
            unzip -l "$zip" | sed 's/^/        /'
            top="quorvel-$version-win64"
            unzip -Z1 "$zip" | grep -v '/$' | LC_ALL=C sort >"$work/zip-files.txt"
            printf '%s\n' "$top/LICENSE.txt" "$top/README.txt" "$top/quorvel.exe" >"$work/expected-zip.txt"
            Expect "the zip holds quorvel.exe and README.txt in $top/" \
                compare_lists "$work/expected-zip.txt" "$work/zip-files.txt"
            Expect "the zip is intact" unzip -tq "$zip"
            mkdir -p "$work/unzipped"
            if unzip -q "$zip" -d "$work/unzipped" 2>/dev/null; then
                Expect "quorvel.exe is a 64-bit Windows GUI program" \
                    sh -c "file -b '$work/unzipped/$top/quorvel.exe' | grep -q 'PE32+ executable (GUI) x86-64'"
                Expect "quorvel.exe needs no DLL beyond Windows' own" sh -c \
                    "! x86_64-w64-mingw32-objdump -p '$work/unzipped/$top/quorvel.exe' | grep 'DLL Name' | grep -qiv 'kernel32\|user32\|gdi32\|msvcrt\|advapi32\|api-ms-win'"
                Expect "README.txt has Windows line ends and names version $version" \
                    "${files_check[@]}" windows-text "$work/unzipped/$top/README.txt" "$version"
                Expect "LICENSE.txt is LICENSE with Windows line ends" \
                    "${files_check[@]}" windows-text "$work/unzipped/$top/LICENSE.txt" --same-as "$source_dir/LICENSE"
                if command -v wine >/dev/null && command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
                    if start_xserver; then
                        Expect "quorvel.exe from the zip shows its window under Wine and ends on Esc with status 0" \
                            windows_exe_starts_and_ends "$work/unzipped/$top/quorvel.exe"
                        WINEPREFIX="$work/wine" wineserver -k >/dev/null 2>&1
                        StopServer
                    else
                        { Check "start a private X server to run quorvel.exe"; tail -n 15 "$work/logs/xvfb.log" | sed 's/^/      | /' >&2; }
                    fi
                else
                    Check "run quorvel.exe from the zip: wine, Xvfb and xdotool are needed"
                fi
            else
                Check "unpack the zip"
            fi
        fi
    fi
fi

Finish
