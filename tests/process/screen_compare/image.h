// SPDX-License-Identifier: MIT
// Images of the screen comparison: 8-bit RGB pixels, XWD and PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pixels.h"

// An RGB image, row by row, one 0x00RRGGBB value per pixel.
using Image = test_support::Image;

// Decodes an X window dump as `xwd` writes it: ZPixmap images of 8, 16, 24
// or 32 bits per pixel, TrueColor/DirectColor through the channel masks,
// PseudoColor/StaticColor/GrayScale through the dump's colormap. On failure
// returns false and sets `error` to one line.
bool DecodeXwd(const std::vector<uint8_t>& data, Image* image, std::string* error);
bool ReadXwdFile(const std::string& path, Image* image, std::string* error);

// Decodes raw 32-bit pixels in the byte order B, G, R, A (little-endian
// 0xAARRGGBB words, as KWin's screenshot interface and wl_shm's ARGB8888
// write them), `stride` bytes per row; alpha is dropped. False with one
// line in `error` when `data` is too short.
bool DecodeBgra(const std::vector<uint8_t>& data, int width, int height, int stride, Image* image,
                std::string* error);
// Reads "bgra:WIDTHxHEIGHT:STRIDE:FILE", a raw dump of that size.
bool ReadBgraFile(const std::string& argument, Image* image, std::string* error);

// Reads any PNG as 8-bit RGB (palette, grey and 16-bit expanded, alpha dropped).
bool ReadPng(const std::string& path, Image* image, std::string* error);

// Writes an 8-bit RGB PNG; no partial file is left on failure.
bool WritePng(const std::string& path, const Image& image, std::string* error);

// The rectangle (x, y, width, height) of `source`; false when it does not fit.
bool Crop(const Image& source, int x, int y, int width, int height, Image* result);
