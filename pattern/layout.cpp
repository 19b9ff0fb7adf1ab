// SPDX-License-Identifier: MIT
// ComputeLayout: the grid of equal cells that every layer places its shapes on.
#include "pattern_window.h"

namespace {

// Panels whose counts are fixed rather than derived from the aspect ratio.
struct ExactSize {
    int32_t width;
    int32_t height;
    int32_t columns;
    int32_t rows;
};

const ExactSize kExactSizes[] = {
    {1360, 768, 28, 16},
    {1366, 768, 28, 16},
    {848, 480, 21, 12},
};

// Below this short side the steps of the layout are undefined (they divide by
// zero or give empty cells); such a window gets no layout and no pattern.
const int32_t kMinimumShortSide = 10;

}  // namespace

bool PatternWindow::HasLayout() const {
    return cellWidth > 0 && cellHeight > 0;
}

// Derives columns, rows, cell size and margins from width, height and
// landscape. All arithmetic is 32-bit signed; divisions truncate.
void PatternWindow::ComputeLayout() {
    int32_t a = landscape ? width : height;
    int32_t b = landscape ? height : width;
    if (width < kMinimumShortSide || height < kMinimumShortSide) {
        columns = rows = cellWidth = cellHeight = 0;
        marginLeft = marginRight = marginTop = marginBottom = 0;
        return;
    }

    // Greatest common divisor by Euclid's remainder loop.
    while (b != 0) {
        int32_t r = a % b;
        a = b;
        b = r;
    }
    const int32_t g = a;
    const int32_t rw = width / g;
    const int32_t rh = height / g;
    const int32_t target = (width > 480 && height > 480) ? 12 : 10;

    // The first multiple of the reduced ratio that divides g and gives the
    // short side at least the target count; else the last one tried.
    for (int32_t i = 1; i <= target; ++i) {
        columns = rw * i;
        rows = rh * i;
        const int32_t shortCount = landscape ? rows : columns;
        if (g % i == 0 && shortCount >= target) break;
    }

    // Fine grids: 18 cells along the short side, as many whole such cells
    // along the long side as fit.
    const int32_t shortCount = landscape ? rows : columns;
    if (shortCount >= 2 * target) {
        if (landscape) {
            rows = 18;
            columns = width / (height / 18);
        } else {
            columns = 18;
            rows = height / (width / 18);
        }
    }

    for (const ExactSize& entry : kExactSizes) {
        if (landscape && width == entry.width && height == entry.height) {
            columns = entry.columns;
            rows = entry.rows;
            break;
        }
        if (!landscape && width == entry.height && height == entry.width) {
            columns = entry.rows;
            rows = entry.columns;
            break;
        }
    }

    cellWidth = width / columns;
    cellHeight = height / rows;

    // Leftover pixels split into margins, the odd one right and at the bottom.
    const int32_t leftoverAcross = width - cellWidth * columns;
    marginLeft = leftoverAcross / 2;
    marginRight = leftoverAcross - marginLeft;
    const int32_t leftoverDown = height - cellHeight * rows;
    marginTop = leftoverDown / 2;
    marginBottom = leftoverDown - marginTop;
}
