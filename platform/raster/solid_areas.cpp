// SPDX-License-Identifier: MIT
// A picture told as solid rectangles: for a display that keeps a window's
// pixels itself, fills cost a few bytes where rows of pixels cost four per
// pixel.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "pixmap.h"

namespace quorvel::raster {

namespace {

// Columns per tile: a tile whose pixels change value too often is sent as
// pixels rather than as many small fills.
constexpr int kTileColumns = 64;

// A tile whose rectangles average fewer pixels than this is sent as pixels.
constexpr int kPixelsPerFill = 32;

// A rectangle of one value still growing downwards, row by row.
struct Open {
    int x0;
    int x1;  // excluded
    uint32_t value;
    int top;
};

// The value of a most common pixel of `area`, from a sample of its rows.
uint32_t CommonValue(const Pixmap& pixmap, const Rect& area) {
    std::unordered_map<uint32_t, int> counts;
    uint32_t best = PixelAt(pixmap, area.left, area.top);
    int bestCount = 0;
    const int rowStep = std::max(1, (area.bottom - area.top) / 4);
    for (int y = area.top; y < area.bottom; y += rowStep) {
        for (int x = area.left; x < area.right; x += 4) {
            const uint32_t value = PixelAt(pixmap, x, y);
            const int count = ++counts[value];
            if (count > bestCount) {
                best = value;
                bestCount = count;
            }
        }
    }
    return best;
}

// The runs of equal pixels of row `y` within columns left..right-1 as
// (x0, x1 excluded, value), appended to `runs`.
template <typename Pixel>
void RowRuns(const Pixmap& pixmap, int y, int left, int right, std::vector<Open>* runs) {
    const Pixel* row =
        reinterpret_cast<const Pixel*>(pixmap.pixels + static_cast<ptrdiff_t>(y) * pixmap.stride);
    int x = left;
    while (x < right) {
        const Pixel value = row[x];
        int end = x + 1;
        while (end < right && row[end] == value) {
            ++end;
        }
        runs->push_back(Open{x, end, value, y});
        x = end;
    }
}

// Merges runs into rectangles, rows one at a time: a run equal to one of
// the row above (same columns, same value) makes that rectangle a row
// taller; any other closes it. Rectangles of `background` are left out.
std::vector<Solid> MergeRuns(const Pixmap& pixmap, const Rect& area, uint32_t background) {
    std::vector<Solid> rectangles;
    std::vector<Open> open;
    std::vector<Open> runs;
    std::vector<Open> next;
    auto close = [&](const Open& rectangle, int bottom) {
        if (rectangle.value != background) {
            rectangles.push_back(
                Solid{Rect{rectangle.x0, rectangle.top, rectangle.x1, bottom}, rectangle.value});
        }
    };
    const int width = area.right - area.left;
    const size_t rowBytes = static_cast<size_t>(width) * BytesPerPixel(pixmap.format);
    const uint8_t* previous = nullptr;
    for (int y = area.top; y < area.bottom; ++y) {
        // A row the same as the one above makes every open rectangle taller.
        const uint8_t* row = pixmap.pixels + static_cast<ptrdiff_t>(y) * pixmap.stride +
                             static_cast<ptrdiff_t>(area.left) * BytesPerPixel(pixmap.format);
        if (previous && std::memcmp(row, previous, rowBytes) == 0) {
            continue;
        }
        previous = row;
        runs.clear();
        if (pixmap.format == Format::Indexed8) {
            RowRuns<uint8_t>(pixmap, y, area.left, area.right, &runs);
        } else {
            RowRuns<uint32_t>(pixmap, y, area.left, area.right, &runs);
        }
        next.clear();
        size_t above = 0;
        for (const Open& run : runs) {
            while (above < open.size() && open[above].x0 < run.x0) {
                close(open[above++], y);
            }
            if (above < open.size() && open[above].x0 == run.x0 && open[above].x1 == run.x1 &&
                open[above].value == run.value) {
                next.push_back(open[above++]);
            } else {
                next.push_back(run);
            }
        }
        while (above < open.size()) {
            close(open[above++], y);
        }
        std::swap(open, next);
    }
    for (const Open& rectangle : open) {
        close(rectangle, area.bottom);
    }
    return rectangles;
}

// The left column of tile `tile` of `area`.
int TileLeft(const Rect& area, int tile) {
    return area.left + tile * kTileColumns;
}

// Classifies the tiles of `area`: true for a tile whose rectangles are on
// average small, which goes as pixels (each rectangle counts in the tile of
// its left column). Each run of such tiles is appended to `pixels`.
std::vector<bool> ClassifyTiles(const std::vector<Solid>& rectangles, const Rect& area,
                                std::vector<Rect>* pixels) {
    const int tiles = (area.right - area.left + kTileColumns - 1) / kTileColumns;
    std::vector<int> fills(static_cast<size_t>(tiles), 0);
    for (const Solid& solid : rectangles) {
        ++fills[static_cast<size_t>((solid.rect.left - area.left) / kTileColumns)];
    }
    const int64_t tilePixels = int64_t{kTileColumns} * (area.bottom - area.top);
    std::vector<bool> asPixels(static_cast<size_t>(tiles), false);
    for (int tile = 0; tile < tiles; ++tile) {
        asPixels[static_cast<size_t>(tile)] =
            int64_t{fills[static_cast<size_t>(tile)]} * kPixelsPerFill > tilePixels;
    }
    for (int tile = 0; tile < tiles;) {
        if (!asPixels[static_cast<size_t>(tile)]) {
            ++tile;
            continue;
        }
        int end = tile + 1;
        while (end < tiles && asPixels[static_cast<size_t>(end)]) {
            ++end;
        }
        pixels->push_back(Rect{TileLeft(area, tile), area.top,
                               std::min(TileLeft(area, end), area.right), area.bottom});
        tile = end;
    }
    return asPixels;
}

// Clips the rectangles to the tiles not sent as pixels, appending the parts
// left to `fills`, those of one value together (the display can take them
// in one request).
void ClipToTiles(const std::vector<Solid>& rectangles, const std::vector<bool>& asPixels,
                 const Rect& area, std::vector<Solid>* fills) {
    for (const Solid& solid : rectangles) {
        int first = (solid.rect.left - area.left) / kTileColumns;
        const int last = (solid.rect.right - 1 - area.left) / kTileColumns;
        while (first <= last) {
            if (asPixels[static_cast<size_t>(first)]) {
                ++first;
                continue;
            }
            int end = first + 1;
            while (end <= last && !asPixels[static_cast<size_t>(end)]) {
                ++end;
            }
            fills->push_back(
                Solid{Rect{std::max(solid.rect.left, TileLeft(area, first)), solid.rect.top,
                           std::min(solid.rect.right, TileLeft(area, end)), solid.rect.bottom},
                      solid.value});
            first = end;
        }
    }
    std::stable_sort(fills->begin(), fills->end(),
                     [](const Solid& a, const Solid& b) { return a.value < b.value; });
}

}  // namespace

SolidPlan PlanSolidAreas(const Pixmap& pixmap, const Rect& area) {
    SolidPlan plan;
    if (area.IsEmpty()) {
        return plan;
    }
    plan.background = CommonValue(pixmap, area);
    const std::vector<Solid> rectangles = MergeRuns(pixmap, area, plan.background);
    const std::vector<bool> asPixels = ClassifyTiles(rectangles, area, &plan.pixels);
    ClipToTiles(rectangles, asPixels, area, &plan.fills);
    return plan;
}

}  // namespace quorvel::raster
