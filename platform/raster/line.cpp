// SPDX-License-Identifier: MIT
// One-pixel lines by Bresenham's algorithm, the end point left out.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "pixmap.h"

namespace quorvel::raster {

namespace {

// Floor division for a positive divisor.
int64_t FloorDiv(int64_t value, int64_t divisor) {
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

}  // namespace

// Steps along the major axis; the minor coordinate moves when the error
// term says the true line has passed the middle between two pixels. A tie
// (the line exactly between) goes to the smaller minor coordinate, as Wine
// draws it: so a line and its reverse are not always the same pixels.
void DrawLine(const Pixmap& pixmap, const Rect& clip, int x0, int y0, int x1, int y1,
              uint32_t value) {
    if (x0 == x1 && y0 == y1) {
        return;
    }
    if (y0 == y1) {
        DrawHorizontalSpan(pixmap, clip, y0, x0, x1 > x0 ? x1 - 1 : x1 + 1, value);
        return;
    }
    if (x0 == x1) {
        DrawVerticalSpan(pixmap, clip, x0, y0, y1 > y0 ? y1 - 1 : y1 + 1, value);
        return;
    }
    const Rect area = Intersect(clip, Bounds(pixmap));
    if (area.IsEmpty()) {
        return;
    }
    const int64_t dx = std::abs(int64_t{x1} - x0);
    const int64_t dy = std::abs(int64_t{y1} - y0);
    const int stepX = x1 > x0 ? 1 : -1;
    const int stepY = y1 > y0 ? 1 : -1;
    const bool xMajor = dx >= dy;
    const int64_t major = xMajor ? dx : dy;
    const int64_t minor = xMajor ? dy : dx;
    const bool stepOnTie = (xMajor ? stepY : stepX) < 0;

    // Only the steps whose major coordinate lies inside the clip are walked.
    // After j steps the minor coordinate has moved k(j) times, which follows
    // from the error term in closed form, so the walk can start there.
    const int majorStart = xMajor ? x0 : y0;
    const int majorStep = xMajor ? stepX : stepY;
    const int64_t low = xMajor ? area.left : area.top;
    const int64_t high = (xMajor ? area.right : area.bottom) - 1;
    int64_t first = majorStep > 0 ? low - majorStart : majorStart - high;
    int64_t last = majorStep > 0 ? high - majorStart : majorStart - low;
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, major - 1);
    if (first > last) {
        return;
    }
    auto movesBefore = [&](int64_t j) -> int64_t {
        if (j == 0) {
            return 0;
        }
        // The error before the decision of step j - 1, plus one step.
        const int64_t n = 2 * minor * j - major;
        return stepOnTie ? FloorDiv(n, 2 * major) + 1 : -FloorDiv(-n, 2 * major);
    };
    const int64_t moves = movesBefore(first);
    int64_t error = 2 * minor - major + 2 * first * minor - 2 * moves * major;
    int64_t x = xMajor ? x0 + first * stepX : x0 + moves * stepX;
    int64_t y = xMajor ? y0 + moves * stepY : y0 + first * stepY;
    const bool bytes = pixmap.format == Format::Indexed8;
    for (int64_t i = first; i <= last; ++i) {
        if (x >= area.left && x < area.right && y >= area.top && y < area.bottom) {
            if (pixmap.recording) {
                const int px = static_cast<int>(x);
                const int py = static_cast<int>(y);
                pixmap.recording->Fill(Rect{px, py, px + 1, py + 1}, value);
            } else {
                uint8_t* row = pixmap.pixels + static_cast<ptrdiff_t>(y) * pixmap.stride;
                if (bytes) {
                    row[x] = static_cast<uint8_t>(value);
                } else {
                    reinterpret_cast<uint32_t*>(row)[x] = value;
                }
            }
        }
        if (error > 0 || (error == 0 && stepOnTie)) {
            if (xMajor) {
                y += stepY;
            } else {
                x += stepX;
            }
            error -= 2 * major;
        }
        error += 2 * minor;
        if (xMajor) {
            x += stepX;
        } else {
            y += stepY;
        }
    }
}

}  // namespace quorvel::raster
