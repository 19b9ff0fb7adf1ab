// SPDX-License-Identifier: MIT
// Colour at the display's depth: the system palette of an 8-bit display,
// logical palettes and their realisation, and how a COLORREF becomes a pixel.
#include <cstring>

#include "gdi/boundary.h"
#include "testing/failures.h"
#include "gdi/objects.h"

using quorvel::platform::AtBoundary;

namespace quorvel::platform {

namespace {

// The 20 static colours as 0x00RRGGBB: indices 0-9 and 246-255.
constexpr uint32_t kStaticLow[10] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
                                     0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0};
constexpr uint32_t kStaticHigh[10] = {0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
                                      0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
constexpr int kFirstFree = 10;
constexpr int kLastFree = 245;

struct SystemPaletteState {
    uint32_t colors[256];
    bool used[256];
};

SystemPaletteState& State() {
    static SystemPaletteState state = [] {
        SystemPaletteState made{};
        for (int i = 0; i < 10; ++i) {
            made.colors[i] = kStaticLow[i];
            made.colors[246 + i] = kStaticHigh[i];
            made.used[i] = true;
            made.used[246 + i] = true;
        }
        return made;
    }();
    return state;
}

// Squared distance of two 0x00RRGGBB colours.
uint32_t EntryRgb(const PALETTEENTRY& entry) {
    return raster::PackRgb(entry.peRed, entry.peGreen, entry.peBlue);
}

uint32_t ColorRefRgb(COLORREF color) {
    return raster::PackRgb(GetRValue(color), GetGValue(color), GetBValue(color));
}

// The system index of the realised (or, unrealised, the nearest static)
// colour of logical entry `index`.
uint8_t SystemIndexOf(const gdi::PaletteData& palette, size_t index) {
    if (palette.realized && index < palette.systemIndex.size()) {
        return palette.systemIndex[index];
    }
    return gdi::NearestStaticIndex(EntryRgb(palette.entries[index]));
}

}  // namespace

const uint32_t* SystemPalette() {
    return State().colors;
}

namespace gdi {

uint8_t NearestStaticIndex(uint32_t rgb) {
    const uint32_t* colors = State().colors;
    return static_cast<uint8_t>(raster::NearestColor(256, rgb, [colors](int i) -> int64_t {
        return i >= kFirstFree && i <= kLastFree ? int64_t{-1} : int64_t{colors[i]};
    }));
}

uint32_t PixelToRgb(uint32_t value, raster::Format format) {
    if (format == raster::Format::Indexed8) {
        return State().colors[value & 0xFF];
    }
    return value & 0xFFFFFF;
}

uint32_t DeviceValue(const Object& dc, COLORREF color) {
    const raster::Format format = TargetShape(dc).format;
    const Object* selected = Lookup(dc.dc.palette, Kind::Palette);
    const PaletteData* palette = selected ? &selected->palette : nullptr;
    const uint32_t kind = color >> 24;
    // PALETTEINDEX: an entry of the selected palette by number.
    if (kind == 0x01 && palette && !palette->entries.empty()) {
        size_t index = color & 0xFFFF;
        if (index >= palette->entries.size()) {
            index = 0;
        }
        if (format == raster::Format::Indexed8) {
            return SystemIndexOf(*palette, index);
        }
        return EntryRgb(palette->entries[index]) & TargetColorBits(dc);
    }
    const uint32_t rgb = ColorRefRgb(color);
    if (format != raster::Format::Indexed8) {
        return rgb & TargetColorBits(dc);
    }
    // PALETTERGB: the nearest entry of the selected logical palette, solid.
    if (kind == 0x02 && palette && !palette->entries.empty()) {
        const int best = raster::NearestColor(
            static_cast<int>(palette->entries.size()), rgb,
            [palette](int i) -> int64_t { return EntryRgb(palette->entries[i]); });
        return SystemIndexOf(*palette, static_cast<size_t>(best));
    }
    return NearestStaticIndex(rgb);
}

}  // namespace gdi
}  // namespace quorvel::platform

using quorvel::platform::gdi::Kind;
using quorvel::platform::gdi::Lookup;
using quorvel::platform::gdi::Object;

