// SPDX-License-Identifier: MIT
// Device-dependent bitmaps: creation at the display's depth, GetObjectA and
// GetDIBits read-back.
#include <climits>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <set>
#include <tuple>

#include "gdi/boundary.h"
#include "gdi/objects.h"
#include "testing/failures.h"

using quorvel::platform::AtBoundary;

namespace quorvel::platform::gdi {

namespace {

// A zeroed (black) bitmap whose pixels keep `colorBits`, or null when the
// size is negative, its pixels would pass 2 GiB (the most a DIB of it could
// hold) or memory runs out.
HBITMAP MakeBitmap(int width, int height, int bitsPerPixel, uint32_t colorBits) {
    if (width < 0 || height < 0) {
        return nullptr;
    }
    if (width == 0 || height == 0) {
        width = 1;
        height = 1;
    }
    // A row length that is a multiple of 256 bytes (every common screen
    // width at 32 bpp) maps each pixel of a column to the same few cache
    // sets, so a vertical line misses the cache on every row; one spare
    // cache line per row spreads a column over all of them.
    int64_t stride = raster::RowStride(width, raster::FormatOfDepth(bitsPerPixel));
    if (stride % 256 == 0) {
        stride += 64;
    }
    if (stride > INT_MAX / height || !HoldDrawingReserve(int64_t{width} * height)) {
        return nullptr;
    }
    auto object = std::make_unique<Object>();
    object->kind = Kind::Bitmap;
    object->bitmap.width = width;
    object->bitmap.height = height;
    object->bitmap.bitsPerPixel = bitsPerPixel;
    object->bitmap.colorBits = colorBits;
    object->bitmap.stride = static_cast<int>(stride);
    object->bitmap.pixels.reset(
        quorvel::raster::AllocatePixels(static_cast<size_t>(stride) * static_cast<size_t>(height)));
    if (!object->bitmap.pixels) {
        return nullptr;
    }
    return static_cast<HBITMAP>(AddObject(std::move(object)));
}

}  // namespace
}  // namespace quorvel::platform::gdi

namespace quorvel::platform {

namespace {

CanvasFailureHook g_canvasFailureHook = nullptr;

}  // namespace

void SetCanvasFailureHook(CanvasFailureHook hook) {
    g_canvasFailureHook = hook;
}

HBITMAP CreateDisplayBitmap(int width, int height, const uint32_t* rgb) {
    const int bitsPerPixel = DisplayBitsPerPixel();
    const uint32_t colorBits = DisplayColorBits();
    HBITMAP bitmap = gdi::MakeBitmap(width, height, bitsPerPixel, colorBits);
    if (!bitmap) {
        return nullptr;
    }
    gdi::BitmapData& data = gdi::Lookup(bitmap, gdi::Kind::Bitmap)->bitmap;
    data.drawn = true;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = data.pixels.get() + static_cast<ptrdiff_t>(y) * data.stride;
        for (int x = 0; x < width; ++x) {
            const uint32_t value = rgb[static_cast<size_t>(y) * width + x] & colorBits;
            if (bitsPerPixel == 8) {
                row[x] = gdi::NearestStaticIndex(value);
            } else {
                std::memcpy(row + 4 * x, &value, 4);
            }
        }
    }
    return bitmap;
}

}  // namespace quorvel::platform

using namespace quorvel::platform::gdi;
namespace raster = quorvel::raster;

// A black bitmap at the display's depth; null when the size is negative,
// overflows or cannot be allocated. At 16 bits its pixels keep only the
// display's 5-6-5 (or 5-5-5) colour bits. A window's canvas that cannot be
// had is reported on stderr: its monitor stays black.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    return AtBoundary(HBITMAP{}, [&]() -> HBITMAP {
        Object* object = Lookup(dc, Kind::Dc);
        if (!object) {
            return nullptr;
        }
        if (quorvel::platform::ShouldFail(quorvel::testing::FailingCall::CreateCompatibleBitmap)) {
            return nullptr;
        }
        // The depth of what the DC draws into: its surface, the bitmap it holds,
        // or (holding only its default bitmap) the display.
        int bitsPerPixel = quorvel::platform::DisplayBitsPerPixel();
        uint32_t colorBits = quorvel::platform::DisplayColorBits();
        if (object->dc.window) {
            bitsPerPixel = SurfaceBitsPerPixel(*object->dc.surface);
        } else if (object->dc.bitmap != StockBitmap()) {
            const BitmapData& held = Lookup(object->dc.bitmap, Kind::Bitmap)->bitmap;
            bitsPerPixel = held.bitsPerPixel;
            colorBits = held.colorBits;
        }
        HBITMAP bitmap = nullptr;
        try {
            bitmap = MakeBitmap(width, height, bitsPerPixel, colorBits);
        } catch (const std::bad_alloc&) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        }
        if (!bitmap && object->dc.window && width > 0 && height > 0 &&
            quorvel::platform::g_canvasFailureHook) {
            quorvel::platform::g_canvasFailureHook(object->dc.surface, width, height);
        }
        return bitmap;
    });
}

