// SPDX-License-Identifier: MIT
// ico_to_png: turns the program's Windows icon into the PNG files that Linux
// desktops take from the hicolor icon theme.
//
//   ico_to_png INPUT.ico OUTPUT.png [SIZE]
//
// Reads an uncompressed icon image (1, 4, 8, 24 or 32 bits per pixel) and
// writes it as an RGBA PNG SIZE pixels wide (default: the icon's own width).
// SIZE must be a whole multiple of the icon's width: every icon pixel becomes
// a square block of output pixels, so the picture stays sharp. Transparency comes
// from the icon's AND mask; a 32-bit image with an alpha channel uses that.
// When the file holds several images, the largest (then the deepest) is used.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "png_file.h"

namespace {

const int kMaximumOutputSide = 4096;

struct Rgba {
    uint8_t r, g, b, a;
};

// A decoded picture, rows top-down.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;
};

// Little-endian 16-bit value at byte `at`; callers check the bounds.
uint16_t ReadU16(const std::vector<uint8_t>& data, size_t at) {
    return static_cast<uint16_t>(data[at] | (data[at + 1] << 8));
}

// Little-endian 32-bit value at byte `at`; callers check the bounds.
uint32_t ReadU32(const std::vector<uint8_t>& data, size_t at) {
    return static_cast<uint32_t>(data[at]) | (static_cast<uint32_t>(data[at + 1]) << 8) |
           (static_cast<uint32_t>(data[at + 2]) << 16) |
           (static_cast<uint32_t>(data[at + 3]) << 24);
}

// True when [offset, offset + size) lies inside a buffer of total bytes.
bool Fits(uint64_t offset, uint64_t size, uint64_t total) {
    return offset <= total && size <= total - offset;
}

// Reads a whole file; on failure returns false and sets problem.
bool ReadFile(const char* path, std::vector<uint8_t>* data, std::string* problem) {
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        *problem = std::strerror(errno);
        return false;
    }
    uint8_t buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        data->insert(data->end(), buffer, buffer + got);
        if (data->size() > (64u << 20)) {
            std::fclose(file);
            *problem = "too large for an icon";
            return false;
        }
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) *problem = "read error";
    return !failed;
}

// Picks the icon directory entry to convert: the largest image, then the
// deepest. Returns its index, or -1 with problem set.
int PickEntry(const std::vector<uint8_t>& data, std::string* problem) {
    if (data.size() < 6) {
        *problem = "too short for an icon directory";
        return -1;
    }
    if (ReadU16(data, 0) != 0 || ReadU16(data, 2) != 1) {
        *problem = "not a Windows icon (bad ICONDIR header)";
        return -1;
    }
    const int count = ReadU16(data, 4);
    if (count == 0) {
        *problem = "the icon holds no images";
        return -1;
    }
    if (!Fits(6, 16ull * count, data.size())) {
        *problem = "icon directory is truncated";
        return -1;
    }
    int best = -1;
    long bestArea = -1;
    int bestBits = -1;
    for (int i = 0; i < count; ++i) {
        const size_t at = 6 + 16 * static_cast<size_t>(i);
        const int w = data[at] ? data[at] : 256;
        const int h = data[at + 1] ? data[at + 1] : 256;
        const int bits = ReadU16(data, at + 6);
        const long area = static_cast<long>(w) * h;
        if (area > bestArea || (area == bestArea && bits > bestBits)) {
            best = i;
            bestArea = area;
            bestBits = bits;
        }
    }
    return best;
}

