// Pixel buffers backed by huge pages where that pays off.
#include "pixel_memory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

namespace quorvel::raster {

namespace {

const size_t kHugePage = size_t{2} << 20;

}  // namespace

uint8_t* AllocatePixels(size_t bytes) {
    if (bytes < 4 * kHugePage) {
        return static_cast<uint8_t*>(std::calloc(bytes == 0 ? 1 : bytes, 1));
    }
    void* memory = nullptr;
    if (posix_memalign(&memory, kHugePage, bytes) != 0) {
        return nullptr;
    }
    // Advice only: without transparent huge pages the buffer simply stays
    // in small pages.
    madvise(memory, bytes, MADV_HUGEPAGE);
    std::memset(memory, 0, bytes);
    return static_cast<uint8_t*>(memory);
}

}  // namespace quorvel::raster
