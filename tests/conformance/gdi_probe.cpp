// SPDX-License-Identifier: MIT
// The GDI probe: draws a fixed set of scenes into memory DCs and writes each
// scene's pixels to a file. The same source builds against <windows.h> (run
// under Wine, it records the reference) and against our own GDI, and
// probe_compare then tells the two files apart pixel by pixel.
//
// File format: a first line "quorvel-gdi-probe <bitsPerPixel>", then per
// scene a line "<name> <width> <height>" followed by width * height
// little-endian 0x00RRGGBB values, top row first.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "win_api.h"

namespace {

// The static colours of an 8-bit display, so every scene means the same at
// both depths.
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kSilver = RGB(192, 192, 192);
const COLORREF kStaticColors[] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
    RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255),
};

struct Probe {
    HDC screen;
    bool releaseScreen;
    FILE* out;
    int failures;
};

// A memory DC holding a fresh bitmap of the display's depth, cleared to black.
struct Scene {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ oldBitmap;
    int width;
    int height;
};

Scene BeginScene(Probe& probe, int width, int height) {
    Scene scene{};
    scene.width = width;
    scene.height = height;
    scene.dc = CreateCompatibleDC(probe.screen);
    scene.bitmap = CreateCompatibleBitmap(probe.screen, width, height);
    scene.oldBitmap = SelectObject(scene.dc, scene.bitmap);
    HBRUSH black = CreateSolidBrush(kBlack);
    RECT all = {0, 0, width, height};
    FillRect(scene.dc, &all, black);
    DeleteObject(black);
    return scene;
}

// Writes the scene's pixels (GetDIBits, 32 bits, top-down) and frees it.
void EndScene(Probe& probe, Scene& scene, const std::string& name) {
    SelectObject(scene.dc, scene.oldBitmap);
    std::vector<uint32_t> pixels(static_cast<size_t>(scene.width) * scene.height, 0xFFFFFFFFu);
    BITMAPINFO info;
    std::memset(&info, 0, sizeof(info));
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = scene.width;
    info.bmiHeader.biHeight = -scene.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const int lines = GetDIBits(scene.dc, scene.bitmap, 0, static_cast<UINT>(scene.height),
                                pixels.data(), &info, DIB_RGB_COLORS);
    if (lines != scene.height) {
        std::fprintf(stderr, "gdi_probe: GetDIBits read %d of %d rows of %s\n", lines, scene.height,
                     name.c_str());
        ++probe.failures;
    }
    for (uint32_t& pixel : pixels) {
        pixel &= 0x00FFFFFFu;
    }
    std::fprintf(probe.out, "%s %d %d\n", name.c_str(), scene.width, scene.height);
    std::fwrite(pixels.data(), sizeof(uint32_t), pixels.size(), probe.out);
    DeleteObject(scene.bitmap);
    DeleteDC(scene.dc);
}

