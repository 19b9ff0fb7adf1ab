// SPDX-License-Identifier: MIT
// screen-compare: compares an area of a screen dump with an expected PNG,
// pixel for pixel.
//
//   screen-compare SCREEN.xwd|SCREEN.png|bgra:WxH:STRIDE:SCREEN EXPECTED.png|EXPECTED.xwd|solid:RRGGBB:WxH [--at X,Y] [--pattern LAYOUT]
//                  [--static-colours-only] [--ellipse L,T,R,B,PEN]... [--skip L,T,R,B]...
//                  [--bits R,G,B] [--out DIR] [--name NAME]
//
// Exit status: 0 when every compared pixel off the ellipse outlines matches,
// 1 when some do not, 2 on bad input.
#include <cstdio>
#include <cstring>
#include <string>

#include "compare.h"

namespace {

// Compares an area of one image with a second image and turns the outcome into printed counts and
// an exit status. main collects the options first, then loads both images, cuts the area out of
// the screen image, lowers both to the wanted precision, builds a mask and hands the three to
// Compare. The list of ellipses is shared by the mask and the report: a position in it is the
// number under which outline differences are counted. Bad input leaves through Fail at the stage
// that finds it.
const char kUsage[] =
    "usage: screen-compare SCREEN.xwd|SCREEN.png|bgra:WxH:STRIDE:SCREEN "
    "EXPECTED.png|EXPECTED.xwd|solid:RRGGBB:WxH [options]\n"
    "Compares the area of SCREEN at X,Y of EXPECTED's size with EXPECTED: a PNG, an\n"
    "earlier dump, or W x H pixels all of the colour RRGGBB. SCREEN is an X dump, a\n"
    "PNG, or raw B,G,R,A bytes of W x H pixels, STRIDE bytes a row.\n"
    "  --at X,Y               top-left corner of the area on the screen (default 0,0)\n"
    "  --pattern LAYOUT       count the pattern's ellipse outlines apart; LAYOUT is the\n"
    "                         line that quorvel-render --layout prints for this size\n"
    "  --static-colours-only  with --pattern: leave out the grey runs and the ramps\n"
    "  --static-in FULL.png   leave out every pixel whose colour in FULL.png (the same\n"
    "                         picture in full colour) is not one of the 20 static colours\n"
    "  --ellipse L,T,R,B,PEN  count this ellipse outline apart (repeatable)\n"
    "  --skip L,T,R,B         leave this area out (repeatable)\n"
    "  --bits R,G,B           compare only the top R, G and B bits (1 to 8) of each channel\n"
    "  --out DIR              on a difference write NAME-actual.png and NAME-diff.png there\n"
    "  --name NAME            name used in messages and files (default: compare)\n";

// Returns the status instead of exiting, so that main can write `return Fail(...)`; 2 keeps bad
// input apart from the 1 that means differing pixels.
int Fail(const std::string& message) {
    std::fprintf(stderr, "screen-compare: %s\n", message.c_str());
    return 2;
}

// Parses `count` comma-separated integers.
bool ParseInts(const char* text, int count, int* values) {
    const char* p = text;
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        values[i] = static_cast<int>(std::strtol(p, &end, 10));
        // strtol leaves `end` at the start when it finds no digits, so an empty field as in "3,,4"
        // is refused here.
        if (end == p) return false;
        // A comma must follow each number but the last, and the last must end the text: for two
        // values "10,20" passes, while "10" and "10,20,5" fail.
        if (i + 1 < count) {
            if (*end != ',') return false;
            p = end + 1;
        } else if (*end != '\0') {
            return false;
        }
    }
    return true;
}

// Parses "solid:RRGGBB:WxH" into a uniform image.
bool ParseSolid(const std::string& text, Image* image) {
    unsigned colour = 0;
    int width = 0;
    int height = 0;
    char end = 0;
    // The final %c catches trailing text: "solid:C0C0C0:4x3" converts three items and passes,
    // "solid:C0C0C0:4x3z" converts four and fails.
    if (std::sscanf(text.c_str(), "solid:%6x:%dx%d%c", &colour, &width, &height, &end) != 3)
        return false;
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return false;
    image->width = width;
    image->height = height;
    // The product is formed in size_t because 65535 x 65535 does not fit a 32-bit int.
    image->pixels.assign(size_t(width) * height, colour);
    return true;
}

