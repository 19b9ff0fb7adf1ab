// SPDX-License-Identifier: MIT
// Glyphs of the help font, copied cell by cell: on Windows and on our own
// layer the same bitmap and the same SRCCOPY blits give the same pixels.
#include "text.h"

#include "resource.h"

namespace pattern {

HelpFont LoadHelpFont(HDC target, HINSTANCE instance) {
    HelpFont font = {};
    font.dc = CreateCompatibleDC(target);
    if (font.dc == NULL) return font;
    font.bitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(IDB_HELP_FONT));
    if (font.bitmap == NULL) return font;
    font.previous = SelectObject(font.dc, font.bitmap);
    BITMAP info = {};
    if (GetObjectA(font.bitmap, sizeof(info), &info) == 0) return font;
    if (info.bmWidth <= 0 || info.bmHeight <= 0 || info.bmWidth % kGlyphCount != 0) return font;
    font.cellWidth = info.bmWidth / kGlyphCount;
    font.cellHeight = info.bmHeight;
    font.loaded = true;
    return font;
}

void ReleaseHelpFont(const HelpFont& font) {
    if (font.bitmap != NULL) {
        SelectObject(font.dc, font.previous);
        DeleteObject(font.bitmap);
    }
    if (font.dc != NULL) DeleteDC(font.dc);
}

int32_t DrawGlyphs(HDC dc, const HelpFont& font, int32_t x, int32_t y, const char* text,
                   size_t length) {
    for (size_t i = 0; i < length; ++i) {
        int glyph = static_cast<unsigned char>(text[i]) - kFirstGlyph;
        if (glyph < 0 || glyph >= kGlyphCount) glyph = '?' - kFirstGlyph;
        BitBlt(dc, x, y, font.cellWidth, font.cellHeight, font.dc, glyph * font.cellWidth, 0,
               SRCCOPY);
        x += font.cellWidth;
    }
    return x;
}

}  // namespace pattern
