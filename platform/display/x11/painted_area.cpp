// SPDX-License-Identifier: MIT
#include "display/x11/painted_area.h"

#include <cstdint>
#include <new>

namespace quorvel::platform {

namespace {

// Two rectangles whose union is a rectangle: one holds the other, or they
// share two opposite edges and meet or overlap between them.
bool JoinsInto(const raster::Rect& a, const raster::Rect& b) {
    if (RectCovers(a, b) || RectCovers(b, a)) {
        return true;
    }
    if (a.top == b.top && a.bottom == b.bottom) {
        // Right edges are exclusive, so touching counts: spans 0..10 and 10..20 join into 0..20,
        // while 0..10 and 11..20 leave a gap and do not.
        return a.left <= b.right && b.left <= a.right;
    }
    return a.left == b.left && a.right == b.right && a.top <= b.bottom && b.top <= a.bottom;
}

int64_t AreaOf(const raster::Rect& r) {
    // Widening the width first makes the product 64-bit.
    return r.IsEmpty() ? 0 : int64_t{r.right - r.left} * (r.bottom - r.top);
}

}  // namespace

bool RectCovers(const raster::Rect& outer, const raster::Rect& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

bool PaintedArea::Add(const raster::Rect& area) {
    // Only `covered` is tried: rectangles already in `apart` are never joined again, and
    // ForEachCopy skips those `covered` has grown to hold.
    if (covered.IsEmpty() || JoinsInto(covered, area)) {
        covered = raster::Union(covered, area);
        bounds = raster::Union(bounds, area);
        return true;
    }
    // With 100 pixels covered, a separate area of 200 takes over and the old one goes to `apart`;
    // on a tie `covered` stays.
    const bool larger = AreaOf(area) > AreaOf(covered);
    try {
        // The one step that can throw comes before any member changes, so a failed Add leaves the
        // state as it was.
        apart.push_back(larger ? covered : area);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (larger) {
        covered = area;
    }
    bounds = raster::Union(bounds, area);
    return true;
}

void PaintedArea::Clear() {
    bounds = covered = raster::Rect{0, 0, 0, 0};
    // clear() would keep the capacity; the swap hands the buffer to a temporary that frees it.
    std::vector<raster::Rect>().swap(apart);
}

}  // namespace quorvel::platform
