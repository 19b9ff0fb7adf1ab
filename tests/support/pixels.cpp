// SPDX-License-Identifier: MIT
// Pictures in the tests and their comparison; see pixels.h.
#include "pixels.h"

#include <algorithm>
#include <cstdio>

#include "png_file.h"

namespace test_support {

// Compares pictures held as rows of 32-bit pixels and words the outcome as text that is empty on a
// match. The image overload of FirstMismatch checks the dimensions and hands the pixels to the
// vector overload, which checks the lengths, lets FirstDifference gather the rejected pixels and
// has Describe word them. AreaMismatch takes the same path with an expected picture built from the
// actual one. MatchModel works apart from these: it asks a function about each pixel and paints a
// second picture, which WriteMismatchImages can store beside the actual one.
Image Filled(int width, int height, uint32_t colour) {
    Image image;
    image.width = width;
    image.height = height;
    // Casting before the multiplication takes the product in size_t; as int it would overflow at
    // 46341 x 46341.
    image.pixels.assign(static_cast<size_t>(width) * height, colour);
    return image;
}

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, value > 0xFFFFFF ? "0x%08X" : "0x%06X", value);
    return text;
}

bool IsStaticColour(uint32_t rgb) {
    static const uint32_t kStatic[] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
                                       0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0,
                                       0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
                                       0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    // The mask drops the top byte, so 0xFF800000 is found as 0x800000.
    return std::find(std::begin(kStatic), std::end(kStatic), rgb & 0xFFFFFF) != std::end(kStatic);
}

PixelDifference FirstDifference(const std::vector<uint32_t>& actual,
                                const std::vector<uint32_t>& expected, int width,
                                const PixelAccepts& accepts) {
    PixelDifference difference;
    // Stopping at the shorter length keeps both indexes in range. Surplus pixels are not counted,
    // so FirstMismatch compares the sizes before it calls this.
    const size_t count = std::min(actual.size(), expected.size());
    for (size_t i = 0; i < count; ++i) {
        if (actual[i] == expected[i]) continue;
        // With width 7, index 17 is x 3, y 2. The width must not be 0 once a pixel differs.
        const int x = static_cast<int>(i % width);
        const int y = static_cast<int>(i / width);
        if (accepts && accepts(x, y, actual[i], expected[i])) continue;
        // The count starts at 0 here because the increment below counts this pixel too; later ones
        // only raise the count.
        if (difference.count == 0) difference = {0, x, y, actual[i], expected[i]};
        ++difference.count;
    }
    return difference;
}

std::string Describe(const PixelDifference& d, const std::string& where) {
    if (d.count == 0) return "";
    std::string text = "first bad pixel (" + std::to_string(d.x) + ", " + std::to_string(d.y) +
                       ")" + where + ": actual " + Hex(d.actual) + ", expected " + Hex(d.expected);
    if (d.count > 1) text += " (" + std::to_string(d.count) + " pixels differ)";
    return text;
}

std::string FirstMismatch(const std::vector<uint32_t>& actual,
                          const std::vector<uint32_t>& expected, int width,
                          const PixelAccepts& accepts) {
    if (actual.size() != expected.size()) {
        return "the picture has " + std::to_string(actual.size()) + " pixels, expected " +
               std::to_string(expected.size());
    }
    return Describe(FirstDifference(actual, expected, width, accepts));
}

std::string FirstMismatch(const Image& actual, const Image& expected, const PixelAccepts& accepts) {
    if (actual.width != expected.width || actual.height != expected.height) {
        return "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) +
               ", expected " + std::to_string(expected.width) + "x" +
               std::to_string(expected.height);
    }
    return FirstMismatch(actual.pixels, expected.pixels, actual.width, accepts);
}

std::string AreaMismatch(const Image& image, int left, int top, int right, int bottom,
                         uint32_t colour) {
    // Without this check an empty area in a 0x0 image would pass as a match.
    if (image.pixels.empty()) return "no image";
    // At does not check its coordinates, so this must come before the loops. Right and bottom are
    // exclusive and may equal the width and height.
    if (left < 0 || top < 0 || right > image.width || bottom > image.height) {
        return "the area (" + std::to_string(left) + ", " + std::to_string(top) + ", " +
               std::to_string(right) + ", " + std::to_string(bottom) + ") lies outside the " +
               std::to_string(image.width) + "x" + std::to_string(image.height) + " image";
    }
    // Outside the area the copy equals the image, so only pixels inside can differ, and the
    // reported position is in whole-image coordinates.
    Image expected = image;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) expected.At(x, y) = colour;
    }
    return FirstMismatch(image, expected);
}

ModelMatch MatchModel(const Image& actual, const PictureModel& model) {
    ModelMatch match;
    match.diff = actual;
    // A quarter of the brightness keeps the picture readable under the red.
    for (uint32_t& pixel : match.diff.pixels) pixel = (pixel >> 2) & 0x3F3F3F;
    PixelDifference& d = match.difference;
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            const ExpectedPixel expected = model(x, y);
            if (expected.excluded) continue;
            ++match.compared;
            const uint32_t pixel = actual.At(x, y);
            // All 32 bits count, so an actual 0xFF102030 differs from an expected 0x102030.
            if (pixel == expected.rgb) continue;
            match.diff.At(x, y) = 0xFF0000;
            // The test sees the count before the increment, so only the first bad pixel in row
            // order fills the fields.
            if (d.count++ == 0) {
                d.x = x;
                d.y = y;
                d.actual = pixel;
                d.expected = expected.rgb;
                match.what = expected.what;
            }
        }
    }
    return match;
}

std::string WriteMismatchImages(const std::string& stem, const Image& actual, const Image& diff) {
    std::string error;
    // The pairs hold pointers, so neither picture is copied. The first failed write returns at
    // once, and the diff is not tried when the actual picture fails.
    for (const auto& [suffix, image] :
         {std::pair<const char*, const Image*>{"-actual.png", &actual}, {"-diff.png", &diff}}) {
        if (!quorvel::WritePngFile(stem + suffix, image->pixels.data(), image->width, image->height,
                                   quorvel::PngChannels::Rgb, &error))
            return "cannot write " + stem + suffix + ": " + error;
    }
    return "actual and diff written to " + stem + "-*.png";
}

}  // namespace test_support
