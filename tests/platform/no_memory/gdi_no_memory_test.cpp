// SPDX-License-Identifier: MIT
// The GDI when memory runs out: every allocation of the process goes
// through this test's operator new, which can be told to fail from the
// N-th allocation on. A script of drawing calls on a bitmap whose drawing
// is deferred (a few bands, on worker threads) is run with one of its calls
// under that shortage, for every N until the call no longer meets it. No
// exception may leave the call; it either succeeds or fails with
// ERROR_NOT_ENOUGH_MEMORY and draws nothing; and once memory is back, the
// bitmap holds exactly what the calls that succeeded draw, so no call kept
// before the shortage was lost.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "testing.h"
#include "win32.h"

namespace {

// Allocations left before the shortage; negative: no shortage.
std::atomic<long> g_allocationsLeft{-1};
// Allocations refused since the shortage began.
std::atomic<long> g_refused{0};

void* Allocate(size_t size) {
    long left = g_allocationsLeft.load();
    while (left > 0 && !g_allocationsLeft.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 0) {
        ++g_refused;
        return nullptr;
    }
    return std::malloc(size ? size : 1);
}

}  // namespace

void* operator new(size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// One drawing call of the script on `dc`, with what it returns as success.
struct Step {
    const char* what;
    std::function<bool(HDC dc, HDC emblem)> call;
};

// Selects a pen and a brush for one call and deletes them after.
bool WithPen(HDC dc, int width, COLORREF pen, COLORREF brush, const std::function<bool()>& draw) {
    HPEN newPen = CreatePen(PS_SOLID, width, pen);
    HBRUSH newBrush = CreateSolidBrush(brush);
    if (!newPen || !newBrush) {
        DeleteObject(newPen);
        DeleteObject(newBrush);
        return false;
    }
    HGDIOBJ oldPen = SelectObject(dc, newPen);
    HGDIOBJ oldBrush = SelectObject(dc, newBrush);
    const bool drawn = draw();
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(newPen);
    DeleteObject(newBrush);
    return drawn;
}

// Calls that keep memory of their own when deferred (a traced ellipse, a
// copy's pixels) or need it when drawn (a wide line's spans), among plain
// ones, and calls that read the pixels back (drawing what is queued).
const std::vector<Step>& Script() {
    static const std::vector<Step> steps = {
        {"FillRect",
         [](HDC dc, HDC) {
             RECT r{10, 10, 300, 190};
             HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
             const bool drawn = brush && FillRect(dc, &r, brush) != 0;
             DeleteObject(brush);
             return drawn;
         }},
        {"Ellipse with a wide pen",
         [](HDC dc, HDC) {
             return WithPen(dc, 7, RGB(255, 0, 0), RGB(0, 255, 0),
                            [&] { return Ellipse(dc, 20, 15, 290, 185) != 0; });
         }},
        {"LineTo with a wide pen",
         [](HDC dc, HDC) {
             return WithPen(dc, 5, RGB(255, 255, 255), RGB(0, 0, 0), [&] {
                 return MoveToEx(dc, 0, 199, nullptr) && LineTo(dc, 319, 3) != 0;
             });
         }},
        {"BitBlt of a small bitmap",
         [](HDC dc, HDC emblem) {
             return BitBlt(dc, 100, 60, 48, 32, emblem, 0, 0, SRCCOPY) != 0;
         }},
        {"GetPixel", [](HDC dc, HDC) { return GetPixel(dc, 160, 100) != CLR_INVALID; }},
        {"Rectangle with a wide pen",
         [](HDC dc, HDC) {
             return WithPen(dc, 9, RGB(192, 192, 192), RGB(255, 0, 0),
                            [&] { return Rectangle(dc, 150, 20, 310, 120) != 0; });
         }},
        {"LineTo with a thin pen",
         [](HDC dc, HDC) {
             return WithPen(dc, 1, RGB(0, 255, 0), RGB(0, 0, 0), [&] {
                 return MoveToEx(dc, 0, 0, nullptr) && LineTo(dc, 319, 199) != 0;
             });
         }},
    };
    return steps;
}

// The small bitmap a copy takes its pixels from: stripes of colours.
HBITMAP PaintEmblem(HDC dc) {
    HBITMAP emblem = CreateCompatibleBitmap(dc, 48, 32);
    HGDIOBJ old = SelectObject(dc, emblem);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 48; x += 8) {
            RECT r{x, y, x + 4, y + 1};
            HBRUSH brush = CreateSolidBrush(RGB(x * 5, y * 8, 200));
            FillRect(dc, &r, brush);
            DeleteObject(brush);
        }
    }
    SelectObject(dc, old);
    return emblem;
}

// The pixels of `bitmap` (selected into no DC) as 0x00RRGGBB, or none when
// they cannot be read.
std::vector<uint32_t> ReadBack(HDC dc, HBITMAP bitmap) {
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    if (GetDIBits(dc, bitmap, 0, kHeight, pixels.data(), &info, DIB_RGB_COLORS) != kHeight) {
        return {};
    }
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
}