// BITMAP for bitmaps, LOGBRUSH for brushes, the entry count (a WORD) for
// palettes. With a null buffer, the size that would be written.
int GetObjectA(HANDLE handle, int size, LPVOID buffer) {
    if (Object* object = Lookup(handle, Kind::Bitmap)) {
        if (!buffer) {
            return sizeof(BITMAP);
        }
        if (size < static_cast<int>(sizeof(BITMAP))) {
            return 0;
        }
        const BitmapData& data = object->bitmap;
        BITMAP info{};
        info.bmType = 0;
        info.bmWidth = data.width;
        info.bmHeight = data.height;
        // Device bitmaps report rows rounded to an even byte count.
        info.bmWidthBytes = (data.width * (data.bitsPerPixel / 8) + 1) / 2 * 2;
        info.bmPlanes = 1;
        info.bmBitsPixel = static_cast<WORD>(data.bitsPerPixel);
        info.bmBits = nullptr;
        std::memcpy(buffer, &info, sizeof(info));
        return sizeof(BITMAP);
    }
    if (Object* object = Lookup(handle, Kind::Brush)) {
        if (!buffer) {
            return sizeof(LOGBRUSH);
        }
        if (size < static_cast<int>(sizeof(LOGBRUSH))) {
            return 0;
        }
        const LOGBRUSH info{object->brush.style, object->brush.color, 0};
        std::memcpy(buffer, &info, sizeof(info));
        return sizeof(LOGBRUSH);
    }
    if (Object* object = Lookup(handle, Kind::Palette)) {
        if (!buffer) {
            return sizeof(WORD);
        }
        if (size < static_cast<int>(sizeof(WORD))) {
            return 0;
        }
        const WORD count = static_cast<WORD>(object->palette.entries.size());
        std::memcpy(buffer, &count, sizeof(count));
        return sizeof(WORD);
    }
    return 0;
}

// Reads rows of `bitmap` as a 32-bit BI_RGB DIB (top-down when biHeight is
// negative, bottom-up otherwise). With null `bits`, fills in the header:
// with biBitCount 0, the bitmap's own format. Returns the rows copied.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT startLine, UINT lines, LPVOID bits, LPBITMAPINFO info,
              UINT usage) {
    return AtBoundary(0, [&]() -> int {
        Object* dcObject = Lookup(dc, Kind::Dc);
        Object* object = Lookup(bitmap, Kind::Bitmap);
        if (!dcObject || !object || !info || usage != DIB_RGB_COLORS ||
            info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
            return 0;
        }
        const BitmapData& data = object->bitmap;
        BITMAPINFOHEADER& header = info->bmiHeader;
        if (!bits && header.biBitCount == 0) {
            header.biWidth = data.width;
            header.biHeight = data.height;
            header.biPlanes = 1;
            header.biBitCount = static_cast<WORD>(data.bitsPerPixel);
            header.biCompression = BI_RGB;
            header.biSizeImage = static_cast<DWORD>(
                ((int64_t{data.width} * data.bitsPerPixel + 31) / 32 * 4) * data.height);
            return data.height;
        }
        if (header.biBitCount != 32 || header.biCompression != BI_RGB || header.biWidth <= 0 ||
            header.biHeight == 0 || header.biHeight == INT32_MIN) {
            return 0;
        }
        const bool topDown = header.biHeight < 0;
        const int64_t height = topDown ? -int64_t{header.biHeight} : header.biHeight;
        if (!bits) {
            header.biSizeImage = static_cast<DWORD>(int64_t{header.biWidth} * 4 * height);
            return static_cast<int>(std::min<int64_t>(height, data.height));
        }
        DrawPending(object->bitmap);
        const raster::Format format = raster::FormatOfDepth(data.bitsPerPixel);
        const raster::Pixmap pixmap = BitmapPixmap(data);
        const int64_t outWidth = header.biWidth;
        const int64_t columns = std::min<int64_t>(outWidth, data.width);
        int copied = 0;
        for (int64_t line = startLine; line < int64_t{startLine} + lines; ++line) {
            if (line >= height || line >= data.height) {
                break;
            }
            // Scan line numbers count from the top in top-down DIBs, else from
            // the bottom of the bitmap; the loop's bounds keep the row inside.
            const int64_t sourceRow = topDown ? line : data.height - 1 - line;
            uint32_t* out = static_cast<uint32_t*>(bits) + (line - startLine) * outWidth;
            for (int64_t x = 0; x < outWidth; ++x) {
                out[x] = x < columns ? PixelToRgb(raster::PixelAt(pixmap, static_cast<int>(x),
                                                                  static_cast<int>(sourceRow)),
                                                  format)
                                     : 0;
            }
            ++copied;
        }
        return copied;
    });
}
