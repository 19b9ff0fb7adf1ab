// SPDX-License-Identifier: MIT
// Test support for window DCs over a display that keeps the window's pixels
// itself: a PixelSink that lands fills and puts in pixels of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "gdi/surface.h"
#include "raster/pixmap.h"

namespace quorvel::gdi_test {

// Window pixels in memory, laid out as a display would keep them.
struct WindowPixels {
    WindowPixels(int width, int height, quorvel::platform::PixelFormat format)
        : bytes(static_cast<size_t>(quorvel::raster::RowStride(width, format)) * height, 0x5A),
          surface{bytes.data(), width, height,
                  static_cast<int>(quorvel::raster::RowStride(width, format)), format} {}

    // The pixels as stored: 0x00RRGGBB values or indices.
    std::vector<uint32_t> Values() const {
        std::vector<uint32_t> values;
        for (int y = 0; y < surface.height; ++y) {
            for (int x = 0; x < surface.width; ++x) {
                values.push_back(quorvel::raster::PixelAt(surface, x, y));
            }
        }
        return values;
    }

    std::vector<uint8_t> bytes;
    quorvel::platform::Surface surface;
};

// A display's copy of the window: fills and puts land in its pixels. It
// checks that every request stays inside the window and the source.
class ServerSide : public quorvel::platform::PixelSink {
public:
    ServerSide(int width, int height, quorvel::platform::PixelFormat format)
        : pixels(width, height, format) {}

    void Fill(const quorvel::raster::Rect& area, uint32_t value) override {
        ExpectInside(area, quorvel::raster::Bounds(pixels.surface));
        quorvel::raster::FillRect(pixels.surface, quorvel::raster::Bounds(pixels.surface), area,
                                  value);
        ++requests;
    }

    void Put(const quorvel::raster::Rect& area, const quorvel::raster::Pixmap& source, int sourceX,
             int sourceY) override {
        ExpectInside(area, quorvel::raster::Bounds(pixels.surface));
        EXPECT_EQ(source.format, pixels.surface.format);
        ExpectInside(quorvel::raster::Rect{sourceX, sourceY, sourceX + area.right - area.left,
                                           sourceY + area.bottom - area.top},
                     quorvel::raster::Bounds(source));
        quorvel::raster::Blit(pixels.surface, area, area.left, area.top, source, sourceX, sourceY,
                              area.right - area.left, area.bottom - area.top);
        ++requests;
        putPixels += int64_t{area.right - area.left} * (area.bottom - area.top);
    }

    // With `holdLater`, work given to Later waits for RunLater, as a
    // display that sends in the background may run it after the caller has
    // dropped whatever it drew from.
    void Later(std::function<void(quorvel::platform::PixelSink&)> job) override {
        if (!holdLater) {
            job(*this);
            return;
        }
        held.push_back(std::move(job));
    }
    void RunLater() {
        for (auto& job : held) {
            job(*this);
        }
        held.clear();
    }

    WindowPixels pixels;
    int requests = 0;
    int64_t putPixels = 0;  // pixels sent as rows rather than fills
    bool holdLater = false;
    std::vector<std::function<void(quorvel::platform::PixelSink&)>> held;

private:
    static void ExpectInside(const quorvel::raster::Rect& inner,
                             const quorvel::raster::Rect& outer) {
        EXPECT_FALSE(inner.IsEmpty());
        EXPECT_TRUE(inner.left >= outer.left && inner.top >= outer.top &&
                    inner.right <= outer.right && inner.bottom <= outer.bottom)
            << inner.left << "," << inner.top << " - " << inner.right << "," << inner.bottom;
    }
};

}  // namespace quorvel::gdi_test
