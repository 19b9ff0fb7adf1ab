// SPDX-License-Identifier: MIT
// The help: text from the help font equals the font bitmap's cells at every
// depth; the panel is drawn over the window when asked and gone after; it
// names the screen, the monitor's size, scale and native mode; it fits any
// window.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pixel_assertions.h"
#include "rendered_window.h"
#include "screens.h"
#include "testing.h"
#include "text.h"

namespace pattern_test {
namespace {

const uint32_t kWhite = 0xFFFFFF;
const uint32_t kBlack = 0x000000;
const uint32_t kGrey = 0x808080;  // a static colour at every depth

// The committed font file, decoded here from the file itself: one row of 95
// cells, 1 bit per pixel, rows bottom-up.
struct FontModel {
    int width = 0;
    int height = 0;
    int cellWidth = 0;
    std::vector<bool> ink;  // row-major, top-down

    bool Ink(int glyph, int x, int y) const {
        return ink[static_cast<size_t>(y) * width + glyph * cellWidth + x];
    }
};

FontModel LoadFontModel() {
    std::ifstream file(QUORVEL_RES_DIR "/help_font.bmp", std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    FontModel font;
    if (bytes.size() < 62) return font;
    auto u32 = [&](size_t at) {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    const uint32_t offset = u32(10);
    font.width = static_cast<int>(u32(18));
    font.height = static_cast<int>(u32(22));
    font.cellWidth = font.width / pattern::kGlyphCount;
    const size_t rowBytes = static_cast<size_t>((font.width + 31) / 32 * 4);
    font.ink.assign(static_cast<size_t>(font.width) * font.height, false);
    for (int y = 0; y < font.height; ++y) {
        const size_t row = offset + static_cast<size_t>(font.height - 1 - y) * rowBytes;
        for (int x = 0; x < font.width; ++x) {
            font.ink[static_cast<size_t>(y) * font.width + x] =
                (bytes[row + x / 8] >> (7 - x % 8)) & 1;
        }
    }
    return font;
}

const FontModel& Font() {
    static const FontModel font = LoadFontModel();
    return font;
}

// The glyph index a character is drawn with.
int GlyphOf(char c) {
    const int glyph = static_cast<unsigned char>(c) - pattern::kFirstGlyph;
    return glyph >= 0 && glyph < pattern::kGlyphCount ? glyph : '?' - pattern::kFirstGlyph;
}

// The text of the cell row at (left, top) up to `columns` cells, read back
// glyph by glyph: '\1' for a cell that is no glyph; trailing spaces dropped.
std::string ReadRow(const Image& image, int left, int top, int columns) {
    const FontModel& font = Font();
    std::string text;
    for (int column = 0; column < columns; ++column) {
        char found = '\1';
        for (int glyph = 0; glyph < pattern::kGlyphCount && found == '\1'; ++glyph) {
            bool same = true;
            for (int y = 0; y < font.height && same; ++y) {
                for (int x = 0; x < font.cellWidth && same; ++x) {
                    const uint32_t pixel = image.At(left + column * font.cellWidth + x, top + y);
                    same = pixel == (font.Ink(glyph, x, y) ? kWhite : kBlack);
                }
            }
            if (same) found = static_cast<char>(pattern::kFirstGlyph + glyph);
        }
        text += found;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Where the help panel lies in a picture drawn over a grey field.
struct Panel {
    RECT box;
    std::vector<std::string> lines;
};

// Finds the box of non-grey pixels and reads its lines: the frame is 2
// pixels, the text starts 12 pixels in. An empty box when there is none.
Panel ReadPanel(const Image& image) {
    Panel panel = {{image.width, image.height, 0, 0}, {}};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.At(x, y) == kGrey) continue;
            panel.box.left = std::min<LONG>(panel.box.left, x);
            panel.box.top = std::min<LONG>(panel.box.top, y);
            panel.box.right = std::max<LONG>(panel.box.right, x + 1);
            panel.box.bottom = std::max<LONG>(panel.box.bottom, y + 1);
        }
    }
    if (panel.box.right <= panel.box.left) {
        panel.box = RECT{0, 0, 0, 0};
        return panel;
    }
    const FontModel& font = Font();
    const int columns = (panel.box.right - panel.box.left - 24) / font.cellWidth;
    for (int top = panel.box.top + 12; top + font.height <= panel.box.bottom - 12;
         top += font.height) {
        panel.lines.push_back(ReadRow(image, panel.box.left + 12, top, columns));
    }
    return panel;
}

// ::testing::AssertionSuccess when the box has a white 2-pixel frame and
// black or white pixels alone inside it.
::testing::AssertionResult FramedBox(const Image& image, const RECT& box) {
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            const bool frame =
                x < box.left + 2 || x >= box.right - 2 || y < box.top + 2 || y >= box.bottom - 2;
            const uint32_t pixel = image.At(x, y);
            if ((frame && pixel != kWhite) || (!frame && pixel != kWhite && pixel != kBlack)) {
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << Hex(pixel)
                       << (frame ? " on the frame" : " inside the box");
            }
        }
    }
    return ::testing::AssertionSuccess();
}

Image ReadBitmap(HDC dc, HBITMAP bitmap, int width, int height);

// The help as DrawHelp draws it for `window` over a grey field of the
// window's size, read back as GetDIBits gives it.
Image HelpOverGrey(PatternWindow& window) {
    HDC screen = GetDC(window.hwnd);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, window.width, window.height);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    const RECT all = {0, 0, window.width, window.height};
    FillRect(dc, &all, grey);
    DeleteObject(grey);
    window.DrawHelp(dc);
    Image image = ReadBitmap(dc, bitmap, window.width, window.height);
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(window.hwnd, screen);
    return image;
}

