// SPDX-License-Identifier: MIT
// Text from the help font, a bitmap resource of fixed cells: printable
// ASCII, one row of cells in character order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win_api.h"

namespace pattern {

const int kFirstGlyph = 32;  // the space
const int kGlyphCount = 95;  // up to the tilde

// The font bitmap selected into its own memory DC. `loaded` is false when the
// bitmap could not be loaded or is not a whole row of cells; then nothing may
// be drawn with it.
struct HelpFont {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previous;
    int32_t cellWidth;
    int32_t cellHeight;
    bool loaded;
};

// Loads the font into a new memory DC compatible with `target`.
HelpFont LoadHelpFont(HDC target, HINSTANCE instance);

// Puts the font DC's previous bitmap back, then deletes the bitmap and the DC.
void ReleaseHelpFont(const HelpFont& font);

// Copies the cells of `length` characters of `text` side by side from (x, y):
// white ink on black, the whole cell. A character outside the font shows as
// '?'. Returns the x after the last cell.
int32_t DrawGlyphs(HDC dc, const HelpFont& font, int32_t x, int32_t y, const char* text,
                   size_t length);

}  // namespace pattern
