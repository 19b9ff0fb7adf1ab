// SPDX-License-Identifier: MIT
// GDI objects and device contexts: the handle table, stock objects, DC
// creation and selection, pens and brushes, the display depth.
#include <unordered_map>

#include "gdi/boundary.h"
#include "testing/failures.h"
#include "gdi/objects.h"
#include "testing/testing.h"

using quorvel::platform::AtBoundary;

namespace quorvel::platform::gdi {

namespace {

// Handles are never reused, so a stale one can never name a newer object.
uintptr_t g_nextHandle = 0x10000;
// The table owns each object through a unique_ptr, so the raw pointers that Lookup hands out
// survive a rehash when other objects are added. They dangle once RemoveObject erases their entry.
std::unordered_map<uintptr_t, std::unique_ptr<Object>>& Table() {
    static std::unordered_map<uintptr_t, std::unique_ptr<Object>> table;
    return table;
}

// Holds 8, 16 or 32. A 15-bit display is stored as 16 here, and the colour bits below tell 5-5-5
// from 5-6-5, so SetDisplayBitsPerPixel sets both together.
int g_displayBitsPerPixel = 32;
uint32_t g_displayColorBits = raster::kAllColorBits;

// The stock objects, made on first use.
struct Stock {
    HPEN blackPen;
    HPEN whitePen;
    HPEN nullPen;
    HBRUSH whiteBrush;
    HBRUSH blackBrush;
    HBRUSH nullBrush;
    HBITMAP bitmap;
    HPALETTE palette;
};

// The stock flag makes DeleteObject report success without removing the object, lets one bitmap
// sit in many DCs, and keeps the object out of LiveGdiObjects.
HGDIOBJ AddStock(std::unique_ptr<Object> object) {
    object->stock = true;
    return AddObject(std::move(object));
}

HGDIOBJ MakeStockPen(int style, COLORREF color) {
    auto object = std::make_unique<Object>();
    object->kind = Kind::Pen;
    object->pen = PenData{style, 1, color};
    return AddStock(std::move(object));
}

HGDIOBJ MakeStockBrush(UINT style, COLORREF color) {
    auto object = std::make_unique<Object>();
    object->kind = Kind::Brush;
    object->brush = BrushData{style, color};
    return AddStock(std::move(object));
}

// The lambda runs once, on the first call, and the handles stay the same from then on. Nothing
// inside it may call Stocks() again, because re-entering the initialisation of a static is
// undefined.
const Stock& Stocks() {
    static const Stock stock = [] {
        Stock made{};
        made.blackPen = static_cast<HPEN>(MakeStockPen(PS_SOLID, RGB(0, 0, 0)));
        made.whitePen = static_cast<HPEN>(MakeStockPen(PS_SOLID, RGB(255, 255, 255)));
        made.nullPen = static_cast<HPEN>(MakeStockPen(PS_NULL, 0));
        made.whiteBrush = static_cast<HBRUSH>(MakeStockBrush(BS_SOLID, RGB(255, 255, 255)));
        made.blackBrush = static_cast<HBRUSH>(MakeStockBrush(BS_SOLID, RGB(0, 0, 0)));
        made.nullBrush = static_cast<HBRUSH>(MakeStockBrush(BS_NULL, 0));

        auto bitmap = std::make_unique<Object>();
        bitmap->kind = Kind::Bitmap;
        bitmap->bitmap.width = 1;
        bitmap->bitmap.height = 1;
        bitmap->bitmap.bitsPerPixel = 32;
        // One pixel of 32 bits takes 4 bytes, which is both the whole row and the whole allocation
        // below.
        bitmap->bitmap.stride = 4;
        bitmap->bitmap.pixels.reset(raster::AllocatePixels(4));
        made.bitmap = static_cast<HBITMAP>(AddStock(std::move(bitmap)));

        // The default palette: the 20 static colours.
        auto palette = std::make_unique<Object>();
        palette->kind = Kind::Palette;
        const uint32_t* system = SystemPalette();
        for (int i = 0; i < 256; ++i) {
            // Slots 10 to 245 are left out because RealizePalette hands them to other palettes.
            // Logical entries are therefore packed: slot 9 is entry 9, but slot 246 becomes entry
            // 10, and systemIndex[10] holds 246 to lead back to it.
            if (i < 10 || i >= 246) {
                const uint32_t rgb = system[i];
                // System colours are 0x00RRGGBB and the cast keeps the low byte, so 0xA6CAF0
                // splits into red 0xA6, green 0xCA and blue 0xF0.
                palette->palette.entries.push_back(PALETTEENTRY{static_cast<BYTE>(rgb >> 16),
                                                                static_cast<BYTE>(rgb >> 8),
                                                                static_cast<BYTE>(rgb), 0});
                palette->palette.systemIndex.push_back(static_cast<uint8_t>(i));
            }
        }
        // Set by hand because RealizePalette refuses stock palettes. With it, colour lookup uses
        // the slots recorded above instead of searching for the nearest static colour.
        palette->palette.realized = true;
        made.palette = static_cast<HPALETTE>(AddStock(std::move(palette)));
        return made;
    }();
    return stock;
}

// Takes `object` out of a DC's slot: the selection count drops.
void Release(HGDIOBJ handle) {
    // Pens, brushes and palettes are counted, since several DCs may hold the same one. A bitmap
    // has a single owner, so its back pointer is cleared instead. A handle that is null or no
    // longer in the table matches nothing and is ignored.
    for (Kind kind : {Kind::Pen, Kind::Brush, Kind::Palette}) {
        if (Object* object = Lookup(handle, kind)) {
            --object->selections;
            return;
        }
    }
    if (Object* bitmap = Lookup(handle, Kind::Bitmap)) {
        bitmap->bitmap.selectedInto = nullptr;
    }
}

// Makes a DC with the stock pen, brush, palette and (memory DCs) bitmap.
HDC MakeDc(bool window, Surface* surface, const RECT& clip, PixelSink* sink) {
    const Stock& stock = Stocks();
    auto object = std::make_unique<Object>();
    object->kind = Kind::Dc;
    object->dc.window = window;
    object->dc.surface = surface;
    object->dc.sink = sink;
    object->dc.clip = clip;
    object->dc.pen = stock.blackPen;
    object->dc.brush = stock.whiteBrush;
    object->dc.palette = stock.palette;
    // The stock bitmap's selectedInto is left null, because every new memory DC starts with this
    // same bitmap.
    object->dc.bitmap = window ? nullptr : stock.bitmap;
    HDC dc = static_cast<HDC>(AddObject(std::move(object)));
    // The counts go up only after AddObject has succeeded, so an allocation failure there leaves
    // no selection without a DC behind it. The lookups find their objects because DeleteObject
    // keeps stock objects in the table.
    Lookup(stock.blackPen, Kind::Pen)->selections++;
    Lookup(stock.whiteBrush, Kind::Brush)->selections++;
    Lookup(stock.palette, Kind::Palette)->selections++;
    return dc;
}

// Drops a DC and lets go of everything selected into it.
void FreeDc(HDC handle) {
    Object* object = Lookup(handle, Kind::Dc);
    if (!object) {
        return;
    }
    // The slots are read through `object`, so they must be released before RemoveObject destroys
    // it. Without these releases DeleteObject would go on refusing the pens, brushes and bitmaps
    // this DC held.
    Release(object->dc.pen);
    Release(object->dc.brush);
    Release(object->dc.palette);
    if (object->dc.bitmap) {
        Release(object->dc.bitmap);
    }
    RemoveObject(handle);
}

}  // namespace

// The kind must match too, so a brush handle passed where a pen is expected gives null just like
// an unknown one. The table keeps ownership of the result.
Object* Lookup(const void* handle, Kind kind) {
    auto& table = Table();
    auto found = table.find(reinterpret_cast<uintptr_t>(handle));
    if (found == table.end() || found->second->kind != kind) {
        return nullptr;
    }
    return found->second.get();
}

void* AddObject(std::unique_ptr<Object> object) {
    // Handles run 0x10000, 0x10004, 0x10008 and so on. They are table keys cast to pointers, not
    // addresses, and must not be dereferenced. The counter moves before the insertion, so a failed
    // insertion skips a number rather than reusing it.
    const uintptr_t handle = g_nextHandle;
    g_nextHandle += 4;
    Table().emplace(handle, std::move(object));
    return reinterpret_cast<void*>(handle);
}

void RemoveObject(const void* handle) {
    Table().erase(reinterpret_cast<uintptr_t>(handle));
}

HBITMAP StockBitmap() {
    return Stocks().bitmap;
}

// The pixmap only borrows the pixels, so it must not outlive the bitmap.
raster::Pixmap BitmapPixmap(const BitmapData& data) {
    return raster::Pixmap{data.pixels.get(), data.width, data.height, data.stride,
                          raster::FormatOfDepth(data.bitsPerPixel)};
}

raster::Pixmap TargetShape(const Object& dc) {
    if (dc.dc.window) {
        return *dc.dc.surface;
    }
    // The lookup relies on the DC's bitmap being live, which holds because DeleteObject refuses a
    // bitmap that is selected and leaves the stock one in place.
    return BitmapPixmap(Lookup(dc.dc.bitmap, Kind::Bitmap)->bitmap);
}

raster::Pixmap TargetPixmap(const Object& dc) {
    if (dc.dc.window) {
        return *dc.dc.surface;
    }
    BitmapData& data = Lookup(dc.dc.bitmap, Kind::Bitmap)->bitmap;
    // Queued calls have to reach the pixels before the caller touches them. Otherwise the caller
    // would read an old picture, or have its own writes painted over when the queue is drawn
    // later.
    DrawPending(data);
    data.drawn = true;  // the caller may write
    return BitmapPixmap(data);
}

uint32_t TargetColorBits(const Object& dc) {
    // A window follows the display setting as it is now, while a bitmap uses the colour bits
    // stored with it, which a later change of display depth does not alter.
    if (dc.dc.window) {
        return DisplayColorBits();
    }
    return Lookup(dc.dc.bitmap, Kind::Bitmap)->bitmap.colorBits;
}

int SurfaceBitsPerPixel(const Surface& surface) {
    if (surface.format == raster::Format::Indexed8) {
        return 8;
    }
    // A surface that is not indexed reports 32 even while the display is set to 8.
    return DisplayBitsPerPixel() == 16 ? 16 : 32;
}

raster::Rect TargetClip(const Object& dc) {
    if (dc.dc.window) {
        return raster::Rect{dc.dc.clip.left, dc.dc.clip.top, dc.dc.clip.right, dc.dc.clip.bottom};
    }
    // A memory DC's own clip rectangle is empty, so the limit is the full extent of the selected
    // bitmap: 1 x 1 until another one is selected.
    const Object* bitmap = Lookup(dc.dc.bitmap, Kind::Bitmap);
    return raster::Rect{0, 0, bitmap->bitmap.width, bitmap->bitmap.height};
}

}  // namespace quorvel::platform::gdi