// Starts the headless display with `monitors` at `depth` and makes a pattern
// window over the monitor `index`, not shown.
class HelpWindow {
public:
    HelpWindow(const std::vector<quorvel::headless::Monitor>& monitors, size_t index, int depth) {
        quorvel::headless::Start(monitors, depth);
        const quorvel::headless::Monitor& m = monitors[index];
        window.Create(GetModuleHandleA(nullptr), RECT{m.x, m.y, m.x + m.width, m.y + m.height});
    }
    ~HelpWindow() { window.Close(); }

    Image HelpOverGrey() { return pattern_test::HelpOverGrey(window); }

    PatternWindow window;
};

Image ReadBitmap(HDC dc, HBITMAP bitmap, int width, int height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * height);
    GetDIBits(dc, bitmap, 0, height, image.pixels.data(), &info, DIB_RGB_COLORS);
    for (uint32_t& pixel : image.pixels) pixel &= 0xFFFFFF;
    return image;
}

std::string Heading() {
    return "Screen 1 of " + std::to_string(kTestScreenCount) + ": " + kTestScreens[0].name;
}

// A string of every character of the font, then two it does not hold.
std::string EveryCharacter() {
    std::string text;
    for (int c = pattern::kFirstGlyph; c < pattern::kFirstGlyph + pattern::kGlyphCount; ++c) {
        text += static_cast<char>(c);
    }
    return text + "\x01\xE9";
}

class GlyphsAtDepth : public ::testing::TestWithParam<int> {};

// The cells drawn are the font bitmap's, cell for cell, white on black, with
// '?' for characters outside it, and nothing is drawn beside them.
TEST_P(GlyphsAtDepth, DrawnTextEqualsTheFontCells) {
    const int depth = GetParam();
    const FontModel& font = Font();
    ASSERT_EQ(font.width, 95 * 12);
    ASSERT_EQ(font.height, 22);
    const std::string text = EveryCharacter();
    const int width = static_cast<int>(text.size()) * font.cellWidth + 7;
    const int height = font.height + 9;
    quorvel::headless::Start({{0, 0, 64, 64}}, depth);
    const int liveBefore = quorvel::testing::LiveGdiObjects();
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    const RECT all = {0, 0, width, height};
    FillRect(dc, &all, grey);
    DeleteObject(grey);

    const pattern::HelpFont loaded = pattern::LoadHelpFont(dc, GetModuleHandleA(nullptr));
    ASSERT_TRUE(loaded.loaded);
    EXPECT_EQ(loaded.cellWidth, font.cellWidth);
    EXPECT_EQ(loaded.cellHeight, font.height);
    const int32_t end = pattern::DrawGlyphs(dc, loaded, 3, 5, text.data(), text.size());
    EXPECT_EQ(end, 3 + static_cast<int32_t>(text.size()) * font.cellWidth);
    pattern::ReleaseHelpFont(loaded);
    const Image actual = ReadBitmap(dc, bitmap, width, height);
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);

    // GetDIBits reads the colour bits a 16-bit bitmap drops as 0.
    const uint32_t white = depth == 16 ? 0xF8FCF8 : kWhite;
    Image expected = test_support::Filled(width, height, kGrey);
    for (size_t i = 0; i < text.size(); ++i) {
        const int glyph = GlyphOf(text[i]);
        for (int y = 0; y < font.height; ++y) {
            for (int x = 0; x < font.cellWidth; ++x) {
                expected.At(3 + static_cast<int>(i) * font.cellWidth + x, 5 + y) =
                    font.Ink(glyph, x, y) ? white : kBlack;
            }
        }
    }
    EXPECT_TRUE(SameImage(actual, expected)) << "depth " << depth;
    EXPECT_EQ(quorvel::testing::LiveGdiObjects(), liveBefore);
}

