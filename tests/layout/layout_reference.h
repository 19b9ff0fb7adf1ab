// SPDX-License-Identifier: MIT
// An independent statement of the grid layout, written from the rules rather
// than from the production code: the test compares the two over many sizes.
#pragma once

#include <algorithm>
#include <numeric>
#include <string>

struct ReferenceLayout {
    int columns = 0, rows = 0, cellWidth = 0, cellHeight = 0;
    int marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;

    std::string Describe() const {
        return std::to_string(columns) + "x" + std::to_string(rows) + " cells " +
               std::to_string(cellWidth) + "x" + std::to_string(cellHeight) + " margins " +
               std::to_string(marginLeft) + "/" + std::to_string(marginRight) + "/" +
               std::to_string(marginTop) + "/" + std::to_string(marginBottom);
    }
};

inline ReferenceLayout ReferenceLayoutFor(int width, int height) {
    ReferenceLayout r;
    if (std::min(width, height) < 10) return r;
    const bool landscape = width >= height;
    const int g = std::gcd(width, height);
    const int target = (std::min(width, height) > 480) ? 12 : 10;

    // Multiplier: the smallest i <= target dividing g whose short count reaches
    // the target; when none does, the target itself.
    const int shortUnit = (landscape ? height : width) / g;
    int multiplier = target;
    for (int i = 1; i <= target; ++i) {
        if (g % i == 0 && shortUnit * i >= target) {
            multiplier = i;
            break;
        }
    }
    int across = width / g * multiplier;
    int down = height / g * multiplier;

    if ((landscape ? down : across) >= 2 * target) {
        const int shortCell = (landscape ? height : width) / 18;
        if (landscape) {
            down = 18;
            across = width / shortCell;
        } else {
            across = 18;
            down = height / shortCell;
        }
    }

    // Fixed panels, matched in either orientation with the counts following.
    struct Panel {
        int w, h, c, r;
    };
    for (const Panel& p :
         {Panel{1360, 768, 28, 16}, Panel{1366, 768, 28, 16}, Panel{848, 480, 21, 12}}) {
        if (width == p.w && height == p.h) {
            across = p.c;
            down = p.r;
            break;
        }
        if (width == p.h && height == p.w) {
            across = p.r;
            down = p.c;
            break;
        }
    }

    r.columns = across;
    r.rows = down;
    r.cellWidth = width / across;
    r.cellHeight = height / down;
    const int spareX = width % across;
    const int spareY = height % down;
    r.marginLeft = spareX / 2;
    r.marginRight = spareX - spareX / 2;
    r.marginTop = spareY / 2;
    r.marginBottom = spareY - spareY / 2;
    return r;
}
