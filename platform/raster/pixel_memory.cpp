// SPDX-License-Identifier: MIT
// Memory for pixel buffers: bitmaps, canvases and window surfaces.
#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>

#include "pixmap.h"

namespace quorvel::raster {

// Zeroed memory for `bytes` of pixels, to be released with free; null when
// memory runs out. A fresh 4 KiB page costs a fault of a few microseconds,
// which at 4K and 8K outweighs drawing the whole pattern, so the largest
// buffers (16 MiB and more: a 4K or 8K canvas) ask for 2 MiB huge pages for
// all but their ends; freeing them then unmaps a handful of pages, not
// thousands. Smaller ones keep 4 KiB pages: finding free huge pages now and
// then takes the kernel 15-20 ms, longer than the faults of a 1920x1080
// canvas, which its drawing in bands shares out to several threads. All
// come zeroed from calloc (fresh pages are not cleared twice).
uint8_t* AllocatePixels(size_t bytes) {
    constexpr size_t kHugePage = size_t{2} << 20;
    void* pixels = std::calloc(bytes, 1);
    // Without transparent huge pages madvise fails and 4 KiB pages stay.
    if (pixels && bytes >= 8 * kHugePage) {
        const uintptr_t page = 4096;
        const uintptr_t begin = (reinterpret_cast<uintptr_t>(pixels) + page - 1) & ~(page - 1);
        const uintptr_t end = reinterpret_cast<uintptr_t>(pixels) + bytes;
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
    return static_cast<uint8_t*>(pixels);
}

}  // namespace quorvel::raster
