// One-pixel lines by Bresenham's algorithm, the end point left out.
#include <cstdlib>

#include "pixmap.h"

namespace quorvel::raster {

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
    const int dx = std::abs(x1 - x0);
    const int dy = std::abs(y1 - y0);
    const int stepX = x1 > x0 ? 1 : -1;
    const int stepY = y1 > y0 ? 1 : -1;
    const bool xMajor = dx >= dy;
    const int major = xMajor ? dx : dy;
    const int minor = xMajor ? dy : dx;
    // Error term of the minor axis, biased so that ties round the same way
    // whichever end the line starts from.
    int error = 2 * minor - major;
    int x = x0;
    int y = y0;
    const bool bytes = pixmap.format == Format::Indexed8;
    for (int i = 0; i < major; ++i) {
        if (x >= area.left && x < area.right && y >= area.top && y < area.bottom) {
            uint8_t* row = pixmap.pixels + static_cast<ptrdiff_t>(y) * pixmap.stride;
            if (bytes) {
                row[x] = static_cast<uint8_t>(value);
            } else {
                reinterpret_cast<uint32_t*>(row)[x] = value;
            }
        }
        if (error > 0 || (error == 0 && (xMajor ? stepY : stepX) < 0)) {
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