INSTANTIATE_TEST_SUITE_P(Depths, GlyphsAtDepth, ::testing::Values(32, 16, 8));

// Every glyph but the space has ink, and no two glyphs are the same: the
// panel can be read back character by character.
TEST(HelpFont, GlyphsAreDistinct) {
    const FontModel& font = Font();
    ASSERT_EQ(font.cellWidth, 12);
    std::vector<std::vector<bool>> seen;
    for (int glyph = 0; glyph < pattern::kGlyphCount; ++glyph) {
        std::vector<bool> cell;
        bool ink = false;
        for (int y = 0; y < font.height; ++y) {
            for (int x = 0; x < font.cellWidth; ++x) {
                cell.push_back(font.Ink(glyph, x, y));
                ink = ink || font.Ink(glyph, x, y);
            }
        }
        EXPECT_EQ(ink, glyph != 0) << "glyph '" << char(pattern::kFirstGlyph + glyph) << "'";
        for (size_t other = 0; other < seen.size(); ++other) {
            EXPECT_NE(seen[other], cell)
                << "glyphs '" << char(pattern::kFirstGlyph + other) << "' and '"
                << char(pattern::kFirstGlyph + glyph) << "' are the same";
        }
        seen.push_back(cell);
    }
}

// What the panel says of the monitor: its size, its scale where not 1, its
// native mode where the display names one.
TEST(Help, NamesTheScreenTheMonitorAndItsNativeMode) {
    using quorvel::headless::Monitor;
    struct Case {
        std::vector<Monitor> monitors;
        size_t index;
        const char* size;
        const char* native;  // null: no native line
    };
    const Case cases[] = {
        {{{0, 0, 1024, 768}}, 0, "Monitor: 1024x768 pixels", nullptr},
        {{{0, 0, 1024, 768, 1.0, 1024, 768}}, 0, "Monitor: 1024x768 pixels", "native mode"},
        {{{0, 0, 1024, 768, 1.5, 2560, 1440}},
         0,
         "Monitor: 1024x768 pixels, scale 150%",
         "native 2560x1440: set this mode for a sharp pattern"},
        {{{0, 0, 1920, 1080, 1.0, 1920, 1080}, {1920, 0, 768, 1024, 1.25, 1200, 1600}},
         1,
         "Monitor: 768x1024 pixels, scale 125%",
         "native 1200x1600: set this mode for a sharp pattern"},
        {{{0, 0, 1920, 1080, 2.0, 0, 0}, {-800, 0, 800, 600, 1.0, 800, 600}},
         1,
         "Monitor: 800x600 pixels",
         "native mode"},
    };
    for (const Case& c : cases) {
        HelpWindow help(c.monitors, c.index, 32);
        const Panel panel = ReadPanel(help.HelpOverGrey());
        ASSERT_FALSE(panel.lines.empty()) << c.size;
        EXPECT_EQ(panel.lines[0], Heading());
        std::vector<std::string> expectedTail = {c.size};
        if (c.native) expectedTail.push_back(c.native);
        expectedTail.insert(expectedTail.end(),
                            {"", "Space, Right, Down, PageDown: next screen",
                             "Left, Up, PageUp, BackSpace: previous screen", "Home: the pattern",
                             "End: the last screen", "1-9: that screen",
                             "F1 or H: show or hide this help", "Esc or a click: end"});
        ASSERT_GE(panel.lines.size(), expectedTail.size() + 2) << c.size;
        const std::vector<std::string> tail(panel.lines.end() - expectedTail.size(),
                                            panel.lines.end());
        EXPECT_EQ(tail, expectedTail) << c.size;
        // What lies between: the wrapped "Look for: ..." lines.
        std::string lookFor;
        for (size_t i = 1; i < panel.lines.size() - expectedTail.size(); ++i) {
            lookFor += (i > 1 ? " " : "") + panel.lines[i];
        }
        EXPECT_EQ(lookFor, std::string("Look for: ") + kTestScreens[0].lookFor) << c.size;
    }
}