// The length test comes first because size() is unsigned: for a text shorter than the suffix the
// subtraction would wrap round. Case counts, so "A.PNG" does not end with ".png".
bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    int at[2] = {0, 0};
    std::string layoutText;
    bool staticOnly = false;
    bool havePattern = false;
    std::string fullColourFile;
    std::vector<EllipseOutline> ellipses;
    std::vector<Area> skips;
    int bits[3] = {8, 8, 8};
    std::string outDir;
    std::string name = "compare";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but comes last matches none of its branches and ends up in
        // the "unknown or incomplete" one.
        const bool hasValue = i + 1 < argc;
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--at" && hasValue) {
            // The index moves on before the check, so argv[i] in the message is the refused value
            // and not the option's name.
            if (!ParseInts(argv[++i], 2, at))
                return Fail("--at wants X,Y, not '" + std::string(argv[i]) + "'");
        } else if (arg == "--pattern" && hasValue) {
            layoutText = argv[++i];
            havePattern = true;
        } else if (arg == "--static-colours-only") {
            staticOnly = true;
        } else if (arg == "--static-in" && hasValue) {
            fullColourFile = argv[++i];
        } else if (arg == "--ellipse" && hasValue) {
            int v[5];
            if (!ParseInts(argv[++i], 5, v))
                return Fail("--ellipse wants L,T,R,B,PEN, not '" + std::string(argv[i]) + "'");
            // The empty name makes the report fall back to "ellipse N".
            ellipses.push_back({v[0], v[1], v[2], v[3], v[4], ""});
        } else if (arg == "--skip" && hasValue) {
            int v[4];
            if (!ParseInts(argv[++i], 4, v))
                return Fail("--skip wants L,T,R,B, not '" + std::string(argv[i]) + "'");
            skips.push_back({v[0], v[1], v[2], v[3]});
        } else if (arg == "--bits" && hasValue) {
            if (!ParseInts(argv[++i], 3, bits) || bits[0] < 1 || bits[0] > 8 || bits[1] < 1 ||
                bits[1] > 8 || bits[2] < 1 || bits[2] > 8) {
                return Fail("--bits wants R,G,B from 1 to 8, not '" + std::string(argv[i]) + "'");
            }
        } else if (arg == "--out" && hasValue) {
            outDir = argv[++i];
        } else if (arg == "--name" && hasValue) {
            name = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            std::fputs(kUsage, stderr);
            return Fail("unknown or incomplete option '" + arg + "'");
        } else {
            // Options may stand before, between or after the two files; only the order of the
            // files counts, the screen first and the expected image second.
            files.push_back(arg);
        }
    }
    if (files.size() != 2) {
        std::fputs(kUsage, stderr);
        return Fail("expected a screen dump and an expected PNG");
    }
    // The areas to leave out are computed from the layout, so without one there is nothing to
    // derive them from.
    if (staticOnly && !havePattern) return Fail("--static-colours-only needs --pattern");

    std::string error;
    Image screen;
    Image expected;
    // The prefix is tested before the suffix, so "bgra:4x3:16:shot.png" is read as raw bytes
    // despite its ending. A name that fits neither is taken for an X dump.
    const bool screenRead = files[0].rfind("bgra:", 0) == 0 ? ReadBgraFile(files[0], &screen, &error)
                            : EndsWith(files[0], ".png")   ? ReadPng(files[0], &screen, &error)
                                                           : ReadXwdFile(files[0], &screen, &error);
    if (!screenRead) return Fail(error);
    // The fallback differs from the screen's: here a name without a known prefix or ending is read
    // as a PNG.
    if (files[1].rfind("solid:", 0) == 0) {
        if (!ParseSolid(files[1], &expected))
            return Fail("expected solid:RRGGBB:WxH, not '" + files[1] + "'");
    } else if (EndsWith(files[1], ".xwd") ? !ReadXwdFile(files[1], &expected, &error)
                                          : !ReadPng(files[1], &expected, &error)) {
        return Fail(error);
    }
    Image actual;
    // The expected image sets the size of the area, so from here on both images have equal
    // dimensions, as Compare requires.
    if (!Crop(screen, at[0], at[1], expected.width, expected.height, &actual)) {
        return Fail(name + ": the area " + std::to_string(expected.width) + "x" +
                    std::to_string(expected.height) + " at (" + std::to_string(at[0]) + ", " +
                    std::to_string(at[1]) + ") lies outside the " + std::to_string(screen.width) +
                    "x" + std::to_string(screen.height) + " screen");
    }

    // Both images must lose the same bits, or equal pictures would differ. The reported colours
    // and written PNGs show the reduced values too: with 5,5,5 white appears as #F8F8F8.
    KeepTopBits(&actual, bits);
    KeepTopBits(&expected, bits);

    Mask mask(expected.width, expected.height);
    if (havePattern) {
        PatternLayout layout;
        if (!ParseLayout(layoutText, expected.width, expected.height, &layout, &error))
            return Fail(error);
        // The pattern's ellipses go behind those from --ellipse: after one such option the first
        // corner circle has index 1.
        for (const EllipseOutline& e : PatternEllipses(layout)) ellipses.push_back(e);
        if (staticOnly) {
            for (const Area& a : PaletteColourAreas(layout)) skips.push_back(a);
        }
    }
    // Skipped areas go in before the outlines because MarkOutline leaves pixels that already have
    // a class alone; where the two overlap, the pixel stays skipped.
    for (const Area& a : skips) MarkSkipped(&mask, a);
    if (!fullColourFile.empty()) {
        Image fullColour;
        if (!ReadPng(fullColourFile, &fullColour, &error)) return Fail(error);
        // The full-colour picture has to cover just the compared area, not the whole screen, since
        // its pixels are matched with the mask one to one.
        if (fullColour.width != expected.width || fullColour.height != expected.height) {
            return Fail(fullColourFile + " is not of the expected image's size");
        }
        // This picture does not go through KeepTopBits: the test for static colours needs exact
        // values, and white cut to five bits would be 0xF8F8F8, which is not one of them.
        MarkNonStaticSkipped(&mask, fullColour);
    }
    // The index becomes the owner of the outline pixels and must stay the position in `ellipses`,
    // which the report uses to look up name and box. Where outlines cross, the earlier ellipse
    // keeps the pixel.
    for (size_t i = 0; i < ellipses.size(); ++i)
        MarkOutline(&mask, ellipses[i], static_cast<int>(i));

    const CompareResult result = Compare(actual, expected, mask);
    std::printf(
        "%s: %dx%d at (%d, %d): %ld differing pixels off ellipse outlines, "
        "%ld of %ld outline pixels differ, %ld pixels left out\n",
        name.c_str(), expected.width, expected.height, at[0], at[1], result.exactDiffering,
        result.outlineDiffering, result.outlinePixels, result.skippedPixels);
    // firstBad holds a real position only when something differed; otherwise its coordinates are
    // still -1.
    if (result.exactDiffering > 0) {
        const PixelDifference& d = result.firstBad;
        // Positions count from the area's corner, so the offset is added for the screen: (5, 3)
        // with --at 100,50 is (105, 53) there.
        std::printf("%s: first bad pixel (%d, %d) (screen (%d, %d)): actual %s, expected %s\n",
                    name.c_str(), d.x, d.y, d.x + at[0], d.y + at[1], HexColour(d.actual).c_str(),
                    HexColour(d.expected).c_str());
    }
    if (result.outlineDiffering > 0) {
        const PixelDifference& d = result.firstOutline;
        std::printf("%s: first differing outline pixel (%d, %d): actual %s, expected %s\n",
                    name.c_str(), d.x, d.y, HexColour(d.actual).c_str(),
                    HexColour(d.expected).c_str());
    }
    for (size_t i = 0; i < result.outlineDifferingByEllipse.size(); ++i) {
        const long count = result.outlineDifferingByEllipse[i];
        if (count == 0) continue;
        const EllipseOutline& e = ellipses[i];
        // The temporary "ellipse N" string lives until the end of the whole printf statement, so
        // its c_str() stays valid for the call.
        std::printf("%s:   %ld on the %s (%d, %d, %d, %d), pen %d\n", name.c_str(), count,
                    e.name.empty() ? ("ellipse " + std::to_string(i + 1)).c_str() : e.name.c_str(),
                    e.left, e.top, e.right, e.bottom, e.penWidth);
    }
    // Differences on outlines alone are enough to write the images, although they leave the exit
    // status at 0.
    if ((result.exactDiffering > 0 || result.outlineDiffering > 0) && !outDir.empty()) {
        const std::string base = outDir + "/" + name;
        // The diff image is written only after the first file succeeded, so `error` describes the
        // write that failed. The status is then 2 even if pixels differed.
        if (!WritePng(base + "-actual.png", actual, &error) ||
            !WritePng(base + "-diff.png", DiffImage(actual, expected, mask), &error)) {
            return Fail(error);
        }
        std::printf("%s: wrote %s-actual.png and %s-diff.png\n", name.c_str(), base.c_str(),
                    base.c_str());
    }
    return result.exactDiffering > 0 ? 1 : 0;
}
