// SPDX-License-Identifier: MIT
// The arithmetic of the Wayland display, apart from any connection: how a
// window of an output's device size is handed to a scaling compositor so
// that one buffer pixel lands on one device pixel, where a point on the
// surface falls in device pixels, and where outputs lie in Windows
// coordinates.
#pragma once

#include <vector>

#include "win32.h"

namespace quorvel::platform {

// What a compositor tells of an output and of one surface on it.
struct OutputScaling {
    int width = 0;  // the output's size in device pixels
    int height = 0;
    int outputScale = 1;      // wl_output.scale (an integer; a fractional scale is rounded up)
    int preferred120 = 0;     // wp_fractional_scale_v1's preferred scale in 120ths; 0: none
    int configuredWidth = 0;  // the xdg_toplevel's configured size (logical); 0: none
    int configuredHeight = 0;
    bool viewporter = false;  // the compositor has wp_viewporter
};

// How a buffer of the device size is shown: at `bufferScale` (the surface is
// the buffer divided by it) or, with `viewport`, at buffer scale 1 with the
// viewport's destination at the logical size. `exact`: one buffer pixel on
// one device pixel; false where the compositor will scale the pattern.
struct SurfaceScale {
    int bufferScale = 1;
    bool viewport = false;
    int logicalWidth = 0;  // the surface's size in the compositor's coordinates
    int logicalHeight = 0;
    bool exact = true;
};

// Scale 1: the buffer as it is. An integer scale that divides the device
// size: the buffer scale. Otherwise, with the viewporter, the viewport at
// the logical size: for a fractional scale the size whose product with it,
// rounded half away from zero (as wp_fractional_scale_v1 prescribes), is the
// device size; without a known fractional scale, the configured size, exact
// only when the device size is the configured size times one scale on both
// axes. Without the viewporter: the output's integer scale, and not exact.
SurfaceScale ChooseSurfaceScale(const OutputScaling& output);

// The scale an output's monitor reports (MonitorArea::scale): the
// fractional scale a surface on it was given (`preferred120`, in 120ths; 0:
// none), else what its device size over its logical size tells (the longer
// side, the more precisely; `logicalWidth` 0: not known), else its integer
// scale. `width` and `height` are device pixels as the surface sees them.
double OutputScaleOf(int width, int height, int logicalWidth, int logicalHeight, int integerScale,
                     int preferred120);

// The device pixel under `position`, a surface coordinate along an axis
// whose logical length is `logical` and device length `device`; kept inside
// the window.
int SurfaceToDevice(double position, int logical, int device);

// One output as the compositor places it (logical coordinates) and its size
// in device pixels.
struct OutputPlace {
    RECT logical;
    int width;
    int height;
};

// The outputs' rectangles in device pixels, Windows coordinates, the first
// output at (0, 0): an output takes its place right of every output wholly
// left of it and below every output wholly above it, so that neighbours stay
// neighbours whatever their scales; outputs at the same place overlap.
std::vector<RECT> LayOutOutputs(const std::vector<OutputPlace>& outputs);

}  // namespace quorvel::platform
