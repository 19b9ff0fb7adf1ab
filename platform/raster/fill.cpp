// SPDX-License-Identifier: MIT
// Rectangle fills and spans: clip once, then fill whole rows.
#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pixmap.h"

namespace quorvel::raster {

namespace {

// Fills rows top..bottom-1, columns left..right-1. Callers must clip.
void FillClipped(const Pixmap& pixmap, const Rect& rect, uint32_t value) {
    // The rectangle must be non-empty and inside the pixmap: width is later cast to size_t for
    // memset, where a negative value would become a huge count.
    const int width = rect.right - rect.left;
    // Widening before the multiplication keeps the byte offset of a far-down row from overflowing
    // int.
    uint8_t* row = pixmap.pixels + static_cast<ptrdiff_t>(rect.top) * pixmap.stride;
    // One-pixel columns (stripes, vertical grid lines, outlines): a store
    // per row, not a memset call per pixel.
    if (width == 1) {
        const bool bytes = pixmap.format == Format::Indexed8;
        row += static_cast<ptrdiff_t>(rect.left) * (bytes ? 1 : 4);
        for (int y = rect.top; y < rect.bottom; ++y, row += pixmap.stride) {
            if (bytes) {
                *row = static_cast<uint8_t>(value);
            } else {
                *reinterpret_cast<uint32_t*>(row) = value;
            }
        }
        return;
    }
    if (pixmap.format == Format::Indexed8) {
        row += rect.left;
        for (int y = rect.top; y < rect.bottom; ++y, row += pixmap.stride) {
            std::memset(row, static_cast<int>(value & 0xFF), static_cast<size_t>(width));
        }
        return;
    }
    row += static_cast<ptrdiff_t>(rect.left) * 4;
#if defined(__SSE2__)
    // Fills larger than a last-level cache (16 MiB: a whole 4K or 8K canvas)
    // go straight to memory, as memset does: streaming stores skip reading
    // each line in before writing it. Smaller ones, such as the frame of the
    // stripe band, stay in the cache for the drawing that follows over them.
    const int64_t bytes = int64_t{width} * 4 * (rect.bottom - rect.top);
    // The limit is 16,777,216 bytes: a 1920x1080 fill is 8,294,400 and takes the std::fill path
    // below, while 3840x2160 is 33,177,600 and streams.
    if (bytes >= (int64_t{1} << 24)) {
        const __m128i quad = _mm_set1_epi32(static_cast<int>(value));
        for (int y = rect.top; y < rect.bottom; ++y, row += pixmap.stride) {
            uint32_t* pixel = reinterpret_cast<uint32_t*>(row);
            uint32_t* const end = pixel + width;
            // _mm_stream_si128 faults on an address that is not 16-byte aligned, so up to three
            // pixels are stored singly first. This is redone per row because the stride need not
            // be a multiple of 16.
            while (pixel < end && (reinterpret_cast<uintptr_t>(pixel) & 15) != 0) {
                *pixel++ = value;
            }
            for (; end - pixel >= 4; pixel += 4) {
                _mm_stream_si128(reinterpret_cast<__m128i*>(pixel), quad);
            }
            while (pixel < end) {
                *pixel++ = value;
            }
        }
        // Streaming stores are weakly ordered; the fence puts them ahead of later stores, such as
        // one telling another thread that the pixels are ready.
        _mm_sfence();
        return;
    }
#endif
    for (int y = rect.top; y < rect.bottom; ++y, row += pixmap.stride) {
        uint32_t* pixel = reinterpret_cast<uint32_t*>(row);
        std::fill(pixel, pixel + width, value);
    }
}

}  // namespace

void FillRect(const Pixmap& pixmap, const Rect& clip, Rect rect, uint32_t value) {
    rect = Intersect(Intersect(rect, clip), Bounds(pixmap));
    if (rect.IsEmpty()) {
        return;
    }
    // With a recording attached no pixel is written; the step keeps the already clipped rectangle,
    // so replay cannot bring back what was cut off here.
    if (pixmap.recording) {
        pixmap.recording->Fill(rect, value);
        return;
    }
    FillClipped(pixmap, rect, value);
}

void Recording::Fill(const Rect& rect, uint32_t value) {
    if (!complete) {
        return;
    }
    // Only the newest step may grow, since merging into an older one would move this fill ahead of
    // steps drawn in between. A non-null `first` marks a copy, which has no single value to
    // extend. Filling {0,0,4,1} and then {4,0,8,1} with one value leaves the single step
    // {0,0,8,1}.
    if (!steps.empty()) {
        RecordedStep& last = steps.back();
        if (!last.first && last.value == value) {
            // The next pixels of the same rows, or the next rows of the
            // same columns: one rectangle, written in the same order.
            if (last.rect.top == rect.top && last.rect.bottom == rect.bottom &&
                last.rect.right == rect.left) {
                last.rect.right = rect.right;
                return;
            }
            if (last.rect.left == rect.left && last.rect.right == rect.right &&
                last.rect.bottom == rect.top) {
                last.rect.bottom = rect.bottom;
                return;
            }
        }
    }
    // Tested after the merge, so a full list can still extend its last fill. Once `complete` is
    // false, later steps are dropped too and the list holds only the beginning of the drawing.
    if (steps.size() >= maxSteps) {
        complete = false;
        return;
    }
    steps.push_back(RecordedStep{rect, value, nullptr, 0});
}

// True when replay would start by painting all of `area` in one value, so that what was there
// before does not show through. A leading copy does not count, even if it is large enough.
bool Recording::FirstCovers(const Rect& area) const {
    if (steps.empty() || steps.front().first) {
        return false;
    }
    const Rect& first = steps.front().rect;
    return first.left <= area.left && first.top <= area.top && first.right >= area.right &&
           first.bottom >= area.bottom;
}

void ReplaySteps(const Pixmap& target, const Rect& clip, const std::vector<RecordedStep>& steps,
                 int dx, int dy, bool black) {
    if (black) {
        FillRect(target, clip, clip, 0);
    }
    for (const RecordedStep& step : steps) {
        // Only the steps move by dx, dy; `clip` is already in the target's coordinates.
        const Rect shown{step.rect.left + dx, step.rect.top + dy, step.rect.right + dx,
                         step.rect.bottom + dy};
        if (!step.first) {
            FillRect(target, clip, shown, step.value);
            continue;
        }
        const int columns = shown.right - shown.left;
        const int rows = shown.bottom - shown.top;
        // Wraps the recorded pixels as a source whose origin is the step's top left corner, hence
        // the 0, 0 below. Its format is taken from the target, so the copy must have been recorded
        // in that same format.
        const Pixmap copied{const_cast<uint8_t*>(step.first), columns, rows, step.stride,
                            target.format};
        Blit(target, clip, shown.left, shown.top, copied, 0, 0, columns, rows);
    }
}

void Recording::Copy(const Rect& rect, const uint8_t* first, int stride) {
    if (!complete) {
        return;
    }
    if (steps.size() >= maxSteps) {
        complete = false;
        return;
    }
    // Only the pointer is kept, so the pixels at `first` must stay alive and unchanged until the
    // last replay. A null `first` would be replayed as a fill with 0.
    steps.push_back(RecordedStep{rect, 0, first, stride});
}

void MarkOpaque(const Pixmap& pixmap, Rect rect) {
    rect = Intersect(rect, Bounds(pixmap));
    // A recording holds only fills and copies, neither of which can express setting bits in
    // existing pixels, so nothing is recorded here.
    if (pixmap.format != Format::BGRx8888 || rect.IsEmpty() || pixmap.recording) {
        return;
    }
    uint8_t* row = pixmap.pixels + static_cast<ptrdiff_t>(rect.top) * pixmap.stride +
                   static_cast<ptrdiff_t>(rect.left) * 4;
    const int width = rect.right - rect.left;
    for (int y = rect.top; y < rect.bottom; ++y, row += pixmap.stride) {
        uint32_t* pixel = reinterpret_cast<uint32_t*>(row);
        for (int x = 0; x < width; ++x) {
            // Sets the top byte and keeps the colour: 0x00123456 becomes 0xFF123456.
            pixel[x] |= 0xFF000000u;
        }
    }
}

void DrawHorizontalSpan(const Pixmap& pixmap, const Rect& clip, int y, int x0, int x1,
                        uint32_t value) {
    if (x0 > x1) {
        std::swap(x0, x1);
    }
    // Both ends are drawn, in either order: x0 = 7, x1 = 3 becomes columns 3 to 7, five pixels,
    // with 8 as the exclusive right edge.
    FillRect(pixmap, clip, Rect{x0, y, x1 + 1, y + 1}, value);
}

void DrawVerticalSpan(const Pixmap& pixmap, const Rect& clip, int x, int y0, int y1,
                      uint32_t value) {
    if (y0 > y1) {
        std::swap(y0, y1);
    }
    FillRect(pixmap, clip, Rect{x, y0, x + 1, y1 + 1}, value);
}

void SetPixel(const Pixmap& pixmap, const Rect& clip, int x, int y, uint32_t value) {
    const Rect area = Intersect(clip, Bounds(pixmap));
    if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) {
        return;
    }
    if (pixmap.recording) {
        // Going through Fill lets neighbouring pixels set one after another from left to right
        // join into one step.
        pixmap.recording->Fill(Rect{x, y, x + 1, y + 1}, value);
        return;
    }
    uint8_t* row = pixmap.pixels + static_cast<ptrdiff_t>(y) * pixmap.stride;
    if (pixmap.format == Format::Indexed8) {
        row[x] = static_cast<uint8_t>(value);
    } else {
        reinterpret_cast<uint32_t*>(row)[x] = value;
    }
}

uint32_t PixelAt(const Pixmap& pixmap, int x, int y) {
    // Nothing is clipped here, unlike in SetPixel: x and y must lie inside the pixmap. The read is
    // from pixel memory, so steps still waiting in a recording are not seen.
    const uint8_t* row = pixmap.pixels + static_cast<ptrdiff_t>(y) * pixmap.stride;
    if (pixmap.format == Format::Indexed8) {
        return row[x];
    }
    return reinterpret_cast<const uint32_t*>(row)[x];
}

}  // namespace quorvel::raster
