// SPDX-License-Identifier: MIT
// Layer 3: corner circles, the centre ring, the grey centre disc with the
// large emblem, and grey discs with the small emblem in the corner circles.
#include <algorithm>

#include "pattern_geometry.h"
#include "resource.h"

namespace {

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kGrey = RGB(192, 192, 192);
const int32_t kMinimumDiscRadius = 75;

// An emblem bitmap selected into its own memory DC. `measured` is false when
// the bitmap could not be loaded or measured; then width and height are 0 and
// nothing may be sized from them.
struct Emblem {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previous;
    int32_t width;
    int32_t height;
    bool measured;
};

// Loads bitmap resource `id` into a new memory DC compatible with `target`
// and measures it.
Emblem LoadEmblem(HDC target, HINSTANCE instance, int id) {
    Emblem emblem = {};
    emblem.dc = CreateCompatibleDC(target);
    emblem.bitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(id));
    if (emblem.bitmap == NULL) return emblem;
    emblem.previous = SelectObject(emblem.dc, emblem.bitmap);
    BITMAP info = {};
    if (GetObjectA(emblem.bitmap, sizeof(info), &info) == 0) return emblem;
    emblem.width = info.bmWidth;
    emblem.height = info.bmHeight;
    emblem.measured = true;
    return emblem;
}

// Puts the emblem DC's previous bitmap back, then deletes the emblem bitmap
// and the DC.
void ReleaseEmblem(const Emblem& emblem) {
    if (emblem.bitmap != NULL) {
        SelectObject(emblem.dc, emblem.previous);
        DeleteObject(emblem.bitmap);
    }
    if (emblem.dc != NULL) DeleteDC(emblem.dc);
}

// Copies the emblem centred on (x, y).
void BlitEmblem(HDC dc, const Emblem& emblem, int32_t x, int32_t y) {
    BitBlt(dc, x - emblem.width / 2, y - emblem.height / 2, emblem.width, emblem.height, emblem.dc,
           0, 0, SRCCOPY);
}

// Extent of an emblem disc: a third of the way from the emblem's width to the
// corner circle's diameter, from the single-precision third.
int32_t EmblemDiscExtent(int32_t emblemWidth, int32_t cell) {
    const double kMinusOneThird = -0.3333333432674408;
    return emblemWidth - static_cast<int32_t>((3 * cell - emblemWidth) * kMinusOneThird);
}

}  // namespace

// Draws the circles and emblems over the background and grid. An emblem that
// cannot be loaded or measured is left out, and with the small one the four
// emblem discs sized from it.
void PatternWindow::DrawCircles(HDC dc) {
    const int32_t cx = width / 2;
    const int32_t cy = height / 2;
    const int32_t shortCount = pattern::ShortCount(*this);
    const int32_t right = width - marginRight;
    const int32_t bottom = height - marginBottom;
    const int32_t blockWidth = 3 * cellWidth;
    const int32_t blockHeight = 3 * cellHeight;

    // Corner circles, each box from its canvas-side corner three cells in.
    HPEN whitePen = CreatePen(PS_SOLID, 1, kWhite);
    HGDIOBJ entryPen = SelectObject(dc, whitePen);
    HBRUSH blackBrush = CreateSolidBrush(kBlack);
    HGDIOBJ entryBrush = SelectObject(dc, blackBrush);
    Ellipse(dc, marginLeft, marginTop, marginLeft + blockWidth, marginTop + blockHeight);
    Ellipse(dc, marginLeft, bottom, marginLeft + blockWidth, bottom - blockHeight);
    Ellipse(dc, right, marginTop, right - blockWidth, marginTop + blockHeight);
    Ellipse(dc, right, bottom, right - blockWidth, bottom - blockHeight);
    SelectObject(dc, entryPen);
    DeleteObject(whitePen);
    SelectObject(dc, entryBrush);
    DeleteObject(blackBrush);

    // Centre ring: a five-pixel outline spanning the short side, hollow.
    LOGBRUSH hollow = {};
    hollow.lbStyle = BS_NULL;
    HBRUSH hollowBrush = CreateBrushIndirect(&hollow);
    HPEN ringPen = CreatePen(PS_SOLID, 5, kWhite);
    SelectObject(dc, hollowBrush);
    SelectObject(dc, ringPen);
    const int32_t ringX = (cellWidth * shortCount) / 2;
    const int32_t ringY = (cellHeight * shortCount) / 2;
    Ellipse(dc, cx - ringX, cy - ringY, cx + ringX, cy + ringY);
    SelectObject(dc, entryPen);
    DeleteObject(ringPen);
    SelectObject(dc, entryBrush);
    DeleteObject(hollowBrush);

    // Centre disc; the grey brush and pen stay selected for the emblem discs.
    HBRUSH greyBrush = CreateSolidBrush(kGrey);
    HPEN greyPen = CreatePen(PS_SOLID, 1, kGrey);
    SelectObject(dc, greyBrush);
    SelectObject(dc, greyPen);
    const int32_t discX = std::max(2 * cellWidth, kMinimumDiscRadius);
    const int32_t discY = std::max(2 * cellHeight, kMinimumDiscRadius);
    Ellipse(dc, cx - discX, cy - discY, cx + discX, cy + discY);

    const Emblem large = LoadEmblem(dc, instance, IDB_EMBLEM_LARGE);
    if (large.measured) BlitEmblem(dc, large, cx, cy);
    ReleaseEmblem(large);

    const Emblem small = LoadEmblem(dc, instance, IDB_EMBLEM_SMALL);
    if (small.measured) {
        const int32_t discWidth = EmblemDiscExtent(small.width, cellWidth);
        const int32_t discHeight = EmblemDiscExtent(small.width, cellHeight);
        // An odd pixel goes to the right or the bottom.
        const int32_t leftPart = discWidth / 2;
        const int32_t rightPart = discWidth - leftPart;
        const int32_t topPart = discHeight / 2;
        const int32_t bottomPart = discHeight - topPart;
        const int32_t a = blockWidth / 2;
        const int32_t b = blockHeight / 2;
        const POINT centres[4] = {
            {marginLeft + a, marginTop + b},
            {right - a, marginTop + b},
            {marginLeft + a, bottom - b},
            {right - a, bottom - b},
        };
        for (const POINT& centre : centres) {
            const int32_t x = centre.x;
            const int32_t y = centre.y;
            Ellipse(dc, x - leftPart, y - topPart, x + rightPart, y + bottomPart);
            BlitEmblem(dc, small, x, y);
        }
    }
    ReleaseEmblem(small);

    SelectObject(dc, entryPen);
    DeleteObject(greyPen);
    SelectObject(dc, entryBrush);
    DeleteObject(greyBrush);
}
