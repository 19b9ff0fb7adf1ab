// Rectangle copies between pixmaps, clipped at both ends.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "pixmap.h"

namespace quorvel::raster {

void Blit(const Pixmap& dest, const Rect& destClip, int destX, int destY, const Pixmap& source,
          int sourceX, int sourceY, int width, int height,
          uint32_t (*convert)(uint32_t value, const void* context), const void* context) {
    if (width <= 0 || height <= 0) {
        return;
    }
    // The destination rectangle, cut by both the source's bounds (moved into
    // destination coordinates) and the destination's clip.
    const int64_t offsetX = static_cast<int64_t>(destX) - sourceX;
    const int64_t offsetY = static_cast<int64_t>(destY) - sourceY;
    Rect area{destX, destY, static_cast<int>(std::min<int64_t>(int64_t{destX} + width, INT32_MAX)),
              static_cast<int>(std::min<int64_t>(int64_t{destY} + height, INT32_MAX))};
    area = Intersect(Intersect(area, destClip), Bounds(dest));
    const Rect sourceArea{
        static_cast<int>(std::max<int64_t>(offsetX, INT32_MIN)),
        static_cast<int>(std::max<int64_t>(offsetY, INT32_MIN)),
        static_cast<int>(std::min<int64_t>(offsetX + source.width, INT32_MAX)),
        static_cast<int>(std::min<int64_t>(offsetY + source.height, INT32_MAX))};
    area = Intersect(area, sourceArea);
    if (area.IsEmpty()) {
        return;
    }
    const int columns = area.right - area.left;
    const int firstSourceX = static_cast<int>(area.left - offsetX);
    const int firstSourceY = static_cast<int>(area.top - offsetY);
    const int destBytes = BytesPerPixel(dest.format);
    const int sourceBytes = BytesPerPixel(source.format);
    // Whole rows between pixmaps of one layout (a canvas to its window) are
    // one block: a single copy that large bypasses the caches instead of
    // reading every destination line in before overwriting it.
    if (!convert && dest.format == source.format && dest.stride == source.stride &&
        area.left == 0 && firstSourceX == 0 && columns == dest.width &&
        columns == source.width) {
        const ptrdiff_t rows = area.bottom - area.top;
        std::memmove(dest.pixels + static_cast<ptrdiff_t>(area.top) * dest.stride,
                     source.pixels + static_cast<ptrdiff_t>(firstSourceY) * source.stride,
                     static_cast<size_t>((rows - 1) * dest.stride) +
                         static_cast<size_t>(columns) * destBytes);
        return;
    }
    for (int y = area.top; y < area.bottom; ++y) {
        uint8_t* to = dest.pixels + static_cast<ptrdiff_t>(y) * dest.stride +
                      static_cast<ptrdiff_t>(area.left) * destBytes;
        const uint8_t* from = source.pixels +
                              static_cast<ptrdiff_t>(firstSourceY + (y - area.top)) * source.stride +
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
