// SPDX-License-Identifier: MIT
// X window dump decoding. The header and colormap are stored most
// significant byte first; the pixels in the byte order the header names.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "image.h"

namespace {

const uint32_t kXwdVersion = 7;
const uint32_t kZPixmap = 2;
const size_t kHeaderFields = 25;
const size_t kColorSize = 12;  // pixel (4), red, green, blue (2 each), flags, pad

enum VisualClass : uint32_t {
    kStaticGray = 0,
    kGrayScale = 1,
    kStaticColor = 2,
    kPseudoColor = 3,
    kTrueColor = 4,
    kDirectColor = 5,
};

// Field indices of the XWD header.
enum Field {
    kHeaderSize = 0,
    kFileVersion = 1,
    kPixmapFormat = 2,
    kPixmapDepth = 3,
    kPixmapWidth = 4,
    kPixmapHeight = 5,
    kByteOrder = 7,
    kBitsPerPixel = 11,
    kBytesPerLine = 12,
    kVisualClass = 13,
    kRedMask = 14,
    kGreenMask = 15,
    kBlueMask = 16,
    kColormapCount = 19,  // ncolors: entries stored in the file
};

uint32_t BigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Reads one pixel value of `bytes` bytes in the given byte order (1: MSB first).
uint32_t PixelValue(const uint8_t* p, int bytes, bool msbFirst) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        const uint8_t byte = msbFirst ? p[i] : p[bytes - 1 - i];
        value = (value << 8) | byte;
    }
    return value;
}

// The masked channel of `value` as an 8-bit level. A narrower channel has
// its bits repeated from the top down (5-bit 31 is 255, 5-bit 4 is 33), as
// the screen shows it at full range; a wider one gives its top 8 bits, which
// is the level back for both ways of widening 8 bits that servers and
// programs use (10-bit 0x3FC and 0x3FF are both 255).
uint32_t Channel(uint32_t value, uint32_t mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    int bits = 0;
    while (shift + bits < 32 && ((mask >> (shift + bits)) & 1) != 0) ++bits;
    const uint32_t level = (value & mask) >> shift;
    if (bits >= 8) return level >> (bits - 8);
    uint32_t wide = level << (8 - bits);
    for (int filled = bits; filled < 8; filled += bits) wide |= wide >> bits;
    return wide & 0xFF;
}

}  // namespace

