// SPDX-License-Identifier: MIT
// quorvel-render across a seeded sweep of hostile window sizes, 1 x 1 to
// 16384 x 16384: short sides 1 to 12, primes, extreme aspect ratios, both
// depths. Each render must end with status 0 and print nothing (so no
// sanitizer report), write a PNG of the asked size, and stay black when the
// short side is below 10; the --layout line must keep the layout invariants
// wherever the short side is at least 10. Most sizes are small or thin, since
// a render costs about its area. Also: a canvas too large for the memory
// limit is one line on stderr and status 2, with no file left behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "compare.h"
#include "headless_run.h"
#include "run_command.h"
#include "temp_folder.h"

namespace {

// Far beyond what the largest render of the sweep needs, sanitizers included.
const int kHangSeconds = 180;

struct Size {
    int width;
    int height;
    int depth;

    std::string Text() const { return std::to_string(width) + "x" + std::to_string(height); }
    std::string Describe() const { return Text() + " at " + std::to_string(depth) + " bpp"; }
};

using RenderRun = test_support::CommandResult;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs quorvel-render with `args`; `memoryLimit` (bytes, 0 for none) caps
// the address space of the child. A render that never ends is a hang, not a
// slow size: it is ended and said so.
RenderRun RunRender(const std::vector<std::string>& args, size_t memoryLimit = 0) {
    test_support::CommandOptions options;
    options.memoryLimit = memoryLimit;
    options.hangSeconds = kHangSeconds;
    return test_support::RunRender(args, options);
}

bool IsPrime(int n) {
    if (n < 2) return false;
    for (int d = 2; d * d <= n; ++d)
        if (n % d == 0) return false;
    return true;
}

// The seeded sweep: `count` sizes, the fixed extremes first.
std::vector<Size> SweepSizes(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    auto uniform = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    // Log-uniform in [low, high]: thin and small sizes dominate, large ones appear.
    auto logUniform = [&](int low, int high) {
        const double v = std::exp(
            std::uniform_real_distribution<double>(std::log(low), std::log(high + 1.0))(random));
        return std::clamp(static_cast<int>(v), low, high);
    };
    auto prime = [&](int low, int high) {
        int p = uniform(low, high);
        while (!IsPrime(p)) p = p + 1 > high ? low : p + 1;
        return p;
    };
    auto depth = [&] { return uniform(0, 1) ? 32 : 8; };

    std::vector<Size> sizes;
    // Every short side from 1 to 12 against the longest side, both ways.
    for (int s = 1; s <= 12; ++s) {
        sizes.push_back({s, 16384, s % 2 ? 32 : 8});
        sizes.push_back({16384, s, s % 2 ? 8 : 32});
    }
    // A handful of large canvases and the exact panel sizes.
    for (const Size& s : std::vector<Size>{{1, 1, 32},
                                           {1, 1, 8},
                                           {4096, 4096, 32},
                                           {8191, 4099, 8},
                                           {16384, 1024, 32},
                                           {1024, 16384, 8},
                                           {16383, 2039, 32},
                                           {1360, 768, 8},
                                           {768, 1366, 32},
                                           {848, 480, 32},
                                           {480, 848, 8},
                                           {481, 481, 32},
                                           {480, 480, 8}})
        sizes.push_back(s);

    while (sizes.size() < count) {
        const int kind = uniform(0, 99);
        int a = 0;
        int b = 0;
        if (kind < 35) {  // a short side of 1 to 12
            a = uniform(1, 12);
            b = logUniform(1, 16384);
        } else if (kind < 70) {  // small, any shape with a layout
            a = logUniform(10, 1200);
            b = logUniform(10, 1200);
        } else if (kind < 85) {  // primes: no common divisor, the clamp's path
            a = prime(2, 2000);
            b = prime(2, 2000);
        } else if (kind < 97) {  // extreme aspect ratios with a layout
            a = uniform(10, 64);
            b = logUniform(2048, 16384);
        } else {  // monitor-like
            a = logUniform(480, 2560);
            b = logUniform(480, 1600);
        }
        if (uniform(0, 1)) std::swap(a, b);
        sizes.push_back({a, b, depth()});
    }
    return sizes;
}

// Reads the PNG header's width and height; false when it is no PNG.
bool PngSize(const std::string& path, int* width, int* height) {
    const std::string head = ReadAll(path).substr(0, 24);
    if (head.size() < 24 || head.compare(1, 3, "PNG") != 0 || head.compare(12, 4, "IHDR") != 0)
        return false;
    auto be32 = [&](int at) {
        return (uint32_t(uint8_t(head[at])) << 24) | (uint32_t(uint8_t(head[at + 1])) << 16) |
               (uint32_t(uint8_t(head[at + 2])) << 8) | uint32_t(uint8_t(head[at + 3]));
    };
    *width = static_cast<int>(be32(16));
    *height = static_cast<int>(be32(20));
    return true;
}

// The --layout line's invariants for a window of `size`; "" when they hold.
std::string CheckLayoutLine(const Size& size, const std::string& line) {
    const int w = size.width;
    const int h = size.height;
    if (std::min(w, h) < 10) {
        // No layout is defined there; the line must still be a layout line.
        return line.rfind("columns=", 0) == 0 && line.find('\n') == line.size() - 1
                   ? ""
                   : "not a layout line: " + line;
    }
    PatternLayout l;
    std::string error;
    if (!ParseLayout(line, w, h, &l, &error)) return "layout line: " + error;
    std::string problems;
    if (l.landscape != (w >= h ? 1 : 0))
        problems += " landscape=" + std::to_string(l.landscape) + ";";
    {
        const int shortCount = w >= h ? l.rows : l.columns;
        if (l.marginLeft + l.columns * l.cellWidth + l.marginRight != w)
            problems += " columns do not add up to the width;";
        if (l.marginTop + l.rows * l.cellHeight + l.marginBottom != h)
            problems += " rows do not add up to the height;";
        if (l.marginRight - l.marginLeft != 0 && l.marginRight - l.marginLeft != 1)
            problems += " left/right margins unbalanced;";
        if (l.marginBottom - l.marginTop != 0 && l.marginBottom - l.marginTop != 1)
            problems += " top/bottom margins unbalanced;";
        if (l.cellWidth < 1 || l.cellHeight < 1) problems += " empty cells;";
        if (shortCount < 10 || shortCount > 23) problems += " short-side count out of 10..23;";
    }
    return problems.empty() ? "" : "layout:" + problems + " in " + line;
}

// Renders one size and checks everything about it; "" when it is sound.
std::string CheckSize(const Size& size, const std::string& dir, size_t index) {
    const std::string png = dir + "/s" + std::to_string(index) + ".png";
    const RenderRun render =
        RunRender({size.Text(), "--depth", std::to_string(size.depth), "-o", png});
    std::string problem;
    if (render.status != 0 || !render.err.empty()) {
        problem = "render ended with status " + std::to_string(render.status) + ": " +
                  render.err.substr(0, 2000);
    } else {
        int w = 0;
        int h = 0;
        if (!PngSize(png, &w, &h)) {
            problem = "no PNG written";
        } else if (w != size.width || h != size.height) {
            problem = "PNG is " + std::to_string(w) + "x" + std::to_string(h);
        } else if (std::min(w, h) < 10) {
            hardening::Image image;
            if (ReadPng(png, &image, &problem)) {
                problem = hardening::FirstPixelNot(image, 0);
                if (!problem.empty()) problem = "not black: " + problem;
            }
        }
    }
    std::remove(png.c_str());
    if (!problem.empty()) return size.Describe() + ": " + problem;

    const RenderRun layout = RunRender({size.Text(), "--layout"});
    if (layout.status != 0 || !layout.err.empty())
        return size.Text() + " --layout ended with status " + std::to_string(layout.status) + ": " +
               layout.err.substr(0, 2000);
    problem = CheckLayoutLine(size, layout.out);
    return problem.empty() ? "" : size.Text() + ": " + problem;
}

TEST(HostileSizes, SeededSweepRendersEverySizeCleanly) {
    const uint32_t seed = 20261222;
    const std::vector<Size> sizes = SweepSizes(QUORVEL_SWEEP_SIZES, seed);
    test_support::TempFolder dir("quorvel-sizes");
    ASSERT_FALSE(dir.path.empty());

    std::atomic<size_t> next{0};
    std::mutex lock;
    std::vector<std::string> failures;
    const unsigned workers = std::max(2u, std::thread::hardware_concurrency());
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < workers; ++t) {
        pool.emplace_back([&] {
            for (size_t i = next++; i < sizes.size(); i = next++) {
                const std::string problem = CheckSize(sizes[i], dir.path, i);
                if (!problem.empty()) {
                    std::lock_guard<std::mutex> guard(lock);
                    failures.push_back(problem);
                }
            }
        });
    }
    for (std::thread& t : pool) t.join();

