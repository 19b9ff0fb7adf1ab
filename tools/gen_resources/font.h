// SPDX-License-Identifier: MIT
// The help font: the printable ASCII characters as one row of fixed cells,
// each drawn from a 5 x 9 design (7 rows above the base line, 2 below) with
// every design pixel doubled in both directions.
#pragma once

#include <string>

#include "image_files.h"

namespace gen {

// Characters 32 (space) to 126 (tilde), in code order, left to right.
constexpr int kFontFirstCharacter = 32;
constexpr int kFontCharacterCount = 95;
// Design pixels: 5 columns of glyph and 1 of spacing; 1 row above the glyph,
// 9 of glyph, 1 below.
constexpr int kFontDesignWidth = 6;
constexpr int kFontDesignHeight = 11;
constexpr int kFontScale = 2;
constexpr int kFontCellWidth = kFontDesignWidth * kFontScale;
constexpr int kFontCellHeight = kFontDesignHeight * kFontScale;

// The font strip: index 1 (white) where a glyph has ink, 0 (black) elsewhere.
// A glyph table out of order or a design row not 5 pixels wide sets `fault`.
IndexedImage DrawFont(std::string* fault);

// Its two-entry colour table: black, white.
std::vector<Rgb> FontColourTable();

}  // namespace gen
