// SPDX-License-Identifier: MIT
// Filling helpers shared by the layers and the screens.
#pragma once

#include <cstdint>

#include "win_api.h"

namespace pattern {

// Fills left..right x top..bottom (right and bottom excluded) with a brush of
// its own, deleted at once; nothing is left selected in the DC.
inline void FillWithColor(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                          COLORREF color) {
    const RECT rect = {left, top, right, bottom};
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// Edge k of `count` equal parts of `length`: k * length / count, so the
// parts differ by at most one pixel and the last ends on `length`.
inline int32_t PartEdge(int32_t length, int32_t count, int32_t k) {
    return static_cast<int32_t>(static_cast<int64_t>(length) * k / count);
}

}  // namespace pattern