    size_t tiny = 0, eightBit = 0, large = 0;
    for (const Size& size : sizes) {
        tiny += std::min(size.width, size.height) < 10;
        eightBit += size.depth == 8;
        large += int64_t{size.width} * size.height >= 4 << 20;
    }
    std::printf(
        "swept %zu sizes (seed %u): %zu with a short side below 10, %zu at 8 bpp, "
        "%zu of 4 megapixels or more\n",
        sizes.size(), seed, tiny, eightBit, large);

    std::string report;
    for (size_t i = 0; i < failures.size() && i < 20; ++i) report += failures[i] + "\n";
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << sizes.size()
                                  << " sizes failed (seed " << seed << "):\n"
                                  << report;
}

#if !QUORVEL_SANITIZED
// With the address space capped far below a 16384 x 16384 canvas, the render
// fails cleanly: one line, status 2, no file. A small render under the same
// cap succeeds, so the cap itself is not what fails.
TEST(HostileSizes, CanvasTooLargeToAllocateIsAClearError) {
    const size_t limit = size_t{384} << 20;
    test_support::TempFolder dir("quorvel-sizes");
    ASSERT_FALSE(dir.path.empty());
    const std::string small = dir.path + "/small.png";
    const RenderRun control = RunRender({"64x48", "-o", small}, limit);
    ASSERT_EQ(control.status, 0) << "a 64x48 render fails under the cap: " << control.err;
    std::remove(small.c_str());

    for (const char* depth : {"32", "8"}) {
        const std::string out = dir.path + "/huge.png";
        const RenderRun run = RunRender({"16384x16384", "--depth", depth, "-o", out}, limit);
        EXPECT_EQ(run.status, 2) << depth << " bpp: " << run.err;
        EXPECT_EQ(run.out, "") << depth << " bpp";
        ASSERT_FALSE(run.err.empty()) << depth << " bpp";
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1)
            << depth << " bpp, not one line: " << run.err;
        EXPECT_EQ(run.err.rfind("quorvel-render: ", 0), 0u) << run.err;
        EXPECT_EQ(ReadAll(out), "") << depth << " bpp: a file was left behind";
        EXPECT_NE(access(out.c_str(), F_OK), 0) << depth << " bpp: " << out << " exists";
        EXPECT_EQ(test_support::EntriesOf(dir.path), std::vector<std::string>{})
            << depth << " bpp: files left behind";
    }
}
#endif

}  // namespace