// The panel sits in the middle of the window with a white frame, its lines
// wrapped to the window's width; a window too small for one character shows
// no help, and none is ever drawn outside the window.
TEST(Help, FitsEveryWindowSize) {
    struct Case {
        int width, height;
        size_t columns;  // what a line may hold: (width - 24) / 12, at most 64
        bool shown;
    };
    const Case cases[] = {
        {1024, 768, 64, true}, {768, 1024, 62, true}, {300, 500, 23, true}, {200, 60, 14, true},
        {16384, 60, 64, true}, {60, 16384, 3, true},  {36, 46, 1, true},    {35, 100, 0, false},
        {100, 45, 0, false},   {10, 10, 0, false},    {1, 1, 0, false},
    };
    for (const Case& c : cases) {
        HelpWindow help({{0, 0, c.width, c.height}}, 0, 32);
        const Image image = help.HelpOverGrey();
        const Panel panel = ReadPanel(image);
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
        if (!c.shown) {
            EXPECT_TRUE(panel.lines.empty()) << name;
            EXPECT_EQ(panel.box.right, 0) << name << ": something drawn";
            continue;
        }
        ASSERT_FALSE(panel.lines.empty()) << name;
        EXPECT_TRUE(FramedBox(image, panel.box)) << name;
        const int boxWidth = panel.box.right - panel.box.left;
        const int boxHeight = panel.box.bottom - panel.box.top;
        EXPECT_EQ(panel.box.left, (c.width - boxWidth) / 2) << name;
        EXPECT_EQ(panel.box.top, (c.height - boxHeight) / 2) << name;
        EXPECT_LE(boxHeight, c.height) << name;
        size_t widest = 0;
        for (const std::string& line : panel.lines) {
            EXPECT_EQ(line.find('\1'), std::string::npos) << name << ": unreadable line " << line;
            widest = std::max(widest, line.size());
        }
        EXPECT_GE(widest, 1u) << name;
        EXPECT_LE(widest, c.columns) << name;
        EXPECT_EQ(boxWidth, static_cast<int>(widest) * 12 + 24) << name;
        EXPECT_EQ(Heading().rfind(panel.lines[0], 0), 0u) << name << ": " << panel.lines[0];
    }
    // The widest windows hold the whole help, each line within 64 characters.
    HelpWindow wide({{0, 0, 16384, 1024}}, 0, 32);
    const Panel all = ReadPanel(wide.HelpOverGrey());
    ASSERT_FALSE(all.lines.empty());
    EXPECT_EQ(all.lines.back(), "Esc or a click: end");
}

// On the window the help goes over the pattern, leaving the rest of the
// screen as it was, and once it is hidden the screen is the pattern again,
// pixel for pixel, at every depth.
TEST(Help, ShownOverTheWindowAndGoneAfter) {
    for (const int depth : {32, 16, 8}) {
        for (const auto& size : {std::make_pair(1024, 768), std::make_pair(768, 1024)}) {
            RenderedWindow rendered(size.first, size.second, depth);
            const Image pattern = rendered.Screen();
            const Image canvas = rendered.Canvas();
            rendered.window.helpShown = true;
            rendered.Repaint();
            const Image withHelp = rendered.Screen();
            rendered.window.helpShown = false;
            rendered.Repaint();
            const Image after = rendered.Screen();
            const std::string name = std::to_string(size.first) + "x" +
                                     std::to_string(size.second) + " at " + std::to_string(depth);

            // The pattern with the help, as drawn over grey, put on top.
            const Image help = HelpOverGrey(rendered.window);
            Image expected = pattern;
            long helpPixels = 0;
            for (size_t i = 0; i < expected.pixels.size(); ++i) {
                if (help.pixels[i] == kGrey) continue;
                expected.pixels[i] = OnScreen(help.pixels[i], depth);
                ++helpPixels;
            }
            EXPECT_GT(helpPixels, size.first * size.second / 4) << name;
            EXPECT_TRUE(SameImage(withHelp, expected)) << name;
            EXPECT_TRUE(SameImage(rendered.Canvas(), canvas)) << name << ": the canvas changed";
            EXPECT_TRUE(SameImage(after, pattern)) << name << ": the help stayed";
        }
    }
}

}  // namespace
}  // namespace pattern_test