// Selects a new pen and brush (a null brush when `brushColor` is negative),
// draws with `draw`, and deletes them again.
template <typename Draw>
void WithPenAndBrush(HDC dc, int penWidth, COLORREF penColor, long long brushColor, Draw draw) {
    HPEN pen = CreatePen(PS_SOLID, penWidth, penColor);
    HBRUSH brush;
    if (brushColor < 0) {
        LOGBRUSH hollow = {BS_NULL, 0, 0};
        brush = CreateBrushIndirect(&hollow);
    } else {
        brush = CreateSolidBrush(static_cast<COLORREF>(brushColor));
    }
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    draw();
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

std::string Name(const char* kind, int a, int b, int c = -1, int d = -1) {
    char text[128];
    if (c < 0) {
        std::snprintf(text, sizeof(text), "%s_%d_%d", kind, a, b);
    } else if (d < 0) {
        std::snprintf(text, sizeof(text), "%s_%d_%d_%d", kind, a, b, c);
    } else {
        std::snprintf(text, sizeof(text), "%s_%d_%d_%d_%d", kind, a, b, c, d);
    }
    return text;
}

// Ellipses of one size with one pen, filled or hollow, in a scene with room
// for a wide pen all round.
void EllipseScene(Probe& probe, int width, int height, int penWidth, bool filled) {
    const int margin = 6;
    Scene scene = BeginScene(probe, width + 2 * margin, height + 2 * margin);
    WithPenAndBrush(scene.dc, penWidth, kWhite, filled ? static_cast<long long>(kRed) : -1,
                    [&] { Ellipse(scene.dc, margin, margin, margin + width, margin + height); });
    EndScene(probe, scene,
             Name(filled ? "ellipse_filled" : "ellipse_hollow", width, height, penWidth));
}

void EllipseScenes(Probe& probe) {
    for (int width = 1; width <= 70; ++width) {
        const int heights[] = {width, width + 1, width * 3 / 5 + 1, 71 - width};
        for (int height : heights) {
            EllipseScene(probe, width, height, 1, true);
            EllipseScene(probe, width, height, 5, false);
        }
        if (width % 3 == 0) {
            EllipseScene(probe, width, width + 2, 1, false);
            EllipseScene(probe, width, width / 2 + 3, 5, true);
        }
    }
    const int large[][2] = {{200, 200}, {301, 157}, {157, 301}, {640, 480}, {999, 1000}};
    for (const auto& size : large) {
        EllipseScene(probe, size[0], size[1], 1, true);
        EllipseScene(probe, size[0], size[1], 5, false);
    }
    // Swapped corners draw the same figure as ordered ones.
    const int corners[][4] = {{30, 4, 4, 24}, {4, 24, 30, 4}, {30, 24, 4, 4}};
    for (const auto& box : corners) {
        for (int penWidth : {1, 5}) {
            Scene scene = BeginScene(probe, 40, 32);
            WithPenAndBrush(scene.dc, penWidth, kWhite, kRed,
                            [&] { Ellipse(scene.dc, box[0], box[1], box[2], box[3]); });
            EndScene(probe, scene,
                     Name("ellipse_swapped", box[0], box[1], box[2], box[3]) +
                         (penWidth == 1 ? "_p1" : "_p5"));
        }
    }
}

void RectangleScenes(Probe& probe) {
    const int boxes[][4] = {{4, 4, 20, 14}, {20, 14, 4, 4},  {4, 14, 20, 4}, {20, 4, 4, 14},
                            {5, 5, 6, 6},   {5, 5, 7, 7},    {5, 5, 8, 9},   {3, 6, 27, 7},
                            {6, 3, 7, 25},  {-3, -3, 10, 9}, {10, 8, 40, 40}};
    for (const auto& box : boxes) {
        for (int penWidth : {1, 2, 3, 4, 5, 6, 7}) {
            for (int filled = 0; filled < 2; ++filled) {
                Scene scene = BeginScene(probe, 32, 28);
                WithPenAndBrush(scene.dc, penWidth, kWhite,
                                filled ? static_cast<long long>(kRed) : -1,
                                [&] { Rectangle(scene.dc, box[0], box[1], box[2], box[3]); });
                EndScene(probe, scene,
                         Name(filled ? "rect_filled" : "rect_hollow", box[0] + 100, box[1] + 100,
                              box[2] + 100, box[3] + 100) +
                             "_p" + std::to_string(penWidth));
            }
        }
    }
}

void FillRectScenes(Probe& probe) {
    const int rects[][4] = {{2, 3, 12, 9},    {12, 3, 2, 9},   {2, 9, 12, 3}, {12, 9, 2, 3},
                            {5, 5, 5, 9},     {5, 5, 6, 6},    {6, 5, 5, 6},  {-4, -4, 6, 5},
                            {10, 10, 30, 30}, {30, 30, 10, 10}};
    for (const auto& rect : rects) {
        Scene scene = BeginScene(probe, 20, 16);
        HBRUSH brush = CreateSolidBrush(kBlue);
        RECT area = {rect[0], rect[1], rect[2], rect[3]};
        FillRect(scene.dc, &area, brush);
        DeleteObject(brush);
        EndScene(probe, scene,
                 Name("fillrect", rect[0] + 100, rect[1] + 100, rect[2] + 100, rect[3] + 100));
    }
}

// Lines from a centre to every point of a square around it, both ways, and
// from an odd starting point, so every slope and direction occurs.
void LineScenes(Probe& probe) {
    const int size = 27;
    const int centre = 13;
    // An odd reach never meets a tie between two pixels; an even one does.
    for (int reach : {11, 10}) {
        for (int side = 0; side < 4; ++side) {
            for (int step = 0; step < 2 * reach; ++step) {
                int x = 0;
                int y = 0;
                switch (side) {
                case 0:
                    x = -reach + step;
                    y = -reach;
                    break;
                case 1:
                    x = reach;
                    y = -reach + step;
                    break;
                case 2:
                    x = reach - step;
                    y = reach;
                    break;
                default:
                    x = -reach;
                    y = reach - step;
                    break;
                }
                Scene scene = BeginScene(probe, size, size);
                WithPenAndBrush(scene.dc, 1, kWhite, kBlack, [&] {
                    MoveToEx(scene.dc, centre, centre, nullptr);
                    LineTo(scene.dc, centre + x, centre + y);
                });
                EndScene(probe, scene, Name("line", x + 100, y + 100));
            }
        }
    }
    // Lines partly and wholly outside the bitmap, and a zero-length one.
    const int clipped[][4] = {{-5, 3, 30, 20}, {20, -8, 2, 40},  {-10, -10, -2, 30},
                              {5, 5, 5, 5},    {26, 26, -1, -1}, {3, 30, 24, -4}};
    for (const auto& line : clipped) {
        Scene scene = BeginScene(probe, size, size);
        WithPenAndBrush(scene.dc, 1, kSilver, kBlack, [&] {
            MoveToEx(scene.dc, line[0], line[1], nullptr);
            LineTo(scene.dc, line[2], line[3]);
        });
        EndScene(probe, scene,
                 Name("line_clipped", line[0] + 100, line[1] + 100, line[2] + 100, line[3] + 100));
    }
    // Wide pens: a 5-pixel and a 3-pixel line in sixteen directions.
    const int ends[][2] = {{10, 0},   {10, 3},  {10, 5},  {10, 10}, {5, 10},   {3, 10},
                           {0, 10},   {-3, 10}, {-10, 5}, {-10, 0}, {-10, -4}, {-10, -10},
                           {-4, -10}, {0, -10}, {4, -10}, {10, -7}};
    for (const auto& end : ends) {
        for (int penWidth : {3, 5}) {
            Scene wide = BeginScene(probe, size, size);
            WithPenAndBrush(wide.dc, penWidth, kWhite, kBlack, [&] {
                MoveToEx(wide.dc, centre, centre, nullptr);
                LineTo(wide.dc, centre + end[0], centre + end[1]);
            });
            EndScene(probe, wide, Name("line_wide", end[0] + 100, end[1] + 100, penWidth));
        }
    }
    // A polyline: each segment starts where the last ended.
    Scene scene = BeginScene(probe, size, size);
    WithPenAndBrush(scene.dc, 1, kWhite, kBlack, [&] {
        MoveToEx(scene.dc, 2, 2, nullptr);
        LineTo(scene.dc, 24, 2);
        LineTo(scene.dc, 24, 24);
        LineTo(scene.dc, 2, 24);
        LineTo(scene.dc, 2, 2);
        LineTo(scene.dc, 24, 13);
    });
    EndScene(probe, scene, "polyline");
}

// BitBlt from a striped source into a destination at and across its edges,
// and from source positions outside the source.
void BitBltScenes(Probe& probe) {
    const int sourceWidth = 16;
    const int sourceHeight = 12;
    HDC source = CreateCompatibleDC(probe.screen);
    HBITMAP sourceBitmap = CreateCompatibleBitmap(probe.screen, sourceWidth, sourceHeight);
    HGDIOBJ oldSource = SelectObject(source, sourceBitmap);
    for (int x = 0; x < sourceWidth; ++x) {
        HBRUSH brush = CreateSolidBrush(kStaticColors[(x + 1) % 16]);
        RECT column = {x, 0, x + 1, sourceHeight};
        FillRect(source, &column, brush);
        DeleteObject(brush);
    }
    HBRUSH white = CreateSolidBrush(kWhite);
    RECT row = {0, 5, sourceWidth, 6};
    FillRect(source, &row, white);
    DeleteObject(white);

    const int blits[][6] = {
        {2, 2, 16, 12, 0, 0},   {-5, -3, 16, 12, 0, 0}, {14, 10, 16, 12, 0, 0},
        {3, 3, 16, 12, -4, -2}, {3, 3, 16, 12, 6, 5},   {-6, 2, 40, 30, -3, -3},
        {4, 4, 5, 3, 10, 8},    {0, 0, 0, 5, 0, 0},     {22, 2, 8, 8, 0, 0},
    };
    for (const auto& blit : blits) {
        Scene scene = BeginScene(probe, 24, 18);
        BitBlt(scene.dc, blit[0], blit[1], blit[2], blit[3], source, blit[4], blit[5], SRCCOPY);
        EndScene(probe, scene,
                 Name("bitblt", blit[0] + 100, blit[1] + 100, blit[4] + 100, blit[5] + 100) + "_" +
                     std::to_string(blit[2]) + "x" + std::to_string(blit[3]));
    }
    SelectObject(source, oldSource);
    DeleteObject(sourceBitmap);
    DeleteDC(source);
}

// BitBlt within one DC where source and destination overlap, in every
// direction: each pixel must come from the picture as it was before the copy,
// never from rows or columns the copy has already overwritten.
void OverlappingBitBltScenes(Probe& probe) {
    const int blits[][6] = {
        {0, 2, 20, 12, 0, 0}, {0, 0, 20, 12, 0, 2}, {3, 0, 15, 16, 0, 0}, {0, 0, 15, 16, 3, 0},
        {2, 2, 16, 12, 0, 0}, {0, 0, 16, 12, 2, 2}, {0, 3, 16, 12, 2, 0}, {1, 0, 18, 16, 0, 0},
    };
    for (const auto& blit : blits) {
        Scene scene = BeginScene(probe, 20, 16);
        for (int y = 0; y < scene.height; ++y) {
            for (int x = 0; x < scene.width; ++x) {
                HBRUSH brush = CreateSolidBrush(kStaticColors[(x + 3 * y) % 16]);
                RECT pixel = {x, y, x + 1, y + 1};
                FillRect(scene.dc, &pixel, brush);
                DeleteObject(brush);
            }
        }
        BitBlt(scene.dc, blit[0], blit[1], blit[2], blit[3], scene.dc, blit[4], blit[5], SRCCOPY);
        EndScene(
            probe, scene,
            Name("bitblt_overlap", blit[0] + 100, blit[1] + 100, blit[4] + 100, blit[5] + 100) +
                "_" + std::to_string(blit[2]) + "x" + std::to_string(blit[3]));
    }
}

// Every static colour as a plain RGB and as a PALETTERGB colour, in brushes
// and pens: on both depths they are the same solid colour.
void StaticColorScenes(Probe& probe) {
    Scene scene = BeginScene(probe, 32, 16);
    for (int i = 0; i < 16; ++i) {
        const COLORREF colors[2] = {kStaticColors[i], 0x02000000u | kStaticColors[i]};
        for (int kind = 0; kind < 2; ++kind) {
            HBRUSH brush = CreateSolidBrush(colors[kind]);
            RECT cell = {i * 2 + kind, 0, i * 2 + kind + 1, 8};
            FillRect(scene.dc, &cell, brush);
            DeleteObject(brush);
            WithPenAndBrush(scene.dc, 1, colors[kind], colors[kind], [&] {
                MoveToEx(scene.dc, i * 2 + kind, 8, nullptr);
                LineTo(scene.dc, i * 2 + kind, 16);
            });
        }
    }
    EndScene(probe, scene, "static_colors");
}

// The two emblem bitmaps of the program's resources, loaded with LoadBitmapA
// and copied into scenes of their own size.
void EmblemScenes(Probe& probe) {
    for (int id : {131, 129}) {
        HBITMAP emblem = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id));
        if (!emblem) {
            std::fprintf(stderr, "gdi_probe: LoadBitmapA(%d) failed\n", id);
            ++probe.failures;
            continue;
        }
        BITMAP size;
        std::memset(&size, 0, sizeof(size));
        GetObjectA(emblem, sizeof(size), &size);
        HDC source = CreateCompatibleDC(probe.screen);
        HGDIOBJ old = SelectObject(source, emblem);
        Scene scene = BeginScene(probe, size.bmWidth + 4, size.bmHeight + 4);
        BitBlt(scene.dc, 2, 2, size.bmWidth, size.bmHeight, source, 0, 0, SRCCOPY);
        EndScene(probe, scene, "emblem_" + std::to_string(id));
        SelectObject(source, old);
        DeleteDC(source);
        DeleteObject(emblem);
    }
}

}  // namespace

