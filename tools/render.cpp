// SPDX-License-Identifier: MIT
// RenderToPng: shows one pattern window on the headless display, paints it
// the way the program does and writes what the screen shows as a PNG.
#include "render.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "output_file.h"
#include "pattern_window.h"
#include "png_file.h"
#include "testing.h"

namespace {

// Prints the one-line error and gives the failure status.
int Fail(const std::string& message) {
    std::fprintf(stderr, "quorvel-render: %s\n", message.c_str());
    return 2;
}

}  // namespace

// Opens the target, paints a window of the requested size through Create,
// ShowWindow and UpdateWindow, repaints it once, and saves the screen.
int RenderToPng(const RenderOptions& options) {
    const int width = options.width;
    const int height = options.height;
    // First, so that a target that cannot be written costs no render.
    OutputFile output;
    const std::string refused = output.Open(options.output);
    if (!refused.empty()) return Fail(refused);
    quorvel::headless::Start({{0, 0, width, height}}, options.depth);

    PatternWindow window;
    window.screen = options.screen;
    const RECT rectangle = {0, 0, width, height};
    if (window.Create(GetModuleHandleA(nullptr), rectangle) == nullptr) {
        return Fail("cannot create a " + std::to_string(width) + "x" + std::to_string(height) +
                    " window");
    }
    // The first paint builds and draws the canvas; the repaint copies it, as
    // every later paint of the program does.
    ShowWindow(window.hwnd, SW_SHOWMAXIMIZED);
    UpdateWindow(window.hwnd);
    InvalidateRect(window.hwnd, nullptr, TRUE);
    UpdateWindow(window.hwnd);

    // A window too small for a grid has no canvas and shows black; any other
    // window without one could not allocate it.
    if (window.HasLayout() && window.memDC == nullptr) {
        window.Close();
        return Fail("cannot allocate a " + std::to_string(width) + "x" + std::to_string(height) +
                    " canvas at " + std::to_string(options.depth) + " bits per pixel");
    }
    // The read-back and the PNG rows need memory of their own on top of the
    // window and the canvas.
    try {
        const std::vector<uint32_t> pixels = quorvel::headless::ReadScreen(rectangle);
        window.Close();
        if (pixels.size() != static_cast<size_t>(width) * height) {
            return Fail("cannot read back the screen");
        }
        const std::string problem = output.Write([&](FILE* file, std::string* error) {
            return quorvel::WritePng(file, pixels.data(), width, height, quorvel::PngChannels::Rgb,
                                     error);
        });
        return problem.empty() ? 0 : Fail(problem);
    } catch (const std::bad_alloc&) {
        window.Close();
        return Fail("out of memory rendering " + std::to_string(width) + "x" +
                    std::to_string(height));
    }
}
