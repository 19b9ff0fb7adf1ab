// Memory for pixel buffers: bitmaps, canvases and window surfaces.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

#include "pixmap.h"

namespace quorvel::raster {

// Zeroed memory for `bytes` of pixels, to be released with free; null when
// memory runs out. A fresh 4 KiB page costs a fault of a few microseconds,
// which at 4K and 8K outweighs drawing the whole pattern, so canvas-sized
// buffers (4 MiB and more) ask for 2 MiB huge pages; freeing them then
// unmaps a handful of pages, not thousands. Up to 16 MiB the buffer is
// 2 MiB-aligned and whole huge pages, then cleared: clearing costs less than
// the 4 KiB pages its unaligned ends would fault. Larger ones come zeroed
// from calloc (fresh pages are not cleared twice) with huge pages for all
// but their ends.
uint8_t* AllocatePixels(size_t bytes) {
    constexpr size_t kHugePage = size_t{2} << 20;
    if (bytes < 2 * kHugePage) {
        return static_cast<uint8_t*>(std::calloc(bytes, 1));
    }
    // Without transparent huge pages madvise fails and 4 KiB pages stay.
    if (bytes < 8 * kHugePage) {
        const size_t reserved = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void* pixels = nullptr;
        if (posix_memalign(&pixels, kHugePage, reserved) != 0) {
            return nullptr;
        }
        madvise(pixels, reserved, MADV_HUGEPAGE);
        std::memset(pixels, 0, bytes);
        return static_cast<uint8_t*>(pixels);
    }
    void* pixels = std::calloc(bytes, 1);
    if (pixels) {
        const uintptr_t page = 4096;
        const uintptr_t begin = (reinterpret_cast<uintptr_t>(pixels) + page - 1) & ~(page - 1);
        const uintptr_t end = reinterpret_cast<uintptr_t>(pixels) + bytes;
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
    return static_cast<uint8_t*>(pixels);
}

}  // namespace quorvel::raster