// Decodes directory entry `entry` into picture; false with problem set when
// the image is malformed or of a kind this tool does not read.
bool DecodeEntry(const std::vector<uint8_t>& data, int entry, Picture* picture,
                 std::string* problem) {
    const size_t at = 6 + 16 * static_cast<size_t>(entry);
    const int entryWidth = data[at] ? data[at] : 256;
    const int entryHeight = data[at + 1] ? data[at + 1] : 256;
    const uint32_t bytes = ReadU32(data, at + 8);
    const uint32_t offset = ReadU32(data, at + 12);
    if (!Fits(offset, bytes, data.size())) {
        *problem = "icon image lies outside the file";
        return false;
    }
    const std::vector<uint8_t> image(data.begin() + offset, data.begin() + offset + bytes);
    if (image.size() >= 8 && std::memcmp(image.data(), "\x89PNG\r\n\x1a\n", 8) == 0) {
        *problem = "PNG-compressed icon images are not supported";
        return false;
    }
    if (image.size() < 40 || ReadU32(image, 0) < 40) {
        *problem = "icon image has no BITMAPINFOHEADER";
        return false;
    }
    const uint32_t headerSize = ReadU32(image, 0);
    const int32_t width = static_cast<int32_t>(ReadU32(image, 4));
    const int32_t doubleHeight = static_cast<int32_t>(ReadU32(image, 8));
    const int planes = ReadU16(image, 12);
    const int bits = ReadU16(image, 14);
    const uint32_t compression = ReadU32(image, 16);
    const uint32_t colorsUsed = ReadU32(image, 32);

    if (width != entryWidth || doubleHeight != 2 * entryHeight) {
        *problem = "image header size " + std::to_string(width) + "x" +
                   std::to_string(doubleHeight) + " does not match the directory entry " +
                   std::to_string(entryWidth) + "x" + std::to_string(entryHeight) +
                   " (the header height counts both planes)";
        return false;
    }
    if (planes != 1 || compression != 0) {
        *problem = "only uncompressed single-plane icon images are supported";
        return false;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
        *problem = "unsupported depth of " + std::to_string(bits) + " bits per pixel";
        return false;
    }
    const int height = entryHeight;

    // Colour table: colorsUsed entries, or all 2^bits when zero.
    std::vector<Rgba> table;
    size_t cursor = headerSize;
    if (bits <= 8) {
        const uint32_t maxColors = 1u << bits;
        const uint32_t colors = colorsUsed ? colorsUsed : maxColors;
        if (colors > maxColors || !Fits(cursor, 4ull * colors, image.size())) {
            *problem = "colour table is truncated or too long";
            return false;
        }
        for (uint32_t i = 0; i < colors; ++i) {
            const size_t c = cursor + 4 * i;
            table.push_back({image[c + 2], image[c + 1], image[c], 255});
        }
        cursor += 4 * colors;
    }

    const size_t colorStride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    const size_t maskStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
    const size_t colorStart = cursor;
    const size_t maskStart = colorStart + colorStride * height;
    if (!Fits(colorStart, colorStride * height + maskStride * height, image.size())) {
        *problem = "pixel data or transparency mask is truncated";
        return false;
    }

    picture->width = width;
    picture->height = height;
    picture->pixels.assign(static_cast<size_t>(width) * height, Rgba{0, 0, 0, 0});
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        // Both planes are stored bottom-up.
        const uint8_t* row = &image[colorStart + colorStride * (height - 1 - y)];
        for (int x = 0; x < width; ++x) {
            Rgba pixel{0, 0, 0, 255};
            if (bits <= 8) {
                const int perByte = 8 / bits;
                const int shift = 8 - bits * (x % perByte + 1);
                const uint32_t index = (row[x / perByte] >> shift) & ((1u << bits) - 1);
                if (index >= table.size()) {
                    *problem = "pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                               ") uses colour " + std::to_string(index) +
                               " beyond the colour table";
                    return false;
                }
                pixel = table[index];
            } else {
                const uint8_t* p = row + static_cast<size_t>(x) * (bits / 8);
                pixel = {p[2], p[1], p[0], static_cast<uint8_t>(bits == 32 ? p[3] : 255)};
                if (bits == 32 && p[3] != 0) anyAlpha = true;
            }
            picture->pixels[static_cast<size_t>(y) * width + x] = pixel;
        }
    }
    // A 32-bit image whose alpha is all zero relies on the mask like the others.
    const bool useMask = bits != 32 || !anyAlpha;
    if (!useMask) {
        // Fully clear pixels come out alike, whatever colour they hid.
        for (Rgba& pixel : picture->pixels) {
            if (pixel.a == 0) pixel = Rgba{0, 0, 0, 0};
        }
    }
    for (int y = 0; y < height && useMask; ++y) {
        const uint8_t* mask = &image[maskStart + maskStride * (height - 1 - y)];
        for (int x = 0; x < width; ++x) {
            const bool transparent = (mask[x / 8] >> (7 - x % 8)) & 1;
            Rgba& pixel = picture->pixels[static_cast<size_t>(y) * width + x];
            pixel = transparent ? Rgba{0, 0, 0, 0} : Rgba{pixel.r, pixel.g, pixel.b, 255};
        }
    }
    return true;
}

