// SPDX-License-Identifier: MIT
// Rectangle copies between pixmaps, clipped at both ends.
#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pixmap.h"

namespace quorvel::raster {

namespace {

// Copies `bytes` from `from` to `to` (not overlapping), the aligned middle
// with streaming stores; StreamFence must follow before the pixels are read.
void StreamRow(uint8_t* to, const uint8_t* from, size_t bytes) {
#if defined(__SSE2__)
    size_t head = (16 - (reinterpret_cast<uintptr_t>(to) & 15)) & 15;
    if (head > bytes) {
        head = bytes;
    }
    std::memcpy(to, from, head);
    size_t done = head;
    for (; bytes - done >= 64; done += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + done));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + done + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + done + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + done + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + done), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + done + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + done + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + done + 48), d);
    }
    std::memcpy(to + done, from + done, bytes - done);
#else
    std::memcpy(to, from, bytes);
#endif
}

// Orders the streaming stores before whatever reads the pixels next.
void StreamFence() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

}  // namespace

Rect BlitArea(const Pixmap& dest, const Rect& destClip, int destX, int destY, const Pixmap& source,
              int sourceX, int sourceY, int width, int height) {
    if (width <= 0 || height <= 0) {
        return Rect{0, 0, 0, 0};
    }
    const int64_t offsetX = static_cast<int64_t>(destX) - sourceX;
    const int64_t offsetY = static_cast<int64_t>(destY) - sourceY;
    Rect area{destX, destY, static_cast<int>(std::min<int64_t>(int64_t{destX} + width, INT32_MAX)),
              static_cast<int>(std::min<int64_t>(int64_t{destY} + height, INT32_MAX))};
    area = Intersect(Intersect(area, destClip), Bounds(dest));
    const Rect sourceArea{static_cast<int>(std::max<int64_t>(offsetX, INT32_MIN)),
                          static_cast<int>(std::max<int64_t>(offsetY, INT32_MIN)),
                          static_cast<int>(std::min<int64_t>(offsetX + source.width, INT32_MAX)),
                          static_cast<int>(std::min<int64_t>(offsetY + source.height, INT32_MAX))};
    return Intersect(area, sourceArea);
}

void Blit(const Pixmap& dest, const Rect& destClip, int destX, int destY, const Pixmap& source,
          int sourceX, int sourceY, int width, int height,
          uint32_t (*convert)(uint32_t value, const void* context), const void* context) {
    const Rect area =
        BlitArea(dest, destClip, destX, destY, source, sourceX, sourceY, width, height);
    if (area.IsEmpty()) {
        return;
    }
    const int64_t offsetX = static_cast<int64_t>(destX) - sourceX;
    const int64_t offsetY = static_cast<int64_t>(destY) - sourceY;
    const int columns = area.right - area.left;
    const int firstSourceX = static_cast<int>(area.left - offsetX);
    const int firstSourceY = static_cast<int>(area.top - offsetY);
    const int destBytes = BytesPerPixel(dest.format);
    const int sourceBytes = BytesPerPixel(source.format);
    if (dest.recording) {
        // A copy is told by where its pixels are; a converted one would
        // need pixels of its own.
        if (convert || dest.format != source.format) {
            dest.recording->Abandon();
            return;
        }
        dest.recording->Copy(area,
                             source.pixels + static_cast<ptrdiff_t>(firstSourceY) * source.stride +
                                 static_cast<ptrdiff_t>(firstSourceX) * sourceBytes,
                             source.stride);
        return;
    }
    // Copies larger than the caches between two buffers (a canvas to its
    // window) go straight to memory: streaming stores skip reading each
    // destination line in before overwriting it.
    const size_t rowBytes = static_cast<size_t>(columns) * destBytes;
    if (!convert && dest.format == source.format && dest.pixels != source.pixels &&
        rowBytes * static_cast<size_t>(area.bottom - area.top) >= (size_t{1} << 20)) {
        for (int y = area.top; y < area.bottom; ++y) {
            StreamRow(dest.pixels + static_cast<ptrdiff_t>(y) * dest.stride +
                          static_cast<ptrdiff_t>(area.left) * destBytes,
                      source.pixels +
                          static_cast<ptrdiff_t>(firstSourceY + (y - area.top)) * source.stride +
                          static_cast<ptrdiff_t>(firstSourceX) * sourceBytes,
                      rowBytes);
        }
        StreamFence();
        return;
    }
    // Within one pixmap, a destination below its source is copied from the
    // bottom row up, so that no row is read after it was overwritten; within
    // a row memmove takes care of left and right.
    const bool bottomUp = dest.pixels == source.pixels && area.top > firstSourceY;
    for (int row = 0; row < area.bottom - area.top; ++row) {
        const int y = bottomUp ? area.bottom - 1 - row : area.top + row;
        uint8_t* to = dest.pixels + static_cast<ptrdiff_t>(y) * dest.stride +
                      static_cast<ptrdiff_t>(area.left) * destBytes;
        const uint8_t* from =
            source.pixels + static_cast<ptrdiff_t>(firstSourceY + (y - area.top)) * source.stride +
            static_cast<ptrdiff_t>(firstSourceX) * sourceBytes;
        if (!convert && dest.format == source.format) {
            std::memmove(to, from, static_cast<size_t>(columns) * destBytes);
            continue;
        }
        for (int i = 0; i < columns; ++i) {
            uint32_t value;
            if (sourceBytes == 1) {
                value = from[i];
            } else {
                std::memcpy(&value, from + 4 * i, 4);
            }
            if (convert) {
                value = convert(value, context);
            }
            if (destBytes == 1) {
                to[i] = static_cast<uint8_t>(value);
            } else {
                std::memcpy(to + 4 * i, &value, 4);
            }
        }
    }
}

}  // namespace quorvel::raster
