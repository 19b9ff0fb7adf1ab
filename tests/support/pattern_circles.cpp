// SPDX-License-Identifier: MIT
// The ellipses of the pattern's circles layer; see pattern_circles.h.
#include "pattern_circles.h"

#include <algorithm>

#include "resource.h"
#include "resources.h"
#include "win32.h"

namespace test_support {

PatternCircles CirclesOf(const PatternLayout& l, int smallEmblemWidth) {
    PatternCircles c{};
    const int left = l.marginLeft;
    const int top = l.marginTop;
    const int right = l.width - l.marginRight;
    const int bottom = l.height - l.marginBottom;
    const int blockWidth = 3 * l.cellWidth;
    const int blockHeight = 3 * l.cellHeight;
    c.corners[0] = {left, top, left + blockWidth, top + blockHeight};
    c.corners[1] = {left, bottom, left + blockWidth, bottom - blockHeight};
    c.corners[2] = {right, top, right - blockWidth, top + blockHeight};
    c.corners[3] = {right, bottom, right - blockWidth, bottom - blockHeight};

    c.centreX = l.width / 2;
    c.centreY = l.height / 2;
    // The ring spans the short side's cells; the disc is at least 75 across
    // each way from the centre.
    const int shortCount = l.landscape ? l.rows : l.columns;
    const int ringX = l.cellWidth * shortCount / 2;
    const int ringY = l.cellHeight * shortCount / 2;
    c.ring = {c.centreX - ringX, c.centreY - ringY, c.centreX + ringX, c.centreY + ringY};
    const int discX = std::max(2 * l.cellWidth, 75);
    const int discY = std::max(2 * l.cellHeight, 75);
    c.centreDisc = {c.centreX - discX, c.centreY - discY, c.centreX + discX, c.centreY + discY};

    // Emblem discs: a third of the way from the small emblem's width to the
    // corner circle's diameter, an odd pixel to the right or the bottom.
    c.emblemDiscs = smallEmblemWidth > 0;
    const int discWidth = smallEmblemWidth + (blockWidth - smallEmblemWidth) / 3;
    const int discHeight = smallEmblemWidth + (blockHeight - smallEmblemWidth) / 3;
    const int centres[4][2] = {{left + blockWidth / 2, top + blockHeight / 2},
                               {right - blockWidth / 2, top + blockHeight / 2},
                               {left + blockWidth / 2, bottom - blockHeight / 2},
                               {right - blockWidth / 2, bottom - blockHeight / 2}};
    for (int i = 0; i < 4; ++i) {
        const int x = centres[i][0];
        const int y = centres[i][1];
        c.emblemCentre[i][0] = x;
        c.emblemCentre[i][1] = y;
        c.emblemDisc[i] = {x - discWidth / 2, y - discHeight / 2, x + (discWidth - discWidth / 2),
                           y + (discHeight - discHeight / 2)};
    }
    return c;
}

int SmallEmblemWidth() {
    // A bitmap resource is the DIB without its file header: the width is
    // the little-endian LONG after the header's size.
    const quorvel::platform::EmbeddedResource* bitmap =
        quorvel::platform::FindEmbeddedResource(RT_BITMAP_ID, IDB_EMBLEM_SMALL);
    if (!bitmap || bitmap->size < 8) return 0;
    const unsigned char* b = bitmap->data + 4;
    return static_cast<int>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<unsigned>(b[3]) << 24);
}

}  // namespace test_support
