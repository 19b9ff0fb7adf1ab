// SPDX-License-Identifier: MIT
// Compares two GDI probe dumps, the reference (Wine) and ours, scene by scene.
//
// Every pixel must match. The residual on the outlines of ellipses (pixels
// where either side shows the pen colour, or that touch a pen pixel of the
// reference) is counted and printed; at 32 bits per pixel it must be zero as
// well, at 8 it may not, as Wine's own drawing varies from run to run there.
// Lines drawn with wide pens are measured the same way (their residual is
// printed, not failed): nothing the program draws uses them.
// The emblem scenes are in colours outside the 20 static ones; at 8 bits per
// pixel Wine maps those to its own colour cube, so there they are skipped.
// At 8 bits per pixel Wine's ellipse fills vary from run to run (stray brush
// pixels beyond the outline of thin ellipses), so there differences of the
// inside of ellipses are counted and printed too, not failed. Any other difference fails the run;
// the first bad pixel of each failing scene is named, and for the first
// failing scene the expected, actual and difference images are written as
// PNG files when an output folder is given.
//
// Usage: probe_compare REFERENCE ACTUAL [IMAGE_FOLDER]
// Exit codes: 0 match (residual allowed), 1 mismatch, 2 unreadable input.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pixels.h"
#include "png_file.h"

namespace {

const uint32_t kPenColor = 0xFFFFFF;  // every ellipse scene draws its outline in white

struct Scene {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

struct Dump {
    int bitsPerPixel = 0;
    std::vector<Scene> scenes;
};

// Reads a dump; false with a message when it is malformed.
bool ReadDump(const std::string& path, Dump* dump) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "probe_compare: cannot read %s\n", path.c_str());
        return false;
    }
    std::string line;
    if (!std::getline(in, line) || line.rfind("quorvel-gdi-probe ", 0) != 0) {
        std::fprintf(stderr, "probe_compare: %s is not a GDI probe dump\n", path.c_str());
        return false;
    }
    dump->bitsPerPixel = std::stoi(line.substr(18));
    while (std::getline(in, line)) {
        Scene scene;
        std::istringstream header(line);
        if (!(header >> scene.name >> scene.width >> scene.height) || scene.width <= 0 ||
            scene.height <= 0 || scene.width > 4096 || scene.height > 4096) {
            std::fprintf(stderr, "probe_compare: %s: bad scene header \"%s\"\n", path.c_str(),
                         line.c_str());
            return false;
        }
        scene.pixels.resize(static_cast<size_t>(scene.width) * scene.height);
        const std::streamsize bytes = static_cast<std::streamsize>(scene.pixels.size() * 4);
        if (!in.read(reinterpret_cast<char*>(scene.pixels.data()), bytes)) {
            std::fprintf(stderr, "probe_compare: %s: scene %s is cut short\n", path.c_str(),
                         scene.name.c_str());
            return false;
        }
        dump->scenes.push_back(std::move(scene));
    }
    return true;
}

// Writes 0x00RRGGBB pixels as an RGB PNG; says why on stderr when it cannot.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels) {
    std::string error;
    if (quorvel::WritePngFile(path, pixels.data(), width, height, quorvel::PngChannels::Rgb,
                              &error)) {
        return true;
    }
    std::fprintf(stderr, "probe_compare: cannot write %s: %s\n", path.c_str(), error.c_str());
    return false;
}

// True when a pixel next to (x, y), diagonals included, has the pen colour.
bool TouchesPen(const Scene& scene, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx;
            const int ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < scene.width && ny < scene.height &&
                scene.pixels[static_cast<size_t>(ny) * scene.width + nx] == kPenColor) {
                return true;
            }
        }
    }
    return false;
}

