#!/usr/bin/env bash
# Builds Quorvel for Linux and shows the test pattern on every monitor of the
# current display. Esc or a left click ends it.
set -euo pipefail
cd "$(dirname "$0")"

scripts/ensure-packages cmake g++ make pkg-config libsdl2-dev libx11-dev libxrandr-dev libxss-dev libpng-dev

cmake -S . -B build/run -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=OFF -DQUORVEL_BENCH=OFF >/dev/null
cmake --build build/run -j"$(nproc)" --target quorvel
exec build/run/app/quorvel "$@"
