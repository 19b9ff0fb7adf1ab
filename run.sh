#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Quorvel for Linux with the package preset, which builds only what
# ships (build/package/app/quorvel, and quorvel-render in
# build/package/tools), and shows the test pattern on every monitor of the
# current display; its arguments go to quorvel (--help, --version). Esc, a
# left click or Alt+F4 ends it.
set -euo pipefail
cd "$(dirname "$0")"

scripts/ensure-packages cmake g++ make pkg-config libsdl2-dev libx11-dev libx11-xcb-dev libxcb-randr0-dev libxrandr-dev libxss-dev libpng-dev \
    libwayland-dev wayland-protocols libxkbcommon-dev

cmake --preset package >/dev/null
cmake --build --preset package -j"$(nproc)" --target quorvel quorvel-render
exec build/package/app/quorvel "$@"
