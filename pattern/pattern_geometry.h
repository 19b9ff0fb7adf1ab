// SPDX-License-Identifier: MIT
// Grid arithmetic shared by several layers: grid lines, the band index of the
// stripe block and swatch strips, and the edges of the eight-step runs.
#pragma once

#include <cstdint>

#include "pattern_window.h"

namespace pattern {

// x of vertical grid line k.
inline int32_t GridX(const PatternWindow& window, int32_t k) {
    return window.marginLeft + k * window.cellWidth;
}

// y of horizontal grid line k.
inline int32_t GridY(const PatternWindow& window, int32_t k) {
    return window.marginTop + k * window.cellHeight;
}

// Cell count of the short side: rows in landscape, columns in portrait.
inline int32_t ShortCount(const PatternWindow& window) {
    return window.landscape ? window.rows : window.columns;
}

// 0.6 x count to the nearest integer, as the single-precision 0.6 held in a
// double: the grid line on which the stripe block's upper (portrait: right)
// edge lies.
inline int32_t BandIndex(int32_t count) {
    const double kSixTenths = 0.6000000238418579;
    return static_cast<int32_t>(count * kSixTenths + 0.5);
}

// Edges of the eight equal steps centred on the long side, shared by the grey
// runs and the colour bars: edge[k] for k = 0 to 8, along x in landscape and
// along y in portrait. Each step is 6/8 of a cell for an even long-side count
// and 7/8 for an odd one.
inline void RunEdges(const PatternWindow& window, int32_t edge[9]) {
    const int32_t count = window.landscape ? window.columns : window.rows;
    const int32_t cell = window.landscape ? window.cellWidth : window.cellHeight;
    const int32_t margin = window.landscape ? window.marginLeft : window.marginTop;
    const int32_t first = count / 2 - 3;
    const int32_t factor = count % 2 == 0 ? 6 : 7;
    for (int32_t k = 0; k <= 8; ++k) {
        edge[k] = margin + static_cast<int32_t>((first + k * (factor * 0.125)) * cell);
    }
}

}  // namespace pattern
