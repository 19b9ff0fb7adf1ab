// SPDX-License-Identifier: MIT
#include "icon.h"

#include <cstdlib>

namespace gen {
namespace {

// Paints one opaque pixel.
void Plot(IconPicture& icon, int x, int y, uint8_t colour) {
    icon.colours.At(x, y) = colour;
    icon.transparent[size_t(y) * 32 + x] = false;
}

// Fills columns left..right and rows top..bottom, both ends included.
void Fill(IconPicture& icon, int left, int top, int right, int bottom, uint8_t colour) {
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) Plot(icon, x, y, colour);
    }
}

// A raised block: `face` inside, white top and left edges, grey right and bottom edges.
void RaisedBlock(IconPicture& icon, int left, int top, int right, int bottom, uint8_t face) {
    Fill(icon, left, top, right, bottom, face);
    Fill(icon, left, top, right - 1, top, kWhite);
    Fill(icon, left, top, left, bottom - 1, kWhite);
    Fill(icon, right, top, right, bottom, kGrey);
    Fill(icon, left, bottom, right, bottom, kGrey);
}

// Draws a picture given as rows of characters, one per pixel, from (left, top);
// a space leaves the pixel as it is.
void Stamp(IconPicture& icon, int left, int top, const std::vector<const char*>& rows) {
    for (size_t r = 0; r < rows.size(); ++r) {
        for (int c = 0; rows[r][c]; ++c) {
            uint8_t colour;
            switch (rows[r][c]) {
            case 'k': colour = kBlack; break;
            case 'm': colour = kMaroon; break;
            case 'g': colour = kGreen; break;
            case 'n': colour = kNavy; break;
            case 's': colour = kSilverColour; break;
            case 'd': colour = kGrey; break;
            case 'r': colour = kRedColour; break;
            case 'l': colour = kLime; break;
            case 'y': colour = kYellow; break;
            case 'b': colour = kBlue; break;
            case 'f': colour = kFuchsia; break;
            case 'a': colour = kAqua; break;
            case 'w': colour = kWhite; break;
            default: continue;
            }
            Plot(icon, left + c, top + int(r), colour);
        }
    }
}

// A one-pixel circle of radius 8 about (cx, cy), as the midpoint method draws it.
void RingOfRadius8(IconPicture& icon, int cx, int cy, uint8_t colour) {
    const int octant[][2] = {{8, 0}, {8, 1}, {8, 2}, {7, 3}, {7, 4},
                             {6, 5}, {5, 6}, {4, 7}, {3, 7}};
    for (const auto& p : octant) {
        for (int sx : {-1, 1}) {
            for (int sy : {-1, 1}) {
                Plot(icon, cx + sx * p[0], cy + sy * p[1], colour);
                Plot(icon, cx + sx * p[1], cy + sy * p[0], colour);
            }
        }
    }
}

}  // namespace

IconPicture DrawIcon() {
    IconPicture icon;
    // Stand: a neck and a foot, below the cabinet.
    RaisedBlock(icon, 12, 27, 20, 28, kSilverColour);
    RaisedBlock(icon, 7, 29, 25, 31, kSilverColour);
    // Cabinet with its screen; a white line under the screen.
    RaisedBlock(icon, 3, 1, 29, 26, kSilverColour);
    Fill(icon, 6, 3, 26, 21, kGrey);
    Fill(icon, 6, 22, 26, 22, kWhite);
    // The screen, columns 7 to 25 and rows 4 to 20: the test pattern in small.
    Fill(icon, 7, 4, 25, 20, kBlack);
    RingOfRadius8(icon, 16, 12, kWhite);
    const int corners[][2] = {{8, 5}, {24, 5}, {8, 19}, {24, 19}};
    for (const auto& c : corners) {
        Stamp(icon, c[0] - 1, c[1] - 1, {" w ", "wsw", " w "});
    }
    // Ramps from dark to bright: red, green, blue.
    Stamp(icon, 11, 8, {"mrr gll nbb"});
    // The grey disc, the band of stripes below it and the colour bars.
    Stamp(icon, 14, 10, {" sss ", "sssss", "sssss", "sssss", " sss "});
    Fill(icon, 7, 15, 25, 16, kGrey);
    Stamp(icon, 13, 18, {"wyalfrb"});
    // A row of five lamps and buttons on the bezel.
    Stamp(icon, 18, 24, {"d d d l d"});
    return icon;
}

std::vector<Rgb> StandardColourTable() {
    return {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
            {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
            {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
            {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
}

}  // namespace gen