// Writes every scene to the file named on the command line. Exit code 0 on
// success, 1 on failure with a one-line message.
int RunGdiProbe(const char* path) {
    FILE* out = std::fopen(path, "wb");
    if (!out) {
        std::fprintf(stderr, "gdi_probe: cannot write %s\n", path);
        return 1;
    }
    Probe probe{};
    probe.out = out;
    probe.screen = GetDC(nullptr);
    probe.releaseScreen = probe.screen != nullptr;
    if (!probe.screen) {
        probe.screen = CreateCompatibleDC(nullptr);
    }
    std::fprintf(out, "quorvel-gdi-probe %d\n", GetDeviceCaps(probe.screen, BITSPIXEL));
    RectangleScenes(probe);
    FillRectScenes(probe);
    LineScenes(probe);
    BitBltScenes(probe);
    OverlappingBitBltScenes(probe);
    StaticColorScenes(probe);
    EmblemScenes(probe);
    EllipseScenes(probe);
    if (probe.releaseScreen) {
        ReleaseDC(nullptr, probe.screen);
    } else {
        DeleteDC(probe.screen);
    }
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "gdi_probe: cannot write %s\n", path);
        return 1;
    }
    return probe.failures == 0 ? 0 : 1;
}

#ifndef QUORVEL_PROBE_NO_MAIN
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gdi_probe OUTPUT\n");
        return 2;
    }
    return RunGdiProbe(argv[1]);
}
#endif
