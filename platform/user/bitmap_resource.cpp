// SPDX-License-Identifier: MIT
// USER: LoadBitmapA, the bitmaps embedded from res/quorvel.rc decoded and
// handed to the GDI as device bitmaps.
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gdi/boundary.h"
#include "gdi/surface.h"
#include "raster/pixmap.h"
#include "testing/failures.h"
#include "user/resources.h"

using quorvel::platform::AtBoundary;

namespace {

namespace raster = quorvel::raster;

// A packed DIB (header, colour table, bits) read into 0x00RRGGBB per pixel.
// Returns false when the DIB is malformed or of an unsupported kind.
bool DecodeDib(const unsigned char* data, size_t size, int* width, int* height,
               std::vector<uint32_t>* pixels) {
    if (size < sizeof(BITMAPINFOHEADER)) {
        return false;
    }
    BITMAPINFOHEADER header;
    std::memcpy(&header, data, sizeof(header));
    const int bits = header.biBitCount;
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biSize > size ||
        header.biCompression != BI_RGB || header.biWidth <= 0 || header.biHeight == 0 ||
        header.biHeight == INT32_MIN || header.biWidth > 65536 ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)) {
        return false;
    }
    const int64_t w = header.biWidth;
    const int64_t h = header.biHeight < 0 ? -int64_t{header.biHeight} : header.biHeight;
    if (h > 65536) {
        return false;
    }
    size_t colors = bits <= 8 ? (header.biClrUsed ? header.biClrUsed : (1u << bits)) : 0;
    if (colors > 256) {
        return false;
    }
    const size_t tableOffset = header.biSize;
    const size_t bitsOffset = tableOffset + colors * 4;
    const int64_t rowBytes = (w * bits + 31) / 32 * 4;
    if (bitsOffset > size || static_cast<uint64_t>(rowBytes * h) > size - bitsOffset) {
        return false;
    }
    const unsigned char* table = data + tableOffset;
    pixels->assign(static_cast<size_t>(w * h), 0);
    for (int64_t row = 0; row < h; ++row) {
        const int64_t y = header.biHeight > 0 ? h - 1 - row : row;
        const unsigned char* line = data + bitsOffset + row * rowBytes;
        for (int64_t x = 0; x < w; ++x) {
            uint32_t rgb;
            if (bits <= 8) {
                const int64_t bit = x * bits;
                const unsigned byte = line[bit / 8];
                const unsigned index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                if (index >= colors) {
                    return false;
                }
                const unsigned char* quad = table + index * 4;
                rgb = raster::PackRgb(quad[2], quad[1], quad[0]);
            } else {
                const unsigned char* pixel = line + x * (bits / 8);
                rgb = raster::PackRgb(pixel[2], pixel[1], pixel[0]);
            }
            (*pixels)[static_cast<size_t>(y * w + x)] = rgb;
        }
    }
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

}  // namespace

// The bitmap resource `name` of the module, converted to a device bitmap at
// the display's depth (at 8 bits, each colour the nearest static colour; at
// 16, the colour bits the display keeps).
// A null instance names the system's own bitmaps, of which we have none.
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) {
    return AtBoundary(HBITMAP{}, [&]() -> HBITMAP {
        if (!instance || instance != GetModuleHandleA(nullptr)) {
            return nullptr;
        }
        const int id = quorvel::platform::ResourceNumber(name);
        if (!id) {
            return nullptr;
        }
        if (quorvel::platform::ShouldFail(quorvel::testing::FailingCall::LoadBitmapA)) {
            return nullptr;
        }
        const auto* resource = quorvel::platform::FindEmbeddedResource(RT_BITMAP_ID, id);
        if (!resource) {
            return nullptr;
        }
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels;
        if (!DecodeDib(resource->data, resource->size, &width, &height, &pixels)) {
            return nullptr;
        }
        return quorvel::platform::CreateDisplayBitmap(width, height, pixels.data());
    });
}
