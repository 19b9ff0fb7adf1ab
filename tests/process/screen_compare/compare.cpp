// SPDX-License-Identifier: MIT
// The comparison, its mask, and the pattern's ellipses and palette areas.
#include "compare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

// Distance to the ellipse curve by one Newton step on the implicit form,
// f / |grad f|, which is exact on the curve and close within a few pixels.
void MarkOutline(Mask* mask, const EllipseOutline& e, int index) {
    // The box may come with its corners swapped, so both axes are put in order before any size is
    // taken.
    const int left = std::min(e.left, e.right);
    const int right = std::max(e.left, e.right);
    const int top = std::min(e.top, e.bottom);
    const int bottom = std::max(e.top, e.bottom);
    // GDI draws inside the box and leaves out right and bottom, so the curve
    // runs through the centres of the outermost pixels.
    const double cx = (left + right - 1) / 2.0;
    const double cy = (top + bottom - 1) / 2.0;
    // The half-pixel minimum keeps the divisions below finite when the box is one pixel wide or
    // empty. A box from 10 to 20 gives cx 14.5 and rx 4.5, so the curve runs from pixel 10 to
    // pixel 19.
    const double rx = std::max((right - left - 1) / 2.0, 0.5);
    const double ry = std::max((bottom - top - 1) / 2.0, 0.5);
    // Half a pixel more than a whole pixel: a curve that two rasterisers place
    // one pixel apart stays inside the band, everything farther is checked.
    const double band = e.penWidth / 2.0 + 1.5;
    // The scan is clipped to the mask, so an ellipse partly or wholly outside it writes nothing
    // out of range.
    const int x0 = std::max(0, static_cast<int>(std::floor(cx - rx - band)) - 1);
    const int x1 = std::min(mask->width - 1, static_cast<int>(std::ceil(cx + rx + band)) + 1);
    const int y0 = std::max(0, static_cast<int>(std::floor(cy - ry - band)) - 1);
    const int y1 = std::min(mask->height - 1, static_cast<int>(std::ceil(cy + ry + band)) + 1);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double dx = x - cx;
            const double dy = y - cy;
            // f is zero on the curve and negative inside it; dividing by the gradient's length
            // turns it into pixels. For radii of 10 and a point 12 to the right of the centre, f
            // is 0.44 and the gradient 0.24, about 1.8 pixels, inside the band of 2 that a pen of
            // 1 gives.
            const double f = dx * dx / (rx * rx) + dy * dy / (ry * ry) - 1.0;
            const double gx = 2.0 * dx / (rx * rx);
            const double gy = 2.0 * dy / (ry * ry);
            const double gradient = std::sqrt(gx * gx + gy * gy);
            // The gradient vanishes at the centre, where the division would fail.
            if (gradient == 0.0 || std::fabs(f) / gradient > band) continue;
            const size_t i = size_t(y) * mask->width + x;
            // The first ellipse to reach a pixel keeps it, and skipped pixels stay skipped.
            if (mask->classes[i] != PixelClass::Exact) continue;
            mask->classes[i] = PixelClass::Outline;
            mask->outlineOwner[i] = index;
        }
    }
}

// Overwrites whatever class a pixel has, outlines too, so the resulting classes are the same
// whether this runs before or after MarkOutline. Right and bottom are exclusive, and an empty area
// marks nothing.
void MarkSkipped(Mask* mask, const Area& area) {
    for (int y = std::max(0, area.top); y < std::min(mask->height, area.bottom); ++y) {
        for (int x = std::max(0, area.left); x < std::min(mask->width, area.right); ++x) {
            mask->classes[size_t(y) * mask->width + x] = PixelClass::Skipped;
        }
    }
}

// Leaves out each pixel whose full-colour value is not a static colour. Pixels beyond the edge of
// `fullColour` keep their class.
void MarkNonStaticSkipped(Mask* mask, const Image& fullColour) {
    for (int y = 0; y < std::min(mask->height, fullColour.height); ++y) {
        for (int x = 0; x < std::min(mask->width, fullColour.width); ++x) {
            if (!test_support::IsStaticColour(fullColour.At(x, y)))
                mask->classes[size_t(y) * mask->width + x] = PixelClass::Skipped;
        }
    }
}

