// SPDX-License-Identifier: MIT
// quorvel-render: renders a test screen of one window the way the screen shows it.
#pragma once

#include <string>

struct RenderOptions {
    int width = 0;
    int height = 0;
    int depth = 32;      // display depth: 32, 16, 15 or 8 bits per pixel
    int screen = 0;      // the test screen (kTestScreens, screens.h)
    std::string output;  // PNG file to write
};

// Renders through the program's own paint path on the headless display and
// writes the PNG. On failure prints one line on stderr and returns 2; else 0.
int RenderToPng(const RenderOptions& options);
