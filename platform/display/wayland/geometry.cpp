// SPDX-License-Identifier: MIT
// The Wayland display's arithmetic (geometry.h): pure, and tested without a
// compositor.
#include "display/wayland/geometry.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quorvel::platform {

namespace {

// `logical` at `scale120` / 120, rounded half away from zero.
int Scaled(int logical, int scale120) {
    return static_cast<int>((static_cast<long long>(logical) * scale120 + 60) / 120);
}

// The logical length that a fractional scale of `scale120` / 120 takes to
// exactly `device` pixels, or 0 when there is none.
int LogicalOf(int device, int scale120) {
    const int below = static_cast<int>(static_cast<long long>(device) * 120 / scale120);
    for (int logical : {below, below + 1}) {
        if (logical > 0 && Scaled(logical, scale120) == device) {
            return logical;
        }
    }
    return 0;
}

// The positions along one axis: each output starts where the outputs wholly
// before it end (`start` and `end` give an output's logical extent, `length`
// its device length).
template <typename Start, typename End, typename Length>
std::vector<int> LayOutAxis(const std::vector<OutputPlace>& outputs, Start start, End end,
                            Length length) {
    std::vector<size_t> order(outputs.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return start(outputs[a]) < start(outputs[b]); });
    std::vector<int> position(outputs.size(), 0);
    for (size_t i = 0; i < order.size(); ++i) {
        const OutputPlace& output = outputs[order[i]];
        for (size_t j = 0; j < i; ++j) {
            const OutputPlace& before = outputs[order[j]];
            if (end(before) <= start(output)) {
                position[order[i]] =
                    std::max(position[order[i]], position[order[j]] + length(before));
            }
        }
    }
    return position;
}

}  // namespace

SurfaceScale ChooseSurfaceScale(const OutputScaling& output) {
    SurfaceScale result;
    const int width = output.width;
    const int height = output.height;
    const int integer = std::max(1, output.outputScale);
    result.logicalWidth = width;
    result.logicalHeight = height;
    const bool configured = output.configuredWidth > 0 && output.configuredHeight > 0;
    int scale120 = output.preferred120 > 0 ? output.preferred120 : integer * 120;
    // A compositor that rounds a fractional scale up for wl_output and has no
    // fractional-scale protocol still configures the output's logical size.
    const bool unknownFraction =
        output.preferred120 <= 0 && configured &&
        (output.configuredWidth * integer != width || output.configuredHeight * integer != height);
    if (!unknownFraction && scale120 == 120) {
        return result;
    }
    if (!unknownFraction && scale120 % 120 == 0) {
        const int k = scale120 / 120;
        if (width % k == 0 && height % k == 0) {
            result.bufferScale = k;
            result.logicalWidth = width / k;
            result.logicalHeight = height / k;
            return result;
        }
    }
    if (output.viewporter) {
        result.viewport = true;
        if (unknownFraction) {
            // The compositor scales the configured size by a fraction it does
            // not tell. Only where one scale takes both axes to the device
            // size can every buffer pixel land on one device pixel; a logical
            // size the compositor rounded (1366 at 1.75 is 780.57) squeezes
            // the buffer by a column or a row.
            result.logicalWidth = output.configuredWidth;
            result.logicalHeight = output.configuredHeight;
            result.exact = static_cast<long long>(width) * output.configuredHeight ==
                           static_cast<long long>(height) * output.configuredWidth;
            return result;
        }
        const int logicalWidth = LogicalOf(width, scale120);
        const int logicalHeight = LogicalOf(height, scale120);
        result.exact = logicalWidth > 0 && logicalHeight > 0;
        result.logicalWidth = logicalWidth > 0 ? logicalWidth : std::max(1, width * 120 / scale120);
        result.logicalHeight =
            logicalHeight > 0 ? logicalHeight : std::max(1, height * 120 / scale120);
        return result;
    }
    // Nothing can show the device's pixels one to one: the compositor scales
    // a buffer of the integer scale it asks for.
    result.exact = false;
    result.bufferScale = width % integer == 0 && height % integer == 0 ? integer : 1;
    result.logicalWidth = width / result.bufferScale;
    result.logicalHeight = height / result.bufferScale;
    return result;
}

double OutputScaleOf(int width, int height, int logicalWidth, int logicalHeight, int integerScale,
                     int preferred120) {
    if (preferred120 > 0) {
        return preferred120 / 120.0;
    }
    if (logicalWidth > 0 && logicalHeight > 0) {
        return width >= height ? static_cast<double>(width) / logicalWidth
                               : static_cast<double>(height) / logicalHeight;
    }
    return std::max(1, integerScale);
}

int SurfaceToDevice(double position, int logical, int device) {
    if (logical <= 0 || device <= 0) {
        return 0;
    }
    const double scaled = std::floor(position * device / logical);
    return static_cast<int>(std::clamp(scaled, 0.0, static_cast<double>(device - 1)));
}

std::vector<RECT> LayOutOutputs(const std::vector<OutputPlace>& outputs) {
    std::vector<int> left = LayOutAxis(
        outputs, [](const OutputPlace& o) { return o.logical.left; },
        [](const OutputPlace& o) { return o.logical.right; },
        [](const OutputPlace& o) { return o.width; });
    std::vector<int> top = LayOutAxis(
        outputs, [](const OutputPlace& o) { return o.logical.top; },
        [](const OutputPlace& o) { return o.logical.bottom; },
        [](const OutputPlace& o) { return o.height; });
    std::vector<RECT> result;
    for (size_t i = 0; i < outputs.size(); ++i) {
        const int x = left[i] - left[0];
        const int y = top[i] - top[0];
        result.push_back(RECT{x, y, x + outputs[i].width, y + outputs[i].height});
    }
    return result;
}

}  // namespace quorvel::platform
