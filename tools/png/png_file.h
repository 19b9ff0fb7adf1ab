// SPDX-License-Identifier: MIT
// PNG files for the host tools and the tests: 8-bit RGB or RGBA pictures
// written from 0xAARRGGBB pixels, and any PNG read into 0xAARRGGBB pixels.
// Every failure comes back as false with a one-line reason (no path, no
// newline), which the caller puts into its own message.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace quorvel {

// What the file keeps of each 0xAARRGGBB pixel: Rgb drops the top byte.
enum class PngChannels { Rgb, Rgba };

// Row `y` (0 at the top) of a picture being written: `width` pixels that
// stay valid until the next call. Called once per row, top to bottom.
using PngRowSource = std::function<const uint32_t*(int y)>;

// Writes a width x height picture at the current position of `file` and
// flushes it; the file stays open, and the caller decides what becomes of it
// on failure.
bool WritePng(FILE* file, int width, int height, PngChannels channels, const PngRowSource& rows,
              std::string* error);
// The same for `pixels` stored row after row, `width` pixels apart.
bool WritePng(FILE* file, const uint32_t* pixels, int width, int height, PngChannels channels,
              std::string* error);

// Creates or replaces the file at `path` with the picture. On failure the
// file is removed, so no partial PNG is left behind.
bool WritePngFile(const std::string& path, int width, int height, PngChannels channels,
                  const PngRowSource& rows, std::string* error);
// The same for `pixels` stored row after row, `width` pixels apart.
bool WritePngFile(const std::string& path, const uint32_t* pixels, int width, int height,
                  PngChannels channels, std::string* error);

// A decoded picture: rows top-down, 0xAARRGGBB, alpha 0xFF where the file
// has none.
struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// Reads any PNG: palette, grey and low-depth images are expanded, 16-bit
// channels scaled to 8 bits, interlacing undone, a tRNS chunk made alpha.
// Colour values are taken as stored (gamma and colour chunks are ignored).
bool ReadPng(const std::string& path, PngImage* image, std::string* error);

}  // namespace quorvel
