// SPDX-License-Identifier: MIT
// Memory for pixel buffers: bitmaps, canvases and window surfaces.
#include <cstdint>
#include <cstdlib>

#if !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#endif

#include "pixmap.h"

namespace quorvel::raster {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kPage = 4096;

// Sits just before every buffer's first pixel and says how to give it back;
// its 16 bytes keep the pixels as aligned as the block under them.
struct alignas(16) BlockHeader {
    size_t mappedBytes;  // the whole mapping from its first page on; 0 from calloc
};
static_assert(sizeof(BlockHeader) == 16, "the header keeps pixels 16-byte aligned");

#if !defined(__EMSCRIPTEN__)
// A buffer of `bytes` (2 MiB or more) whose pixels start on a 2 MiB boundary
// and end on one, so that every 2 MiB of it can be one huge page, with one
// 4 KiB page before it for the header; null when the system has no such
// mapping to give. The pages come zeroed from the kernel.
uint8_t* MapAligned(size_t bytes) {
    if (bytes > SIZE_MAX / 2) {
        return nullptr;
    }
    const size_t pixelBytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    const size_t reserved = kPage + pixelBytes + kHugePage;  // room to align
    void* mapped =
        mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    const uintptr_t base = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t pixels = (base + kPage + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t first = pixels - kPage;
    const uintptr_t end = pixels + pixelBytes;
    if (first > base) {
        munmap(mapped, first - base);
    }
    if (base + reserved > end) {
        munmap(reinterpret_cast<void*>(end), base + reserved - end);
    }
    // Without transparent huge pages this fails and 4 KiB pages stay.
    madvise(reinterpret_cast<void*>(pixels), pixelBytes, MADV_HUGEPAGE);
    auto* header = reinterpret_cast<BlockHeader*>(pixels - sizeof(BlockHeader));
    header->mappedBytes = end - first;
    return reinterpret_cast<uint8_t*>(pixels);
}
#endif

}  // namespace

// Buffers of 2 MiB and more (every canvas from about 1024x512 on) are mapped
// on their own, 2 MiB aligned and asking for huge pages: a fresh 4 KiB page
// costs a fault of a few microseconds, and a first paint writes its whole
// canvas, so 4 KiB pages make a 1920x1080 canvas's first touch about 20
// times as long as one in huge pages (2.8 ms against 0.15 ms). Now and then
// (about one fault in a hundred on a busy machine) the kernel takes 4-20 ms
// to hand out a huge page; on average the huge pages still win by far.
// Smaller buffers, and any the system will not map, come from calloc; in
// the web build, which has no huge pages, all do.
uint8_t* AllocatePixels(size_t bytes) {
#if !defined(__EMSCRIPTEN__)
    if (bytes >= kHugePage) {
        if (uint8_t* pixels = MapAligned(bytes)) {
            return pixels;
        }
    }
#endif
    if (bytes > SIZE_MAX - sizeof(BlockHeader)) {
        return nullptr;
    }
    void* block = std::calloc(sizeof(BlockHeader) + bytes, 1);
    if (!block) {
        return nullptr;
    }
    static_cast<BlockHeader*>(block)->mappedBytes = 0;
    return static_cast<uint8_t*>(block) + sizeof(BlockHeader);
}

void ReleasePixels(uint8_t* pixels) {
    if (!pixels) {
        return;
    }
    auto* header = reinterpret_cast<BlockHeader*>(pixels - sizeof(BlockHeader));
#if !defined(__EMSCRIPTEN__)
    if (header->mappedBytes != 0) {
        munmap(pixels - kPage, header->mappedBytes);
        return;
    }
#endif
    std::free(header);
}

}  // namespace quorvel::raster
