// SPDX-License-Identifier: MIT
#include "image_files.h"

#include <cstdio>

namespace gen {
namespace {

// Appends 16 bits, little-endian.
void Put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// Appends 32 bits, little-endian.
void Put32(std::vector<uint8_t>& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// A BITMAPINFOHEADER (40 bytes) with no compression and no resolution.
void PutInfoHeader(std::vector<uint8_t>& out, int width, int height, int bitCount,
                   uint32_t imageSize, uint32_t coloursUsed) {
    Put32(out, 40);
    Put32(out, uint32_t(width));
    Put32(out, uint32_t(height));
    Put16(out, 1);  // planes
    Put16(out, uint16_t(bitCount));
    Put32(out, 0);  // BI_RGB
    Put32(out, imageSize);
    Put32(out, 0);  // no horizontal resolution
    Put32(out, 0);  // no vertical resolution
    Put32(out, coloursUsed);
    Put32(out, coloursUsed);  // all of them important
}

// `count` RGBQUADs: blue, green, red, zero; entries past the given colours are black.
void PutColourTable(std::vector<uint8_t>& out, const std::vector<Rgb>& colours, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const Rgb c = i < colours.size() ? colours[i] : Rgb{0, 0, 0};
        out.push_back(c.blue);
        out.push_back(c.green);
        out.push_back(c.red);
        out.push_back(0);
    }
}

// Bytes per stored row of `bitCount`-bit pixels, padded to 4 bytes.
uint32_t RowBytes(int width, int bitCount) {
    return uint32_t((width * bitCount + 31) / 32 * 4);
}

}  // namespace

namespace {

// A Windows bitmap file of `bitCount` (8 or 1) bits per pixel with a colour
// table of 2^bitCount entries; rows bottom up, padded to 4 bytes.
std::vector<uint8_t> EncodeBmp(const IndexedImage& image, const std::vector<Rgb>& colours,
                               int bitCount) {
    const uint32_t tableSize = 1u << bitCount;
    const uint32_t rowBytes = RowBytes(image.width, bitCount);
    const uint32_t imageSize = rowBytes * uint32_t(image.height);
    const uint32_t pixelOffset = 14 + 40 + tableSize * 4;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, pixelOffset + imageSize);
    Put32(out, 0);  // reserved
    Put32(out, pixelOffset);
    PutInfoHeader(out, image.width, image.height, bitCount, imageSize, tableSize);
    PutColourTable(out, colours, tableSize);
    for (int y = image.height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(rowBytes, 0);
        for (int x = 0; x < image.width; ++x) {
            if (bitCount == 8) {
                row[x] = image.At(x, y);
            } else if (image.At(x, y) & 1) {
                row[x / 8] |= uint8_t(0x80 >> (x % 8));
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

}  // namespace

std::vector<uint8_t> EncodeBmp8(const IndexedImage& image, const std::vector<Rgb>& colours) {
    return EncodeBmp(image, colours, 8);
}

std::vector<uint8_t> EncodeBmp1(const IndexedImage& image, const std::vector<Rgb>& colours) {
    return EncodeBmp(image, colours, 1);
}

std::vector<uint8_t> EncodeIcon4(const IndexedImage& image, const std::vector<Rgb>& colours,
                                 const std::vector<bool>& transparent) {
    const uint32_t colourRow = RowBytes(image.width, 4);
    const uint32_t maskRow = RowBytes(image.width, 1);
    const uint32_t colourSize = colourRow * uint32_t(image.height);
    const uint32_t imageBytes = 40 + 16 * 4 + colourSize + maskRow * uint32_t(image.height);

    std::vector<uint8_t> out;
    // ICONDIR: reserved, type 1 (icon), one image.
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, 1);
    // ICONDIRENTRY.
    out.push_back(uint8_t(image.width));
    out.push_back(uint8_t(image.height));
    out.push_back(16);  // colour count
    out.push_back(0);   // reserved
    Put16(out, 1);      // planes
    Put16(out, 4);      // bits per pixel
    Put32(out, imageBytes);
    Put32(out, 6 + 16);  // the image follows the directory

    // The image: its header counts the colour plane and the mask as one bitmap of
    // twice the height; the image size is that of the colour plane.
    PutInfoHeader(out, image.width, image.height * 2, 4, colourSize, 16);
    PutColourTable(out, colours, 16);
    for (int y = image.height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(colourRow, 0);
        for (int x = 0; x < image.width; ++x) {
            row[x / 2] |= uint8_t((image.At(x, y) & 0x0F) << (x % 2 ? 0 : 4));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    for (int y = image.height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(maskRow, 0);
        for (int x = 0; x < image.width; ++x) {
            if (transparent[size_t(y) * image.width + x]) row[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace gen