namespace quorvel::platform {

void SetDisplayBitsPerPixel(int bitsPerPixel) {
    // For example, 15 gives depth 16 with 5-5-5 colour bits, 16 gives depth 16 with 5-6-5, and 24
    // or any other value gives depth 32 with all colour bits.
    const bool highColor = bitsPerPixel == 15 || bitsPerPixel == 16;
    gdi::g_displayBitsPerPixel = bitsPerPixel == 8 ? 8 : highColor ? 16 : 32;
    gdi::g_displayColorBits = bitsPerPixel == 15   ? raster::k555ColorBits
                              : bitsPerPixel == 16 ? raster::k565ColorBits
                                                   : raster::kAllColorBits;
}

int DisplayBitsPerPixel() {
    return gdi::g_displayBitsPerPixel;
}

uint32_t DisplayColorBits() {
    return gdi::g_displayColorBits;
}

// The DC stores the surface and sink pointers without owning them. The surface must outlive the
// DC, since TargetPixmap and GetDeviceCaps dereference it.
HDC CreateSurfaceDC(Surface* surface, const RECT& clip, PixelSink* sink) {
    if (!surface) {
        return nullptr;
    }
    return gdi::MakeDc(true, surface, clip, sink);
}

void DestroySurfaceDC(HDC dc) {
    gdi::Object* object = gdi::Lookup(dc, gdi::Kind::Dc);
    // Memory DCs are ignored here and go through DeleteDC, which in turn refuses window DCs.
    if (object && object->dc.window) {
        gdi::FreeDc(dc);
    }
}

}  // namespace quorvel::platform

