#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds every configuration (the web page, Linux, Linux with AddressSanitizer
# and UndefinedBehaviorSanitizer, Linux with ThreadSanitizer, Windows
# cross-build) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"

scripts/ensure-packages \
    cmake g++ make pkg-config libsdl2-dev libpng-dev libgtest-dev libgmock-dev libbenchmark-dev \
    g++-mingw-w64-x86-64 wine64 wine xvfb xserver-xorg-core xserver-xorg-video-dummy \
    sway grim wtype jq kwin-wayland dbus-daemon libglib2.0-bin libgl1-mesa-dri libegl-mesa0 \
    libkf5screen-bin qtwayland5 \
    gnome-shell mutter dbus pipewire wireplumber gstreamer1.0-pipewire gstreamer1.0-plugins-base \
    gir1.2-gstreamer-1.0 python3-gi \
    x11-apps x11-utils x11-xserver-utils xdotool openbox xcompmgr valgrind weston \
    libx11-dev libx11-xcb-dev libxcb-randr0-dev libxext-dev libxss-dev libxdamage-dev libxfixes-dev libxrandr-dev libxtst-dev \
    libwayland-dev wayland-protocols libxkbcommon-dev \
    dpkg-dev file unzip groff-base man-db desktop-file-utils util-linux mount bsdutils \
    emscripten chromium clang-format \
    python3 git lintian appstream debhelper binutils

jobs=$(nproc)
root=$(pwd)

echo "== Windows cross-build (MinGW-w64)"
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j"$jobs"

echo "== Web page (Emscripten)"
cmake --preset web >/dev/null
cmake --build --preset web -j"$jobs"

echo "== Linux"
cmake --preset linux -DQUORVEL_MINGW_BUILD_DIR="$root/build/mingw" \
    -DQUORVEL_WEB_BUILD_DIR="$root/build/web" >/dev/null
cmake --build --preset linux -j"$jobs"
ctest --preset linux -j"$jobs"

echo "== Linux with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset asan -DQUORVEL_MINGW_BUILD_DIR="$root/build/mingw" >/dev/null
cmake --build --preset asan -j"$jobs"
ctest --preset asan -j"$jobs" -LE wine

echo "== Linux with ThreadSanitizer: the platform tests, a few renders and the program on X"
cmake --preset tsan -DQUORVEL_MINGW_BUILD_DIR="$root/build/mingw" >/dev/null
cmake --build --preset tsan -j"$jobs"
ctest --preset tsan -j"$jobs"
tests/hardening/thread_sanitizer_renders.sh build/tsan/tools/quorvel-render
tests/hardening/thread_sanitizer_x.sh build/tsan/app/quorvel build/linux

if [ -x tests/package/check-packages.sh ]; then
    echo "== Packages"
    tests/package/check-packages.sh "$root/build/linux" "$root/build/mingw"
fi

echo "== Product sources against .clang-format"
scripts/format --check

echo "== All configurations built and every test passed"