// Runs the script on a fresh deferring bitmap, `failing` (or none, when
// negative) under a shortage from its `allocations`-th allocation on; the
// steps that succeeded go to `succeeded`. Returns the pixels read back
// afterwards, or an empty picture when the setup itself failed.
std::vector<uint32_t> RunScript(int failing, long allocations, std::vector<bool>* succeeded,
                                bool* metShortage, std::string* problem) {
    // Every bitmap defers its drawing, in bands of 16 rows; the small one a
    // copy takes its pixels from is drawn when the copy reads it.
    quorvel::testing::SetDeferredDrawing(1, 16);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, kWidth, kHeight);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HDC emblemDc = CreateCompatibleDC(nullptr);
    HBITMAP emblem = PaintEmblem(emblemDc);
    HGDIOBJ oldEmblem = SelectObject(emblemDc, emblem);

    const std::vector<Step>& steps = Script();
    succeeded->assign(steps.size(), false);
    *metShortage = false;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (static_cast<int>(i) != failing) {
            (*succeeded)[i] = steps[i].call(dc, emblemDc);
            if (!(*succeeded)[i]) *problem += std::string(steps[i].what) + " failed unasked; ";
            continue;
        }
        g_refused = 0;
        SetLastError(ERROR_SUCCESS);
        g_allocationsLeft = allocations;
        bool result = false;
        try {
            result = steps[i].call(dc, emblemDc);
        } catch (const std::exception& e) {
            *problem += std::string(steps[i].what) + " threw " + e.what() + "; ";
        }
        g_allocationsLeft = -1;
        *metShortage = g_refused > 0;
        (*succeeded)[i] = result;
        if (!result && GetLastError() != ERROR_NOT_ENOUGH_MEMORY) {
            *problem += std::string(steps[i].what) + " failed with error " +
                        std::to_string(GetLastError()) + "; ";
        }
    }
    SelectObject(dc, old);
    const std::vector<uint32_t> pixels = ReadBack(dc, bitmap);
    if (pixels.empty()) *problem += "GetDIBits failed; ";
    SelectObject(emblemDc, oldEmblem);
    DeleteObject(emblem);
    DeleteDC(emblemDc);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
}

// What the script draws with every step but `left` (none when negative).
std::vector<uint32_t> Reference(int left) {
    HDC dc = CreateCompatibleDC(nullptr);
    quorvel::testing::SetDeferredDrawing(std::numeric_limits<int64_t>::max(), 0);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, kWidth, kHeight);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HDC emblemDc = CreateCompatibleDC(nullptr);
    HBITMAP emblem = PaintEmblem(emblemDc);
    HGDIOBJ oldEmblem = SelectObject(emblemDc, emblem);
    const std::vector<Step>& steps = Script();
    for (size_t i = 0; i < steps.size(); ++i) {
        if (static_cast<int>(i) != left) steps[i].call(dc, emblemDc);
    }
    SelectObject(dc, old);
    const std::vector<uint32_t> pixels = ReadBack(dc, bitmap);
    SelectObject(emblemDc, oldEmblem);
    DeleteObject(emblem);
    DeleteDC(emblemDc);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
}

std::string FirstDifference(const std::vector<uint32_t>& actual,
                            const std::vector<uint32_t>& expected) {
    for (size_t i = 0; i < actual.size() && i < expected.size(); ++i) {
        if (actual[i] != expected[i]) {
            char text[96];
            std::snprintf(text, sizeof(text), "(%zu, %zu) is %06X, expected %06X", i % kWidth,
                          i / kWidth, actual[i], expected[i]);
            return text;
        }
    }
    return actual.size() == expected.size() ? "" : "sizes differ";
}

TEST(NoMemory, EveryCallSucceedsOrFailsCleanlyAndNothingQueuedIsLost) {
    const std::vector<uint32_t> everything = Reference(-1);
    const size_t steps = Script().size();
    for (size_t failing = 0; failing < steps; ++failing) {
        const std::vector<uint32_t> without = Reference(static_cast<int>(failing));
        int failures = 0;
        long allocations = 0;
        for (;; ++allocations) {
            std::vector<bool> succeeded;
            bool metShortage = false;
            std::string problem;
            const std::vector<uint32_t> pixels = RunScript(static_cast<int>(failing), allocations,
                                                           &succeeded, &metShortage, &problem);
            const std::string at = std::string(Script()[failing].what) +
                                   " short of memory from its " + std::to_string(allocations) +
                                   "th allocation";
            EXPECT_EQ(problem, "") << at;
            const bool drawn = succeeded[failing];
            failures += !drawn;
            EXPECT_EQ(FirstDifference(pixels, drawn ? everything : without), "")
                << at << (drawn ? " (the call succeeded)" : " (the call failed)");
            if (!metShortage) break;
            ASSERT_LT(allocations, 100000) << "the shortage never ends";
        }
        std::printf("%s: %ld runs, %d with the call failing\n", Script()[failing].what,
                    allocations + 1, failures);
    }
}

}  // namespace