// Reads name=number words in any order. Words without '=' and unknown names are passed over, and a
// repeated name takes its last value. Fields are written as they are read, so after a failure
// `layout` may be partly filled.
bool ParseLayout(const std::string& text, int width, int height, PatternLayout* layout,
                 std::string* error) {
    std::map<std::string, int*> fields = {
        {"columns", &layout->columns},       {"rows", &layout->rows},
        {"cellWidth", &layout->cellWidth},   {"cellHeight", &layout->cellHeight},
        {"marginLeft", &layout->marginLeft}, {"marginRight", &layout->marginRight},
        {"marginTop", &layout->marginTop},   {"marginBottom", &layout->marginBottom},
        {"landscape", &layout->landscape},
    };
    std::map<std::string, bool> found;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        const size_t equals = word.find('=');
        if (equals == std::string::npos) continue;
        const auto field = fields.find(word.substr(0, equals));
        if (field == fields.end()) continue;
        char* end = nullptr;
        const std::string value = word.substr(equals + 1);
        const long number = std::strtol(value.c_str(), &end, 10);
        // strtol stops at the first character it cannot use, so "12px" is refused. An empty value
        // ends at its terminator as well and needs its own test.
        if (value.empty() || *end != '\0') {
            *error = "malformed layout field '" + word + "'";
            return false;
        }
        *field->second = static_cast<int>(number);
        found[field->first] = true;
    }
    for (const auto& field : fields) {
        if (!found[field.first]) {
            *error = "layout lacks the field '" + field.first + "'";
            return false;
        }
    }
    // Only the cell sizes and counts must be positive; margins and `landscape` are taken as given.
    if (layout->cellWidth <= 0 || layout->cellHeight <= 0 || layout->columns <= 0 ||
        layout->rows <= 0) {
        *error = "layout has no cells";
        return false;
    }
    layout->width = width;
    layout->height = height;
    return true;
}

std::vector<EllipseOutline> PatternEllipses(const PatternLayout& layout) {
    const test_support::PatternCircles c =
        test_support::CirclesOf(layout, test_support::SmallEmblemWidth());
    auto outline = [](const test_support::EllipseBox& box, int pen, const char* name) {
        return EllipseOutline{box.left, box.top, box.right, box.bottom, pen, name};
    };
    // The corners are named column by column but the emblem discs below row by row, so the two
    // index orders differ. The optional discs come last, which keeps the first six positions
    // fixed.
    std::vector<EllipseOutline> ellipses = {
        outline(c.corners[0], 1, "top-left corner circle"),
        outline(c.corners[1], 1, "bottom-left corner circle"),
        outline(c.corners[2], 1, "top-right corner circle"),
        outline(c.corners[3], 1, "bottom-right corner circle"),
        outline(c.ring, test_support::kRingPenWidth, "centre ring"),
        outline(c.centreDisc, 1, "centre disc"),
    };
    const char* names[4] = {"top-left emblem disc", "top-right emblem disc",
                            "bottom-left emblem disc", "bottom-right emblem disc"};
    for (int i = 0; i < 4 && c.emblemDiscs; ++i)
        ellipses.push_back(outline(c.emblemDisc[i], 1, names[i]));
    return ellipses;
}

