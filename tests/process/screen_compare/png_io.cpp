// SPDX-License-Identifier: MIT
// PNG files of the screen comparison, as 8-bit RGB images.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "image.h"
#include "png_file.h"

// Reads the PNG and keeps its colours: every format comes out as 8-bit RGB.
bool ReadPng(const std::string& path, Image* image, std::string* error) {
    quorvel::PngImage png;
    std::string reason;
    if (!quorvel::ReadPng(path, &png, &reason)) {
        *error = "cannot read " + path + ": " + reason;
        return false;
    }
    for (uint32_t& pixel : png.pixels) pixel &= 0xFFFFFF;
    image->width = png.width;
    image->height = png.height;
    image->pixels = std::move(png.pixels);
    return true;
}

// Writes to a temporary name first and renames it, so a failure leaves no
// partial file behind.
bool WritePng(const std::string& path, const Image& image, std::string* error) {
    const std::string temporary = path + ".part";
    std::string reason;
    bool written = quorvel::WritePngFile(temporary, image.pixels.data(), image.width, image.height,
                                         quorvel::PngChannels::Rgb, &reason);
    if (written && std::rename(temporary.c_str(), path.c_str()) != 0) {
        reason = std::strerror(errno);
        std::remove(temporary.c_str());
        written = false;
    }
    if (!written) *error = "cannot write " + path + ": " + reason;
    return written;
}
