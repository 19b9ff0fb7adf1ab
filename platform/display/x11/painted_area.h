// SPDX-License-Identifier: MIT
// What one paint of an X window drew into the pixmap it is drawn in, for
// the copies that show it on the window: every pixel the paint drew, and
// none it did not (those of the pixmap are undefined). A paint usually
// starts with a fill of its whole area (the class background), which holds
// everything drawn after it: then one copy of that area shows the paint.
#pragma once

#include <vector>

#include "raster/pixmap.h"

namespace quorvel::platform {

// True when `outer` holds all of `inner`.
bool RectCovers(const raster::Rect& outer, const raster::Rect& inner);

class PaintedArea {
public:
    // Adds a rectangle the paint drew (not empty). False, with nothing
    // changed, when there is no memory to keep it.
    bool Add(const raster::Rect& area);

    bool IsEmpty() const { return bounds.IsEmpty(); }
    // The smallest rectangle that holds everything drawn.
    const raster::Rect& Bounds() const { return bounds; }
    // True when the paint drew every pixel of its bounds.
    bool CoversBounds() const { return RectCovers(covered, bounds); }

    // Calls `copy` with rectangles whose union is exactly the pixels drawn:
    // the bounds alone where the paint drew every pixel of them.
    template <typename Copy>
    void ForEachCopy(Copy copy) const {
        if (IsEmpty()) {
            return;
        }
        copy(covered);
        if (CoversBounds()) {
            return;
        }
        for (const raster::Rect& r : apart) {
            if (!RectCovers(covered, r)) {
                copy(r);
            }
        }
    }

    // Forgets what was drawn, and gives back the memory that held it.
    void Clear();

private:
    raster::Rect bounds{0, 0, 0, 0};
    // A rectangle the paint drew every pixel of: the largest of those it
    // drew, grown by every later one it joins into a rectangle.
    raster::Rect covered{0, 0, 0, 0};
    // What else it drew.
    std::vector<raster::Rect> apart;
};

}  // namespace quorvel::platform