namespace quorvel::testing {

// Counts the objects callers have created and not yet deleted: one memory DC with one created pen
// gives 2. Stock objects and window DCs are left out.
int LiveGdiObjects() {
    int live = 0;
    for (const auto& entry : quorvel::platform::gdi::Table()) {
        const auto& object = *entry.second;
        if (!object.stock &&
            !(object.kind == quorvel::platform::gdi::Kind::Dc && object.dc.window)) {
            ++live;
        }
    }
    return live;
}

}  // namespace quorvel::testing

using quorvel::platform::gdi::Kind;
using quorvel::platform::gdi::Lookup;
using quorvel::platform::gdi::Object;

// A memory DC compatible with the display (or with `dc`, which must be live).
HDC CreateCompatibleDC(HDC dc) {
    return AtBoundary(HDC{}, [&]() -> HDC {
        // Null is accepted and stands for the display. A given DC is only checked for being live;
        // nothing is copied from it, so the new DC starts with the stock 1 x 1 bitmap whatever
        // that DC draws into.
        if (dc && !Lookup(dc, Kind::Dc)) {
            return nullptr;
        }
        if (quorvel::platform::ShouldFail(quorvel::testing::FailingCall::CreateCompatibleDC)) {
            return nullptr;
        }
        return quorvel::platform::gdi::MakeDc(false, nullptr, RECT{0, 0, 0, 0}, nullptr);
    });
}