// Writes picture enlarged by scale as an RGBA PNG, one enlarged row at a
// time; on failure no file is left at path and problem says why.
bool WriteEnlarged(const std::string& path, const Picture& picture, int scale,
                   std::string* problem) {
    const int outWidth = picture.width * scale;
    std::vector<uint32_t> row(static_cast<size_t>(outWidth));
    const auto enlargedRow = [&](int y) {
        const Rgba* source = &picture.pixels[static_cast<size_t>(y / scale) * picture.width];
        for (int x = 0; x < outWidth; ++x) {
            const Rgba& p = source[x / scale];
            row[x] = (uint32_t(p.a) << 24) | (uint32_t(p.r) << 16) | (uint32_t(p.g) << 8) | p.b;
        }
        return static_cast<const uint32_t*>(row.data());
    };
    return quorvel::WritePngFile(path, outWidth, picture.height * scale, quorvel::PngChannels::Rgba,
                                 enlargedRow, problem);
}

// Parses the size argument: a whole number from 1 to kMaximumOutputSide.
bool ParseSize(const char* text, int* size) {
    if (!*text || std::strlen(text) > 4) return false;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
    }
    *size = std::atoi(text);
    return *size >= 1 && *size <= kMaximumOutputSide;
}

}  // namespace

// Converts the icon named on the command line; 0 on success, 1 for a bad or
// unreadable icon or an unwritable output, 2 for a bad command line or size.
int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fputs("usage: ico_to_png INPUT.ico OUTPUT.png [SIZE]\n", stderr);
        return 2;
    }
    const char* input = argv[1];
    const char* output = argv[2];
    int size = 0;
    if (argc == 4 && !ParseSize(argv[3], &size)) {
        std::fprintf(stderr, "ico_to_png: size '%s' must be a whole number from 1 to %d\n", argv[3],
                     kMaximumOutputSide);
        return 2;
    }

    std::vector<uint8_t> data;
    std::string problem;
    Picture picture;
    if (!ReadFile(input, &data, &problem)) {
        std::fprintf(stderr, "ico_to_png: %s: %s\n", input, problem.c_str());
        return 1;
    }
    const int entry = PickEntry(data, &problem);
    if (entry < 0 || !DecodeEntry(data, entry, &picture, &problem)) {
        std::fprintf(stderr, "ico_to_png: %s: %s\n", input, problem.c_str());
        return 1;
    }
    if (size == 0) size = picture.width;
    const int scale = size / picture.width;
    if (size % picture.width != 0 || picture.height * scale > kMaximumOutputSide) {
        std::fprintf(
            stderr,
            "ico_to_png: %s: the %dx%d icon cannot be enlarged to %d pixels wide by whole pixels\n",
            input, picture.width, picture.height, size);
        return 2;
    }

    // Write beside the target and rename, so a failed run leaves no partial PNG.
    const std::string temporary = std::string(output) + ".tmp";
    if (!WriteEnlarged(temporary, picture, scale, &problem)) {
        std::fprintf(stderr, "ico_to_png: %s: %s\n", output, problem.c_str());
        return 1;
    }
    if (std::rename(temporary.c_str(), output) != 0) {
        problem = std::strerror(errno);
        std::remove(temporary.c_str());
        std::fprintf(stderr, "ico_to_png: %s: %s\n", output, problem.c_str());
        return 1;
    }
    return 0;
}
