// SPDX-License-Identifier: MIT
// resource_probe.exe: loads every resource of quorvel.rc through the Windows loader,
// as the program does, and prints what it finds, one "name value..." per line, for
// the Wine test to compare. Linked with quorvel.rc.
#include <windows.h>

#include <cstdio>
#include <map>

#include "resource.h"

namespace {

const WORD kJapanese = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);     // 1041
const WORD kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);  // 1033

// Prints a loaded bitmap's size, its colours as RRGGBB=count, and the rows that are
// red all across (the rule), which shows that the rows come out top-down.
void PrintBitmap(HINSTANCE instance, const char* name, int id) {
    HBITMAP bitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(id));
    if (!bitmap) {
        std::printf("%s missing\n", name);
        return;
    }
    BITMAP info = {};
    GetObjectA(bitmap, sizeof info, &info);
    std::printf("%s size %ldx%ld\n", name, long(info.bmWidth), long(info.bmHeight));
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    std::map<COLORREF, int> counts;
    std::printf("%s red-rows", name);
    for (int y = 0; y < info.bmHeight; ++y) {
        int red = 0;
        for (int x = 0; x < info.bmWidth; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            ++counts[c];
            red += c == RGB(255, 0, 0);
        }
        if (red == info.bmWidth) std::printf(" %d", y);
    }
    std::printf("\n%s colours", name);
    for (const auto& entry : counts) {
        const COLORREF c = entry.first;
        std::printf(" %02X%02X%02X=%d", GetRValue(c), GetGValue(c), GetBValue(c), entry.second);
    }
    std::printf("\n");
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    DeleteObject(bitmap);
}

// Prints whether the resource exists in the given language, and its size.
void PrintLanguage(const char* name, LPCSTR type, int id, WORD language) {
    HRSRC found = FindResourceExA(nullptr, type, MAKEINTRESOURCEA(id), language);
    std::printf("%s language %u %s %lu\n", name, unsigned(language), found ? "found" : "missing",
                found ? static_cast<unsigned long>(SizeofResource(nullptr, found)) : 0ul);
}

}  // namespace

int main() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    char text[100];
    const int titleLength = LoadStringA(instance, IDS_WINDOW_TITLE, text, sizeof text);
    std::printf("title %d %s\n", titleLength, titleLength > 0 ? text : "");
    const int classLength = LoadStringA(instance, IDS_WINDOW_CLASS, text, sizeof text);
    std::printf("class %d %s\n", classLength, classLength > 0 ? text : "");

    HICON icon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_PATTERN));
    ICONINFO iconInfo = {};
    if (icon && GetIconInfo(icon, &iconInfo)) {
        BITMAP colour = {};
        GetObjectA(iconInfo.hbmColor, sizeof colour, &colour);
        std::printf("icon %ldx%ld\n", long(colour.bmWidth), long(colour.bmHeight));
        // A few pixels of the picture: a corner outside it, cabinet edges, the lime lamp.
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, iconInfo.hbmMask);
        std::printf("icon transparent (0,0) %d (16,12) %d\n", GetPixel(dc, 0, 0) != 0,
                    GetPixel(dc, 16, 12) != 0);
        SelectObject(dc, iconInfo.hbmColor);
        const int points[][2] = {{3, 1}, {29, 26}, {24, 24}, {16, 4}};
        std::printf("icon pixels");
        for (const auto& p : points) {
            const COLORREF c = GetPixel(dc, p[0], p[1]);
            std::printf(" (%d,%d)=%02X%02X%02X", p[0], p[1], GetRValue(c), GetGValue(c),
                        GetBValue(c));
        }
        std::printf("\n");
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(iconInfo.hbmColor);
        DeleteObject(iconInfo.hbmMask);
    } else {
        std::printf("icon missing\n");
    }
    PrintBitmap(instance, "small", IDB_EMBLEM_SMALL);
    PrintBitmap(instance, "large", IDB_EMBLEM_LARGE);
    PrintBitmap(instance, "font", IDB_HELP_FONT);

    // Strings live in blocks of 16: 103 and 109 are both in block 7.
    PrintLanguage("strings", MAKEINTRESOURCEA(6), IDS_WINDOW_TITLE / 16 + 1, kJapanese);
    PrintLanguage("icon-group", MAKEINTRESOURCEA(14), IDI_PATTERN, kJapanese);
    PrintLanguage("icon-image", MAKEINTRESOURCEA(3), 1, kJapanese);
    PrintLanguage("small", MAKEINTRESOURCEA(2), IDB_EMBLEM_SMALL, kJapanese);
    PrintLanguage("large", MAKEINTRESOURCEA(2), IDB_EMBLEM_LARGE, kJapanese);
    PrintLanguage("font", MAKEINTRESOURCEA(2), IDB_HELP_FONT, kJapanese);
    PrintLanguage("manifest", MAKEINTRESOURCEA(24), 1, kEnglishUs);
    std::fflush(stdout);
    return 0;
}