struct Residual {
    long long scenes = 0;
    long long scenesDiffering = 0;
    long long outlinePixels = 0;
    long long differing = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: probe_compare REFERENCE ACTUAL [IMAGE_FOLDER]\n");
        return 2;
    }
    Dump reference;
    Dump actual;
    if (!ReadDump(argv[1], &reference) || !ReadDump(argv[2], &actual)) {
        return 2;
    }
    if (reference.bitsPerPixel != actual.bitsPerPixel) {
        std::printf("FAIL depth: reference drew at %d bits per pixel, ours at %d\n",
                    reference.bitsPerPixel, actual.bitsPerPixel);
        return 1;
    }
    std::map<std::string, const Scene*> ours;
    for (const Scene& scene : actual.scenes) {
        ours[scene.name] = &scene;
    }
    int failures = 0;
    bool imagesWritten = false;
    std::map<std::string, Residual> residuals;  // by pen: "1 px", "5 px"
    Residual insideResidual;                    // ellipse insides, at depth 8 only
    int skipped = 0;
    for (const Scene& expected : reference.scenes) {
        if (reference.bitsPerPixel == 8 && expected.name.rfind("emblem", 0) == 0) {
            ++skipped;
            continue;
        }
        auto found = ours.find(expected.name);
        if (found == ours.end() || found->second->width != expected.width ||
            found->second->height != expected.height) {
            std::printf("FAIL %s: missing from ours or of another size\n", expected.name.c_str());
            ++failures;
            continue;
        }
        const Scene& got = *found->second;
        const bool wideLine = expected.name.rfind("line_wide", 0) == 0;
        const bool ellipse = expected.name.rfind("ellipse", 0) == 0;
        const bool widePen = expected.name.size() > 2 &&
                             (expected.name.compare(expected.name.size() - 2, 2, "_5") == 0 ||
                              expected.name.compare(expected.name.size() - 3, 3, "_p5") == 0);
        Residual* residual =
            wideLine ? &residuals["wide lines"]
            : ellipse
                ? &residuals[widePen ? "ellipse outlines, 5 px pen" : "ellipse outlines, 1 px pen"]
                : nullptr;
        long long outlineDiffs = 0;
        long long insideDiffs = 0;
        // Differences on outlines (and, at depth 8, inside ellipses) are
        // counted here and let pass; the others fail the scene.
        const test_support::PixelDifference other = test_support::FirstDifference(
            got.pixels, expected.pixels, expected.width,
            [&](int x, int y, uint32_t have, uint32_t want) {
                if (wideLine || (ellipse && (want == kPenColor || have == kPenColor ||
                                             TouchesPen(expected, x, y)))) {
                    ++outlineDiffs;
                    return true;
                }
                if (ellipse && reference.bitsPerPixel == 8) {
                    ++insideDiffs;
                    return true;
                }
                return false;
            });
        if (residual) {
            for (uint32_t want : expected.pixels) {
                residual->outlinePixels += want == kPenColor ? 1 : 0;
            }
            ++residual->scenes;
            residual->differing += outlineDiffs;
            residual->scenesDiffering += outlineDiffs > 0 ? 1 : 0;
            insideResidual.differing += insideDiffs;
            insideResidual.scenesDiffering += insideDiffs > 0 ? 1 : 0;
        }
        if (ellipse && reference.bitsPerPixel != 8 && outlineDiffs > 0 && other.count == 0) {
            std::printf("FAIL %s: %lld pixels of its outline differ\n", expected.name.c_str(),
                        outlineDiffs);
            ++failures;
            continue;
        }
        if (other.count == 0) {
            continue;
        }
        ++failures;
        std::printf("FAIL %s: %s\n", expected.name.c_str(), test_support::Describe(other).c_str());
        if (argc == 4 && !imagesWritten) {
            std::vector<uint32_t> diff(expected.pixels.size());
            for (size_t i = 0; i < diff.size(); ++i) {
                diff[i] = expected.pixels[i] == got.pixels[i] ? 0x000000 : 0xFF00FF;
            }
            const std::string base = std::string(argv[3]) + "/" + expected.name;
            if (WritePng(base + "_expected.png", expected.width, expected.height,
                         expected.pixels) &&
                WritePng(base + "_actual.png", got.width, got.height, got.pixels) &&
                WritePng(base + "_diff.png", expected.width, expected.height, diff)) {
                std::printf("     images: %s_{expected,actual,diff}.png\n", base.c_str());
            }
            imagesWritten = true;
        }
    }
    for (const auto& [pen, residual] : residuals) {
        std::printf(
            "%s: %lld differing pixels of %lld pen pixels "
            "(%.2f%%), in %lld of %lld scenes\n",
            pen.c_str(), residual.differing, residual.outlinePixels,
            residual.outlinePixels ? 100.0 * residual.differing / residual.outlinePixels : 0.0,
            residual.scenesDiffering, residual.scenes);
    }
    if (reference.bitsPerPixel == 8) {
        std::printf(
            "ellipse insides (Wine varies at depth 8): %lld differing pixels in %lld scenes\n",
            insideResidual.differing, insideResidual.scenesDiffering);
    }
    std::printf("%zu scenes compared at %d bits per pixel: %d failing",
                reference.scenes.size() - skipped, reference.bitsPerPixel, failures);
    if (skipped > 0) {
        std::printf(" (%d not in static colours skipped)", skipped);
    }
    std::printf("\n");
    return failures == 0 ? 0 : 1;
}
