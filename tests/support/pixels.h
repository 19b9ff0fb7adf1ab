// SPDX-License-Identifier: MIT
// Pictures in the tests and their comparison: pixel for pixel, naming the
// first bad pixel with its actual and expected colours.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace test_support {

// A picture, row by row, one 0x00RRGGBB (or 0xAARRGGBB) value per pixel.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A width x height picture all of one colour.
Image Filled(int width, int height, uint32_t colour);

// "0xRRGGBB"; "0xAARRGGBB" when the value has bits above the colour.
std::string Hex(uint32_t value);

// True for the 20 static colours of a palette display (the 16 VGA colours
// and the four extra system colours), which GDI shows without dithering.
bool IsStaticColour(uint32_t rgb);

// Whether a pixel that differs from what was expected is accepted all the
// same (asked only about differing pixels).
using PixelAccepts = std::function<bool(int x, int y, uint32_t actual, uint32_t expected)>;

// The pixels a comparison rejects: how many, and the first row by row.
struct PixelDifference {
    long count = 0;
    int x = -1;
    int y = -1;
    uint32_t actual = 0;
    uint32_t expected = 0;
};

// Compares two pictures `width` pixels wide, pixel for pixel; the shorter
// length counts. `accepts`, when given, may let differing pixels pass.
PixelDifference FirstDifference(const std::vector<uint32_t>& actual,
                                const std::vector<uint32_t>& expected, int width,
                                const PixelAccepts& accepts = nullptr);

// "first bad pixel (x, y)<where>: actual 0x.., expected 0x..", with the
// number of bad pixels when there are more; "" when there are none. `where`
// names the shape the pixel belongs to (" in the centre disc").
std::string Describe(const PixelDifference& difference, const std::string& where = "");

// "" when the pictures are of one size and equal but where `accepts` lets a
// pixel pass; else what differs: the sizes, or the first bad pixel.
std::string FirstMismatch(const std::vector<uint32_t>& actual,
                          const std::vector<uint32_t>& expected, int width,
                          const PixelAccepts& accepts = nullptr);
std::string FirstMismatch(const Image& actual, const Image& expected,
                          const PixelAccepts& accepts = nullptr);

// "" when every pixel of `image` inside the area (right and bottom
// excluded) is `colour`; else the first other pixel, or that the area does
// not lie inside the image.
std::string AreaMismatch(const Image& image, int left, int top, int right, int bottom,
                         uint32_t colour);

// What a model of a picture says of one pixel.
struct ExpectedPixel {
    uint32_t rgb;      // 0x00RRGGBB as the screen shows it
    const char* what;  // the shape that decides the pixel
    bool excluded;     // not compared (e.g. on or near an ellipse outline)
};
using PictureModel = std::function<ExpectedPixel(int x, int y)>;

// A picture compared with a model wherever the model does not exclude the
// pixel.
struct ModelMatch {
    PixelDifference difference;
    const char* what = "";  // the shape of the first bad pixel
    long compared = 0;      // pixels the model did not exclude
    Image diff;             // the picture dimmed, its bad pixels red
};
ModelMatch MatchModel(const Image& actual, const PictureModel& model);

// Writes `actual` and `diff` as <stem>-actual.png and <stem>-diff.png; says
// where they went, or why they could not be written, for a failure message.
std::string WriteMismatchImages(const std::string& stem, const Image& actual, const Image& diff);

}  // namespace test_support