// Decodes the dump into RGB pixels.
bool DecodeXwd(const std::vector<uint8_t>& data, Image* image, std::string* error) {
    if (data.size() < kHeaderFields * 4) {
        *error = "not an XWD file: shorter than its header";
        return false;
    }
    uint32_t h[kHeaderFields];
    for (size_t i = 0; i < kHeaderFields; ++i) h[i] = BigEndian32(&data[i * 4]);
    if (h[kFileVersion] != kXwdVersion || h[kHeaderSize] < kHeaderFields * 4) {
        *error = "not an XWD file of version 7";
        return false;
    }
    if (h[kPixmapFormat] != kZPixmap) {
        *error =
            "unsupported XWD pixmap format " + std::to_string(h[kPixmapFormat]) + " (only ZPixmap)";
        return false;
    }
    const uint32_t bitsPerPixel = h[kBitsPerPixel];
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) {
        *error = "unsupported XWD depth: " + std::to_string(bitsPerPixel) + " bits per pixel";
        return false;
    }
    const uint32_t width = h[kPixmapWidth];
    const uint32_t height = h[kPixmapHeight];
    const uint32_t bytesPerLine = h[kBytesPerLine];
    const int bytesPerPixel = static_cast<int>(bitsPerPixel / 8);
    if (width == 0 || height == 0 || width > 65535 || height > 65535 ||
        uint64_t(bytesPerLine) < uint64_t(width) * bytesPerPixel) {
        *error = "XWD header gives an impossible size";
        return false;
    }
    const uint64_t colormapOffset = h[kHeaderSize];
    const uint64_t pixelOffset = colormapOffset + uint64_t(h[kColormapCount]) * kColorSize;
    if (pixelOffset + uint64_t(bytesPerLine) * height > data.size()) {
        *error = "XWD file is truncated";
        return false;
    }

    // Colormap visuals: a pixel value without a colormap entry cannot be
    // decoded, and such dumps are refused rather than guessed.
    const uint32_t visual = h[kVisualClass];
    const bool direct = visual == kTrueColor || visual == kDirectColor;
    std::vector<uint32_t> colormap;
    std::vector<bool> mapped;
    if (!direct) {
        if (bitsPerPixel > 16) {
            *error = "XWD colormap visual with more than 16 bits per pixel";
            return false;
        }
        colormap.assign(size_t(1) << bitsPerPixel, 0);
        mapped.assign(colormap.size(), false);
        for (uint32_t i = 0; i < h[kColormapCount]; ++i) {
            const uint8_t* c = &data[colormapOffset + i * kColorSize];
            const uint32_t pixel = BigEndian32(c);
            if (pixel >= colormap.size()) continue;
            colormap[pixel] = (uint32_t(c[4]) << 16) | (uint32_t(c[6]) << 8) | c[8];
            mapped[pixel] = true;
        }
    } else if (h[kRedMask] == 0 || h[kGreenMask] == 0 || h[kBlueMask] == 0) {
        *error = "XWD TrueColor dump without channel masks";
        return false;
    }

    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    image->pixels.assign(size_t(width) * height, 0);
    const bool msbFirst = h[kByteOrder] == 1;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = &data[pixelOffset + uint64_t(y) * bytesPerLine];
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t value = PixelValue(row + x * bytesPerPixel, bytesPerPixel, msbFirst);
            if (direct) {
                image->At(x, y) = (Channel(value, h[kRedMask]) << 16) |
                                  (Channel(value, h[kGreenMask]) << 8) |
                                  Channel(value, h[kBlueMask]);
            } else if (value < colormap.size() && mapped[value]) {
                image->At(x, y) = colormap[value];
            } else {
                *error = "XWD pixel value " + std::to_string(value) + " at (" + std::to_string(x) +
                         ", " + std::to_string(y) + ") has no colormap entry";
                return false;
            }
        }
    }
    return true;
}

// Reads and decodes a dump file.
bool ReadXwdFile(const std::string& path, Image* image, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = "cannot read " + path;
        return false;
    }
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    if (!DecodeXwd(data, image, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

// Decodes rows of B, G, R, A bytes.
bool DecodeBgra(const std::vector<uint8_t>& data, int width, int height, int stride, Image* image,
                std::string* error) {
    if (width <= 0 || height <= 0 || stride < width * 4 ||
        data.size() < size_t(stride) * (height - 1) + size_t(width) * 4) {
        *error = "a raw dump of " + std::to_string(data.size()) + " bytes is no " +
                 std::to_string(width) + "x" + std::to_string(height) + " image of stride " +
                 std::to_string(stride);
        return false;
    }
    image->width = width;
    image->height = height;
    image->pixels.assign(size_t(width) * height, 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = data.data() + size_t(y) * stride;
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = row + x * 4;
            image->At(x, y) = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
        }
    }
    return true;
}

// Parses the size and stride that the argument names and decodes its file.
bool ReadBgraFile(const std::string& argument, Image* image, std::string* error) {
    int width = 0;
    int height = 0;
    int stride = 0;
    int consumed = 0;
    if (std::sscanf(argument.c_str(), "bgra:%dx%d:%d:%n", &width, &height, &stride, &consumed) != 3 ||
        consumed == 0 || width <= 0 || height <= 0 || width > 65535 || height > 65535) {
        *error = "expected bgra:WIDTHxHEIGHT:STRIDE:FILE, not '" + argument + "'";
        return false;
    }
    const std::string path = argument.substr(size_t(consumed));
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = "cannot read " + path;
        return false;
    }
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    if (!DecodeBgra(data, width, height, stride, image, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

// Copies the rectangle out of `source`.
bool Crop(const Image& source, int x, int y, int width, int height, Image* result) {
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > source.width ||
        y + height > source.height) {
        return false;
    }
    result->width = width;
    result->height = height;
    result->pixels.resize(size_t(width) * height);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column)
            result->At(column, row) = source.At(x + column, y + row);
    }
    return true;
}
