// SPDX-License-Identifier: MIT
// Pixel buffers of every size class: zeroed, writable to their last byte,
// 2 MiB aligned from 2 MiB on and eligible for huge pages where the system
// offers them, and given back whole when released.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "raster/pixmap.h"

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

struct SizeCase {
    const char* name;
    size_t bytes;
};

const SizeCase kSizes[] = {
    {"one byte", 1},
    {"1x1 at 32 bpp", 4},
    {"under a page", 4095},
    {"just under 2 MiB", kHugePage - 1},
    {"exactly 2 MiB", kHugePage},
    {"just over 2 MiB", kHugePage + 1},
    {"1024x768 at 32 bpp", size_t{1024} * 768 * 4},
    {"1920x1080 at 32 bpp", size_t{1920} * 1080 * 4},
    {"3840x2160 at 8 bpp", size_t{3840} * 2160},
    {"3840x2160 at 32 bpp", size_t{3840} * 2160 * 4},
};

// The transparent huge page mode the kernel is in: "always", "madvise",
// "never", or empty where it has none.
std::string HugePageMode() {
    std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    std::getline(file, line);
    const size_t open = line.find('[');
    const size_t close = line.find(']');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return "";
    }
    return line.substr(open + 1, close - open - 1);
}

// The value of `field` (in kB, or a flag) in this process's smaps entry for
// the mapping that holds `address`; -1 where there is no such entry or field.
long SmapsField(const void* address, const std::string& field) {
    std::ifstream file("/proc/self/smaps");
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    bool inside = false;
    std::string line;
    while (std::getline(file, line)) {
        unsigned long begin = 0;
        unsigned long end = 0;
        char dash = 0;
        if (std::sscanf(line.c_str(), "%lx%c%lx", &begin, &dash, &end) == 3 && dash == '-' &&
            line.find(':') > line.find(' ')) {
            inside = at >= begin && at < end;
            continue;
        }
        if (inside && line.compare(0, field.size() + 1, field + ":") == 0) {
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
        }
    }
    return -1;
}

// Whether any page of [address, address + bytes) is still mapped.
bool AnyPageMapped(const uint8_t* address, size_t bytes) {
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t first = reinterpret_cast<uintptr_t>(address) & ~(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(address) + bytes;
    unsigned char resident = 0;
    for (uintptr_t at = first; at < end; at += page) {
        if (mincore(reinterpret_cast<void*>(at), page, &resident) == 0 || errno != ENOMEM) {
            return true;
        }
    }
    return false;
}

TEST(PixelMemory, EverySizeClassIsZeroedWritableAlignedAndReleased) {
    const std::string mode = HugePageMode();
    for (const SizeCase& size : kSizes) {
        SCOPED_TRACE(size.name);
        uint8_t* pixels = quorvel::raster::AllocatePixels(size.bytes);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(std::find_if(pixels, pixels + size.bytes, [](uint8_t b) { return b != 0; }),
                  pixels + size.bytes)
            << "a byte is not zero";
        std::memset(pixels, 0xA5, size.bytes);
        pixels[size.bytes - 1] = 0x5A;
        EXPECT_EQ(pixels[0], size.bytes > 1 ? 0xA5 : 0x5A);
        EXPECT_EQ(pixels[size.bytes - 1], 0x5A);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pixels) % 16, 0u);
        if (size.bytes >= kHugePage) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(pixels) % kHugePage, 0u);
            // Eligibility is what the system promises for an aligned mapping
            // that asked for huge pages; whether it had free ones is its own
            // affair, so the huge pages in use are only reported.
            const long eligible = SmapsField(pixels, "THPeligible");
            if ((mode == "always" || mode == "madvise") && eligible >= 0) {
                EXPECT_EQ(eligible, 1);
            }
            std::printf("%s: transparent huge pages %s, AnonHugePages %ld kB of %zu kB\n",
                        size.name, mode.empty() ? "absent" : mode.c_str(),
                        SmapsField(pixels, "AnonHugePages"), size.bytes / 1024);
        }
        quorvel::raster::ReleasePixels(pixels);
        if (size.bytes >= kHugePage) {
            EXPECT_FALSE(AnyPageMapped(pixels, size.bytes)) << "pages remain after release";
        }
    }
}

TEST(PixelMemory, ReleasingNullDoesNothing) {
    quorvel::raster::ReleasePixels(nullptr);
}

// Sizes whose header would not fit in the address space.
TEST(PixelMemory, AnImpossibleSizeGivesNull) {
    EXPECT_EQ(quorvel::raster::AllocatePixels(SIZE_MAX), nullptr);
    EXPECT_EQ(quorvel::raster::AllocatePixels(SIZE_MAX - 8), nullptr);
}

}  // namespace
