// SPDX-License-Identifier: MIT
// Support for the in-process hardening tests: the whole program (WinMain) on
// the headless display, driven by a script of idle steps, with its screen
// compared against quorvel-render's picture of the same size and depth.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image.h"
#include "temp_folder.h"
#include "testing.h"

namespace hardening {

// A picture as 0x00RRGGBB, row by row (the screen comparison's image).
using Image = ::Image;

// The pattern that quorvel-render shows for a window of this size and depth;
// on failure an empty image and the reason in `error`.
Image RenderReference(int width, int height, int depth, std::string* error);

// RenderReference, rendered once per process for each size and depth. On a
// failure to render, the reason goes to stderr and the picture is empty, so
// that no screen matches it.
const Image& CachedReference(int width, int height, int depth);

// Checks what must hold once WinMain has returned: result 0, no window and
// no GDI object left.
void CheckAfterEnd(int result, std::vector<std::string>* failures);

// What the screen shows over `rect`.
Image ScreenOf(const RECT& rect);

// "" when `actual` equals `expected` but where `accepts` lets a pixel pass,
// else a message naming the first bad pixel, actual and expected.
using test_support::FirstMismatch;

// "" when every pixel is `colour`, else the first other pixel.
std::string FirstPixelNot(const Image& actual, uint32_t colour);

// A fresh lock directory (mode 0700) as XDG_RUNTIME_DIR for the lifetime of
// the object, so the in-process WinMain never meets another copy's lock.
// Made before RunIsolated forks, so it goes however the child ends.
class PrivateRuntimeDir {
public:
    PrivateRuntimeDir();
    PrivateRuntimeDir(const PrivateRuntimeDir&) = delete;
    PrivateRuntimeDir& operator=(const PrivateRuntimeDir&) = delete;

private:
    test_support::TempFolder folder{"quorvel-lock"};
};

// Runs WinMain on the headless display already started. The idle handler
// runs `steps` one per idle moment; the last step must end the program (push
// Esc or a click). An idle moment after the last step is recorded as a
// failure and ends the loop. Returns WinMain's result; failures go to
// `failures`.
int RunProgram(const std::vector<std::function<void()>>& steps, std::vector<std::string>* failures);

// Runs `body` in a forked child so that each case gets a headless display of
// its own; returns the child's failures joined by newlines ("" when it
// passed), or how the child died.
std::string RunIsolated(const std::function<std::vector<std::string>()>& body);

// Invalidates every window (with erase), so the message loop repaints them
// before the next idle step.
void RepaintAll();

}  // namespace hardening
