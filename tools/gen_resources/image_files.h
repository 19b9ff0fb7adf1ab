// SPDX-License-Identifier: MIT
// The image types the generator draws and the Windows file formats it writes them in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gen {

struct Rgb {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// A palette image, rows top-down, one byte per pixel.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height colour-table indices

    IndexedImage(int w, int h, uint8_t fill) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    uint8_t& At(int x, int y) { return pixels[size_t(y) * width + x]; }
    uint8_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// A .bmp file of 8 bits per pixel with a 256-entry colour table (fewer entries are
// padded with black): BITMAPINFOHEADER, bottom-up rows padded to 4 bytes, no resolution.
std::vector<uint8_t> EncodeBmp8(const IndexedImage& image, const std::vector<Rgb>& colours);

// A .bmp file of 1 bit per pixel with a two-entry colour table: pixels are
// indices 0 and 1; BITMAPINFOHEADER, bottom-up rows padded to 4 bytes.
std::vector<uint8_t> EncodeBmp1(const IndexedImage& image, const std::vector<Rgb>& colours);

// A .ico file holding one image of 4 bits per pixel with its 16-colour table and
// its one-bit mask; `transparent[y * width + x]` set means the mask bit is 1 there.
std::vector<uint8_t> EncodeIcon4(const IndexedImage& image, const std::vector<Rgb>& colours,
                                 const std::vector<bool>& transparent);

// Writes bytes to path; false (with errno set) on failure.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace gen