// Deletes a memory DC; window DCs belong to their window and are refused.
BOOL DeleteDC(HDC dc) {
    return AtBoundary(FALSE, [&]() -> BOOL {
        Object* object = Lookup(dc, Kind::Dc);
        if (!object || object->dc.window) {
            return FALSE;
        }
        quorvel::platform::gdi::FreeDc(dc);
        return TRUE;
    });
}

// Puts a pen, brush or bitmap into the DC and returns the one it replaces.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ handle) {
    return AtBoundary(HGDIOBJ{}, [&]() -> HGDIOBJ {
        Object* target = Lookup(dc, Kind::Dc);
        if (!target || !handle) {
            return nullptr;
        }
        HGDIOBJ previous = nullptr;
        // A handle has one kind, so at most one branch matches. Palettes match none and return
        // null; they go through SelectPalette.
        if (Object* pen = Lookup(handle, Kind::Pen)) {
            previous = target->dc.pen;
            // Counting the new pen before releasing the old one keeps the count right when both
            // are the same: it goes from 1 to 2 and back to 1.
            ++pen->selections;
            target->dc.pen = handle;
        } else if (Object* brush = Lookup(handle, Kind::Brush)) {
            previous = target->dc.brush;
            ++brush->selections;
            target->dc.brush = handle;
        } else if (Object* bitmap = Lookup(handle, Kind::Bitmap)) {
            // Only memory DCs take bitmaps, and a bitmap sits in one DC at a time.
            if (target->dc.window) {
                return nullptr;
            }
            // This has to come before the ownership test, which would refuse a bitmap already in
            // this very DC. Going on would also let Release clear the owner of a bitmap that is
            // still selected.
            if (target->dc.bitmap == handle) {
                return handle;
            }
            if (bitmap->bitmap.selectedInto && !bitmap->stock) {
                return nullptr;
            }
            previous = target->dc.bitmap;
            if (!bitmap->stock) {
                bitmap->bitmap.selectedInto = dc;
            }
            target->dc.bitmap = handle;
        } else {
            return nullptr;
        }
        // The old object leaves the DC but stays in the table, so the caller can select it again
        // or delete it. A replaced bitmap becomes free for another DC.
        quorvel::platform::gdi::Release(previous);
        return previous;
    });
}

