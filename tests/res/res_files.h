// SPDX-License-Identifier: MIT
// Reading the committed resource files in tests: bytes, little-endian fields, pixels.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace restest {

using Bytes = std::vector<uint8_t>;

// The whole file, or an empty vector if it cannot be read.
inline Bytes ReadFile(const std::string& path) {
    Bytes bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        uint8_t buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
        std::fclose(file);
    }
    return bytes;
}

// A committed file of res/.
inline std::string ResPath(const std::string& name) {
    return std::string(QUORVEL_RES_DIR) + "/" + name;
}

inline uint32_t U16(const Bytes& b, size_t at) {
    return uint32_t(b.at(at) | b.at(at + 1) << 8);
}
inline uint32_t U32(const Bytes& b, size_t at) {
    return U16(b, at) | U16(b, at + 2) << 16;
}
inline int32_t S32(const Bytes& b, size_t at) {
    return int32_t(U32(b, at));
}

// An 8-bit bottom-up BMP file, addressed top-down.
struct Bmp8 {
    Bytes bytes;
    int width = 0, height = 0, stride = 0;
    size_t pixelOffset = 0;

    explicit Bmp8(const std::string& path) : bytes(ReadFile(path)) {
        if (bytes.size() < 54) return;
        width = S32(bytes, 18);
        height = S32(bytes, 22);
        stride = (width + 3) / 4 * 4;
        pixelOffset = U32(bytes, 10);
    }
    // Colour-table index of pixel (x, y), y counted from the top.
    uint8_t At(int x, int y) const {
        return bytes.at(pixelOffset + size_t(height - 1 - y) * stride + size_t(x));
    }
};

// A temporary folder, removed with its files when the object goes.
using TempDir = test_support::TempFolder;

}  // namespace restest