// A logical palette holding the given entries (1 to 1024 of them).
HPALETTE CreatePalette(const LOGPALETTE* palette) {
    return AtBoundary(HPALETTE{}, [&]() -> HPALETTE {
        if (!palette || palette->palNumEntries == 0 || palette->palNumEntries > 1024 ||
            palette->palVersion != 0x300) {
            return nullptr;
        }
        if (quorvel::platform::ShouldFail(quorvel::testing::FailingCall::CreatePalette)) {
            return nullptr;
        }
        auto object = std::make_unique<Object>();
        object->kind = Kind::Palette;
        object->palette.entries.assign(palette->palPalEntry,
                                       palette->palPalEntry + palette->palNumEntries);
        return static_cast<HPALETTE>(quorvel::platform::gdi::AddObject(std::move(object)));
    });
}

// Grows or shrinks a palette; new entries are black. Realisation is undone.
BOOL ResizePalette(HPALETTE palette, UINT entries) {
    return AtBoundary(FALSE, [&]() -> BOOL {
        Object* object = Lookup(palette, Kind::Palette);
        if (!object || object->stock || entries == 0 || entries > 1024) {
            return FALSE;
        }
        object->palette.entries.resize(entries, PALETTEENTRY{0, 0, 0, 0});
        object->palette.systemIndex.clear();
        object->palette.realized = false;
        return TRUE;
    });
}

// Overwrites entries start..start+count-1 (cut at the palette's end); returns
// how many were set.
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
    return AtBoundary(0u, [&]() -> UINT {
        Object* object = Lookup(palette, Kind::Palette);
        if (!object || object->stock || !entries) {
            return 0;
        }
        auto& stored = object->palette.entries;
        if (start >= stored.size()) {
            return 0;
        }
        if (count > stored.size() - start) {
            count = static_cast<UINT>(stored.size() - start);
        }
        std::memcpy(&stored[start], entries, count * sizeof(PALETTEENTRY));
        object->palette.systemIndex.clear();
        object->palette.realized = false;
        return count;
    });
}

// Copies entries out; with null `entries`, returns the palette's size.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
    return AtBoundary(0u, [&]() -> UINT {
        Object* object = Lookup(palette, Kind::Palette);
        if (!object) {
            return 0;
        }
        const auto& stored = object->palette.entries;
        if (!entries) {
            return static_cast<UINT>(stored.size());
        }
        if (start >= stored.size()) {
            return 0;
        }
        if (count > stored.size() - start) {
            count = static_cast<UINT>(stored.size() - start);
        }
        std::memcpy(entries, &stored[start], count * sizeof(PALETTEENTRY));
        return count;
    });
}

// Selects a logical palette into a DC and returns the previous one.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL /*forceBackground*/) {
    return AtBoundary(HPALETTE{}, [&]() -> HPALETTE {
        Object* target = Lookup(dc, Kind::Dc);
        Object* object = Lookup(palette, Kind::Palette);
        if (!target || !object) {
            return nullptr;
        }
        HPALETTE previous = target->dc.palette;
        if (previous == palette) {
            return previous;
        }
        ++object->selections;
        if (Object* old = Lookup(previous, Kind::Palette)) {
            --old->selections;
        }
        target->dc.palette = palette;
        return previous;
    });
}

// Maps the DC's logical palette into the system palette of an 8-bit
// display: an entry whose colour the system palette already holds shares
// that slot, others take free slots 10-245, and when those run out the
// nearest colour present. Returns the number of entries mapped.
UINT RealizePalette(HDC dc) {
    return AtBoundary(0u, [&]() -> UINT {
        Object* target = Lookup(dc, Kind::Dc);
        if (!target) {
            return 0;
        }
        Object* object = Lookup(target->dc.palette, Kind::Palette);
        if (!object || object->stock) {
            return 0;
        }
        auto& state = quorvel::platform::State();
        auto& palette = object->palette;
        palette.systemIndex.assign(palette.entries.size(), 0);
        for (size_t i = 0; i < palette.entries.size(); ++i) {
            const uint32_t rgb = quorvel::platform::EntryRgb(palette.entries[i]);
            int found = -1;
            for (int slot = 0; slot < 256 && found < 0; ++slot) {
                if (state.used[slot] && state.colors[slot] == rgb) {
                    found = slot;
                }
            }
            for (int slot = quorvel::platform::kFirstFree;
                 found < 0 && slot <= quorvel::platform::kLastFree; ++slot) {
                if (!state.used[slot]) {
                    state.used[slot] = true;
                    state.colors[slot] = rgb;
                    found = slot;
                }
            }
            if (found < 0) {
                found = quorvel::raster::NearestColor(
                    256, rgb, [&state](int slot) -> int64_t { return state.colors[slot]; });
            }
            palette.systemIndex[i] = static_cast<uint8_t>(found);
        }
        palette.realized = true;
        return static_cast<UINT>(palette.entries.size());
    });
}