// Deletes a pen, brush, bitmap or palette that no DC holds. Stock objects
// stay (and report success, as on Windows).
BOOL DeleteObject(HGDIOBJ handle) {
    return AtBoundary(FALSE, [&]() -> BOOL {
        // DCs are not in this list, so a DC handle ends in FALSE.
        for (Kind kind : {Kind::Pen, Kind::Brush, Kind::Bitmap, Kind::Palette}) {
            Object* object = Lookup(handle, kind);
            if (!object) {
                continue;
            }
            if (object->stock) {
                return TRUE;
            }
            // The count covers pens, brushes and palettes, the back pointer covers bitmaps; the
            // one that does not apply keeps its empty default. A caller must first select
            // something else into the DC, then delete.
            if (object->selections > 0 || object->bitmap.selectedInto) {
                return FALSE;
            }
            quorvel::platform::gdi::RemoveObject(handle);
            return TRUE;
        }
        return FALSE;
    });
}

// BITSPIXEL: the surface's depth for window DCs, the display's for memory
// DCs (16 on a 15-bit display, as on Windows); PLANES: 1.
int GetDeviceCaps(HDC dc, int index) {
    Object* object = Lookup(dc, Kind::Dc);
    if (!object) {
        return 0;
    }
    switch (index) {
    case BITSPIXEL:
        if (object->dc.window) {
            return quorvel::platform::gdi::SurfaceBitsPerPixel(*object->dc.surface);
        }
        // The selected bitmap's own depth is not consulted.
        return quorvel::platform::DisplayBitsPerPixel();
    case PLANES: return 1;
    default: return 0;
    }
}

// A solid pen (PS_SOLID) or PS_NULL. Widths up to 256 pixels; wider ones
// fail, so that a wide outline can never take unbounded time or memory.
HPEN CreatePen(int style, int width, COLORREF color) {
    return AtBoundary(HPEN{}, [&]() -> HPEN {
        if ((style != PS_SOLID && style != PS_NULL) ||
            width > quorvel::platform::gdi::kMaxPenWidth) {
            return nullptr;
        }
        auto object = std::make_unique<Object>();
        object->kind = Kind::Pen;
        // A width of 0 or less becomes 1, and 256 is the largest accepted. The colour is kept as a
        // COLORREF and turned into a pixel value per DC by DeviceValue, so one pen can give
        // different pixels on different targets.
        object->pen = quorvel::platform::gdi::PenData{style, width < 1 ? 1 : width, color};
        return static_cast<HPEN>(quorvel::platform::gdi::AddObject(std::move(object)));
    });
}

// A solid brush of `color`.
HBRUSH CreateSolidBrush(COLORREF color) {
    return AtBoundary(HBRUSH{}, [&]() -> HBRUSH {
        auto object = std::make_unique<Object>();
        object->kind = Kind::Brush;
        object->brush = quorvel::platform::gdi::BrushData{BS_SOLID, color};
        return static_cast<HBRUSH>(quorvel::platform::gdi::AddObject(std::move(object)));
    });
}

// A solid or null brush; other styles are not supported and fail.
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    return AtBoundary(HBRUSH{}, [&]() -> HBRUSH {
        if (!brush || (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_NULL)) {
            return nullptr;
        }
        auto object = std::make_unique<Object>();
        object->kind = Kind::Brush;
        object->brush = quorvel::platform::gdi::BrushData{brush->lbStyle, brush->lbColor};
        return static_cast<HBRUSH>(quorvel::platform::gdi::AddObject(std::move(object)));
    });
}

// The stock pens, brushes, and the default palette.
HGDIOBJ GetStockObject(int index) {
    return AtBoundary(HGDIOBJ{}, [&]() -> HGDIOBJ {
        // The handles returned are shared and no selection is counted here. The stock bitmap has
        // no index in this switch; StockBitmap returns it.
        const auto& stock = quorvel::platform::gdi::Stocks();
        switch (index) {
        case WHITE_BRUSH: return stock.whiteBrush;
        case BLACK_BRUSH: return stock.blackBrush;
        case NULL_BRUSH: return stock.nullBrush;
        case WHITE_PEN: return stock.whitePen;
        case BLACK_PEN: return stock.blackPen;
        case NULL_PEN: return stock.nullPen;
        case DEFAULT_PALETTE: return stock.palette;
        default: return nullptr;
        }
    });
}
