#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs one of the benchmarks.
#
# usage: bench/run-benchmarks.sh [-B BUILD_DIR] render  [-B BUILD_DIR] [render_bench options...]
#        bench/run-benchmarks.sh [-B BUILD_DIR] startup [-B BUILD_DIR] [startup.sh options...]
#        bench/run-benchmarks.sh [-B BUILD_DIR] wayland [-B BUILD_DIR] [wayland_startup.sh options...]
#        bench/run-benchmarks.sh web [web_startup.py options...]
#   render   the render benchmark: first paint, layers and repaint at 1080p,
#            4K and 8K, each beside its memset or memcpy floor
#   startup  the start-up benchmark on a three-monitor Xorg dummy server,
#            against the one-rectangle floor (bench/startup.sh)
#   wayland  the start-up benchmark on sway's headless backend with two
#            outputs, against a bare wl_shm fill (bench/wayland_startup.sh)
#   web      the web page's start-up in headless Chromium against the
#            one-putImageData floor, and its files' sizes (bench/web_startup.py);
#            builds the "web" preset in build/web
#   BUILD_DIR  the Linux build tree (default build/linux, the "linux" preset's);
#            it is configured as RelWithDebInfo when it does not exist yet
# render and startup first install the Debian packages they need that are
# missing (scripts/ensure-packages), so that they run from a fresh clone.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/linux

Usage() {
    sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
    exit 2
}

if [ "${1:-}" = -B ]; then
    [ $# -ge 2 ] || Usage
    build=$2
    shift 2
fi
[ $# -ge 1 ] || Usage
which=$1
shift
# The build tree may also be named after the benchmark's name.
if [ "${1:-}" = -B ]; then
    [ $# -ge 2 ] || Usage
    build=$2
    shift 2
fi

# What configuring the Linux build tree (with its tests and benchmarks)
# needs; each benchmark adds what it runs on.
buildPackages=(cmake g++ make pkg-config libsdl2-dev libx11-dev libx11-xcb-dev libxcb-randr0-dev libxrandr-dev libxss-dev libpng-dev
    libwayland-dev wayland-protocols libxkbcommon-dev libgtest-dev libgmock-dev libbenchmark-dev)

# Configures the build tree if needed and builds `target` in it.
Build() {
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    fi
    cmake --build "$build" --target "$1" -j "$(nproc)" >/dev/null ||
        { echo "run-benchmarks.sh: building $1 in $build failed" >&2; exit 1; }
}

case $which in
render)
    "$root/scripts/ensure-packages" "${buildPackages[@]}"
    Build render_bench
    # On stderr, so that --benchmark_format=json or csv leaves stdout to the library.
    echo "$(nproc) cores; $(date -u '+%Y-%m-%d %H:%M UTC')" >&2
    exec "$build/bench/render_bench" "$@"
    ;;
startup)
    "$root/scripts/ensure-packages" "${buildPackages[@]}" libxext-dev libxdamage-dev libxfixes-dev \
        libxtst-dev xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils x11-utils openbox python3
    for target in quorvel quorvel-render x-startup-watch x-fill; do
        Build "$target"
    done
    exec "$root/bench/startup.sh" -B "$build" -b "$build/app/quorvel" "$@"
    ;;
wayland)
    for target in quorvel quorvel-render wl-click wayland-fill wayland-startup-watch; do
        Build "$target"
    done
    exec "$root/bench/wayland_startup.sh" -B "$build" "$@"
    ;;
web)
    [ -f "$root/build/web/CMakeCache.txt" ] || (cd "$root" && cmake --preset web >/dev/null)
    (cd "$root" && cmake --build --preset web -j "$(nproc)" >/dev/null) ||
        { echo "run-benchmarks.sh: building the web preset failed" >&2; exit 1; }
    exec "$root/bench/web_startup.py" --site "$root/build/web/www" "$@"
    ;;
*)
    Usage
    ;;
esac