// Returns two strips one cell thick and a block two cells thick, each starting one pixel past a
// cell boundary and ending before the next boundary's pixel.
std::vector<Area> PaletteColourAreas(const PatternLayout& l) {
    auto v = [&](int k) { return l.marginLeft + k * l.cellWidth; };
    auto h = [&](int k) { return l.marginTop + k * l.cellHeight; };
    const int longCount = l.landscape ? l.columns : l.rows;
    const int shortCount = l.landscape ? l.rows : l.columns;
    const int cell = l.landscape ? l.cellWidth : l.cellHeight;
    const int margin = l.landscape ? l.marginLeft : l.marginTop;
    // Centres a run of six cells on an even long side, or seven on an odd one. With 16 cells of
    // 100 pixels and no margin, first is 5, runStart 501 and runEnd 1100, so cells 5 to 10 are
    // covered; with 17 cells it is 5 to 11.
    const int first = longCount / 2 - 3;
    const int factor = longCount % 2 == 0 ? 6 : 7;
    const int runStart = margin + first * cell + 1;
    const int runEnd = margin + (8 * first + 8 * factor) * cell / 8;
    // A short side of 14 cells or more moves the second strip and the block one cell further in.
    const int q = shortCount >= 14 ? 2 : 1;
    const int p = q + 1;
    if (l.landscape) {
        return {
            {runStart, h(l.rows - 2) + 1, runEnd, h(l.rows - 1)},
            {runStart, h(q) + 1, runEnd, h(q + 1)},
            {v(4) + 1, h(p) + 1, v(l.columns - 4), h(p) + 2 * l.cellHeight},
        };
    }
    // Portrait is the landscape arrangement turned a quarter clockwise: row r from the top becomes
    // column columns - 1 - r. With 14 columns, p is 3 and the block takes columns 9 and 10.
    const int x0 = v(l.columns - p);
    return {
        {v(1) + 1, runStart, v(2), runEnd},
        {v(l.columns - 1 - q) + 1, runStart, v(l.columns - q), runEnd},
        {x0 - 2 * l.cellWidth + 1, h(4) + 1, x0, h(l.rows - 4)},
    };
}

// Walks the size of `expected`, so `actual` and `mask` must be at least as large. Skipped pixels
// are counted but never compared.
CompareResult Compare(const Image& actual, const Image& expected, const Mask& mask) {
    CompareResult result;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const PixelClass c = mask.At(x, y);
            if (c == PixelClass::Skipped) {
                ++result.skippedPixels;
                continue;
            }
            if (c == PixelClass::Outline) ++result.outlinePixels;
            const uint32_t a = actual.At(x, y);
            const uint32_t e = expected.At(x, y);
            if (a == e) continue;
            if (c == PixelClass::Outline) {
                const size_t owner =
                    static_cast<size_t>(mask.outlineOwner[size_t(y) * mask.width + x]);
                // The list grows only when an ellipse differs, so it can be shorter than the list
                // of ellipses; those past its end had no differences.
                if (result.outlineDifferingByEllipse.size() <= owner)
                    result.outlineDifferingByEllipse.resize(owner + 1);
                ++result.outlineDifferingByEllipse[owner];
            }
            long& count =
                c == PixelClass::Outline ? result.outlineDiffering : result.exactDiffering;
            PixelDifference& first =
                c == PixelClass::Outline ? result.firstOutline : result.firstBad;
            // The scan goes row by row, so the pixel kept is the topmost difference of its class,
            // and the leftmost in that row.
            if (count++ == 0) first = {x, y, a, e};
        }
    }
    return result;
}

// Draws the expected image darkened, with differing pixels red, or yellow within an outline band.
// Skipped pixels get a blue tint, whether or not they differ.
Image DiffImage(const Image& actual, const Image& expected, const Mask& mask) {
    Image diff = expected;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const uint32_t e = expected.At(x, y);
            // A quarter of the expected brightness keeps the pattern readable.
            uint32_t out = ((e >> 2) & 0x3F3F3F);
            const PixelClass c = mask.At(x, y);
            if (c == PixelClass::Skipped) {
                out = (out & 0xFFFF00) | 0x000080;
            } else if (actual.At(x, y) != e) {
                out = c == PixelClass::Outline ? 0xFFFF00 : 0xFF0000;
            }
            diff.At(x, y) = out;
        }
    }
    return diff;
}

// Clears the low bits of each channel, so images of different colour depth can be compared; `bits`
// holds red, green and blue, each 0 to 8. For 5, 6, 5 the mask is 0xF8FCF8.
void KeepTopBits(Image* image, const int bits[3]) {
    uint32_t keep = 0;
    for (int channel = 0; channel < 3; ++channel) {
        keep |= ((0xFF00u >> bits[channel]) & 0xFFu) << (16 - 8 * channel);
    }
    // The mask has nothing above bit 23, so the top byte is cleared too; Compare looks at whole
    // 32-bit values.
    for (uint32_t& pixel : image->pixels) pixel &= keep;
}

std::string HexColour(uint32_t pixel) {
    // Room for '#', six digits and the terminator; masking off the top byte keeps the number to
    // six digits.
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", pixel & 0xFFFFFF);
    return text;
}
