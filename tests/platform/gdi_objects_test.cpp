// SPDX-License-Identifier: MIT
// GDI objects and handles: selection, deletion, stale handles, the live
// count, the failure switch, bitmaps and their read-back, LoadBitmapA.
#include <climits>
#include <cstring>
#include <functional>

#include "canvas.h"
#include "resource.h"
#include "user/resources.h"

namespace quorvel::gdi_test {
namespace {

using quorvel::testing::FailCall;
using quorvel::testing::FailingCall;
using quorvel::testing::LiveGdiObjects;

// Selecting a new object hands back the one it displaces, so the three stock results double as the
// values that restore the DC. They must be selected back before the DeleteObject calls, which are
// refused while an object is still selected.
TEST_F(GdiTest, SelectObjectReturnsThePreviousObjectOfItsKind) {
    HDC dc = CreateCompatibleDC(nullptr);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
    const HGDIOBJ stockPen = SelectObject(dc, pen);
    const HGDIOBJ stockBrush = SelectObject(dc, brush);
    const HGDIOBJ stockBitmap = SelectObject(dc, bitmap);
    EXPECT_EQ(stockPen, GetStockObject(BLACK_PEN));
    EXPECT_EQ(stockBrush, GetStockObject(WHITE_BRUSH));
    // GetStockObject has no constant for a memory DC's initial bitmap, so its identity can't be
    // checked here. Selecting it back below shows that the handle is usable.
    EXPECT_NE(stockBitmap, nullptr);
    EXPECT_EQ(SelectObject(dc, stockPen), pen);
    EXPECT_EQ(SelectObject(dc, stockBrush), brush);
    EXPECT_EQ(SelectObject(dc, stockBitmap), bitmap);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteDC(dc));
}

// Each kind of object, while selected into a DC, cannot be deleted; once
// selected out it can, and its handle is then dead for every call.
TEST_F(GdiTest, DeleteObjectRefusesSelectedObjectsAndStaleHandlesFailCleanly) {
    struct Case {
        const char* name;
        // The DC is passed in because a compatible bitmap needs one; the pen and brush makers
        // ignore it. None of the makers captures anything, so a plain function pointer is enough.
        HGDIOBJ (*make)(HDC);
    };
    const Case cases[] = {
        {"pen", [](HDC) -> HGDIOBJ { return CreatePen(PS_SOLID, 3, RGB(1, 2, 3)); }},
        {"brush", [](HDC) -> HGDIOBJ { return CreateSolidBrush(RGB(1, 2, 3)); }},
        {"bitmap", [](HDC dc) -> HGDIOBJ { return CreateCompatibleBitmap(dc, 3, 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ object = c.make(dc);
        ASSERT_NE(object, nullptr);
        // The displaced object is kept for two uses: selecting it back frees the new object for
        // deletion, and later it serves as a probe for the deleted DC.
        HGDIOBJ previous = SelectObject(dc, object);
        ASSERT_NE(previous, nullptr);
        EXPECT_FALSE(DeleteObject(object)) << "deleted while selected";
        // Getting the same handle back shows that the refused deletion left the object alive and
        // still selected.
        EXPECT_EQ(SelectObject(dc, previous), object);
        EXPECT_TRUE(DeleteObject(object));
        // Nothing is created between the first deletion and these probes, so the handle can't have
        // been given to a new object in the meantime.
        EXPECT_FALSE(DeleteObject(object)) << "deleted twice";
        EXPECT_EQ(SelectObject(dc, object), nullptr) << "stale handle selected";
        // With a null buffer GetObjectA returns the size it would need for a live object, so 0
        // here means that the handle itself was rejected.
        EXPECT_EQ(GetObjectA(object, 0, nullptr), 0);
        EXPECT_TRUE(DeleteDC(dc));
        EXPECT_FALSE(DeleteDC(dc)) << "DC deleted twice";
        // In the pen and brush cases this is a stock object, which outlives the DC, so the null
        // result comes from the dead DC and not from the object.
        EXPECT_EQ(SelectObject(dc, previous), nullptr);
        EXPECT_FALSE(Rectangle(dc, 0, 0, 2, 2));
        EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
    }
    // Handles that never were, or of another kind.
    HBRUSH brush = CreateSolidBrush(0);
    // The brush is a live handle of the wrong kind, so checking that a handle exists is not
    // enough; its kind has to match as well.
    EXPECT_EQ(SelectObject(reinterpret_cast<HDC>(brush), brush), nullptr);
    EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(brush)));
    EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(uintptr_t{0x1234567})));
    EXPECT_FALSE(DeleteObject(nullptr));
    EXPECT_EQ(CreateCompatibleDC(reinterpret_cast<HDC>(brush)), nullptr);
    // Succeeds only if the calls above that took the brush for a DC, DeleteDC among them, left it
    // alive.
    EXPECT_TRUE(DeleteObject(brush));
}

// The DC is deleted with a bitmap, pen and palette still selected. The deletions that follow
// succeed only if DeleteDC both lets go of the objects and leaves them undestroyed, since a
// selected or dead handle would be refused.
TEST_F(GdiTest, DeletingADCReleasesWhatItHeld) {
    HDC dc = CreateCompatibleDC(nullptr);
    HPALETTE palette = nullptr;
    {
        // LOGPALETTE declares room for one entry, so a one-colour palette needs no extra
        // allocation. The description goes out of scope before the palette is selected, so the
        // handle has to work without it.
        LOGPALETTE one{0x300, 1, {{10, 20, 30, 0}}};
        palette = CreatePalette(&one);
    }
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 2, 2);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    SelectObject(dc, bitmap);
    SelectObject(dc, pen);
    SelectPalette(dc, palette, FALSE);
    // Palettes go in through SelectPalette, not SelectObject, so the table of kinds in the test
    // above can't cover this refusal.
    EXPECT_FALSE(DeleteObject(palette));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(palette));
}

TEST_F(GdiTest, ABitmapSitsInOneDCAtATime) {
    HDC first = CreateCompatibleDC(nullptr);
    HDC second = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(first, 2, 2);
    HGDIOBJ old = SelectObject(first, bitmap);
    // The refused selection returns null and must not disturb the first DC, which still holds the
    // bitmap.
    EXPECT_EQ(SelectObject(second, bitmap), nullptr);
    SelectObject(first, old);
    // The same call as the refused one; what changed is that the first DC gave the bitmap up. The
    // result replaces the old value so that the second DC can give it up too before it is deleted.
    old = SelectObject(second, bitmap);
    EXPECT_NE(old, nullptr);
    SelectObject(second, old);
    DeleteObject(bitmap);
    DeleteDC(first);
    DeleteDC(second);
}

// Every kind of object made by the program counts until deleted; stock
// objects and window DCs never count.
TEST_F(GdiTest, LiveGdiObjectsCountsWhatTheProgramMade) {
    // Counts are compared with this starting value, so objects already alive when the test begins
    // don't matter.
    const int before = LiveGdiObjects();
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 2, 2);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    HBRUSH brush = CreateSolidBrush(0);
    LOGPALETTE one{0x300, 1, {{0, 0, 0, 0}}};
    HPALETTE palette = CreatePalette(&one);
    // The five are the memory DC, bitmap, pen, brush and palette.
    EXPECT_EQ(LiveGdiObjects(), before + 5);
    GetStockObject(NULL_BRUSH);
    uint32_t pixels[4] = {};
    // Two 4-byte pixels make a stride of 8 bytes, and two such rows fill the four-element array
    // exactly.
    quorvel::platform::Surface surface{reinterpret_cast<uint8_t*>(pixels), 2, 2, 8,
                                       quorvel::platform::PixelFormat::BGRx8888};
    HDC window = quorvel::platform::CreateSurfaceDC(&surface, RECT{0, 0, 2, 2});
    EXPECT_EQ(LiveGdiObjects(), before + 5);
    quorvel::platform::DestroySurfaceDC(window);
    // None of these was selected into a DC, so no deletion is refused. The casts give the list one
    // element type, as the handle types differ.
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(bitmap), static_cast<HGDIOBJ>(pen),
                           static_cast<HGDIOBJ>(brush), static_cast<HGDIOBJ>(palette)}) {
        DeleteObject(object);
    }
    DeleteDC(dc);
    EXPECT_EQ(LiveGdiObjects(), before);
}

// Each armed call fails with null after its skips, then works again.
TEST_F(GdiTest, FailCallMakesTheChosenCallFail) {
    // Made before any failure is armed, so that arming CreateCompatibleDC can't hit the DC that
    // the bitmap case depends on.
    HDC dc = CreateCompatibleDC(nullptr);
    HINSTANCE module = GetModuleHandleA(nullptr);
    LOGPALETTE one{0x300, 1, {{0, 0, 0, 0}}};
    struct Case {
        FailingCall call;
        // These makers capture the DC, palette description or module, which a plain function
        // pointer could not hold.
        std::function<HGDIOBJ()> make;
    };
    const Case cases[] = {
        {FailingCall::CreateCompatibleDC,
         [] { return static_cast<HGDIOBJ>(CreateCompatibleDC(nullptr)); }},
        {FailingCall::CreateCompatibleBitmap,
         [&] { return static_cast<HGDIOBJ>(CreateCompatibleBitmap(dc, 2, 2)); }},
        {FailingCall::CreatePalette, [&] { return static_cast<HGDIOBJ>(CreatePalette(&one)); }},
        {FailingCall::LoadBitmapA,
         [&] {
             return static_cast<HGDIOBJ>(LoadBitmapA(module, MAKEINTRESOURCEA(IDB_EMBLEM_SMALL)));
         }},
    };
    // A DC is released with DeleteDC and the other kinds with DeleteObject, so the armed call
    // decides which one applies.
    auto release = [](FailingCall call, HGDIOBJ object) {
        if (call == FailingCall::CreateCompatibleDC) {
            DeleteDC(static_cast<HDC>(object));
        } else {
            DeleteObject(object);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.call));
        // Two failures after one skip: the first call works, the second and third return null, and
        // the fourth works again.
        FailCall(c.call, 2, 1);
        HGDIOBJ first = c.make();
        EXPECT_NE(first, nullptr) << "the skipped call failed";
        EXPECT_EQ(c.make(), nullptr);
        EXPECT_EQ(c.make(), nullptr);
        HGDIOBJ after = c.make();
        EXPECT_NE(after, nullptr) << "still failing after the armed count";
        release(c.call, first);
        release(c.call, after);
        // Five failures are armed and cleared before any is used, so the success below shows that
        // pending ones are dropped, not used up.
        FailCall(c.call, 5);
        quorvel::testing::ClearFailures();
        HGDIOBJ cleared = c.make();
        EXPECT_NE(cleared, nullptr) << "ClearFailures left it armed";
        release(c.call, cleared);
    }
    DeleteDC(dc);
}

// Sizes that cannot be allocated or whose byte count overflows give null,
// never a crash, at both depths.
TEST_F(GdiTest, CreateCompatibleBitmapOfImpossibleSizeFails) {
    // The sizes aim at different overflows. 65536 x 65536 is 2^32 pixels, which wraps to 0 in 32
    // bits at either depth. INT_MAX x 1 at 8 bits fits until the row is rounded up to an even
    // count, 2^31, one past INT_MAX. INT_MIN x INT_MIN has a positive product, 2^62, so a sign
    // check on the product alone would miss it.
    const int sizes[][2] = {{-1, 10},           {10, -1},     {INT_MAX, INT_MAX}, {INT_MAX, 1},
                            {1 << 16, 1 << 16}, {1 << 30, 4}, {INT_MIN, INT_MIN}};
    for (int bits : {32, 8}) {
        quorvel::platform::SetDisplayBitsPerPixel(bits);
        HDC dc = CreateCompatibleDC(nullptr);
        for (const auto& size : sizes) {
            SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]));
            HBITMAP bitmap = CreateCompatibleBitmap(dc, size[0], size[1]);
            EXPECT_EQ(bitmap, nullptr);
            // Has nothing to delete when the expectation holds; it frees a bitmap that was made
            // against it.
            DeleteObject(bitmap);
        }
        DeleteDC(dc);
    }
}

// Follows the three sources of a new bitmap's depth in turn: the display setting, the bitmap a
// memory DC holds, and the window a DC draws to. The display setting outlives a DC, so each part
// sets the depth it needs first.
TEST_F(GdiTest, BitmapsAreAtTheDisplaysDepth) {
    // A 15-bit display counts as 16 bits per pixel, as on Windows.
    for (int display : {32, 16, 15, 8}) {
        SCOPED_TRACE(display);
        const int bits = display == 15 ? 16 : display;
        quorvel::platform::SetDisplayBitsPerPixel(display);
        HDC dc = CreateCompatibleDC(nullptr);
        EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), bits);
        EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, 7, 3);
        BITMAP info{};
        // Asserted, because the fields checked below mean nothing unless the structure was filled.
        ASSERT_EQ(GetObjectA(bitmap, sizeof(info), &info), static_cast<int>(sizeof(BITMAP)));
        EXPECT_EQ(info.bmWidth, 7);
        EXPECT_EQ(info.bmHeight, 3);
        EXPECT_EQ(info.bmBitsPixel, bits);
        EXPECT_EQ(info.bmPlanes, 1);
        // Rows of a device bitmap are padded to an even number of bytes: 7 pixels take 28 bytes at
        // 32 bits, 14 at 16 bits, and 7 rounded up to 8 at 8 bits.
        EXPECT_EQ(info.bmWidthBytes, bits == 32 ? 28 : bits == 16 ? 14 : 8);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // A memory DC holding a bitmap makes bitmaps of that bitmap's depth.
    quorvel::platform::SetDisplayBitsPerPixel(8);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP indexed = CreateCompatibleBitmap(dc, 2, 2);
    HGDIOBJ old = SelectObject(dc, indexed);
    // The display changes after the 8-bit bitmap is selected, so the 8 expected below can come
    // from the held bitmap but not from the display.
    quorvel::platform::SetDisplayBitsPerPixel(32);
    HBITMAP made = CreateCompatibleBitmap(dc, 2, 2);
    BITMAP info{};
    GetObjectA(made, sizeof(info), &info);
    EXPECT_EQ(info.bmBitsPixel, 8);
    SelectObject(dc, old);
    DeleteObject(made);
    DeleteObject(indexed);
    DeleteDC(dc);

    // A window DC reports its surface's depth; a window of a 16-bit display
    // makes 16-bit bitmaps.
    uint8_t pixels[16] = {};
    // The display is still at 32 bits, so the 8 reported comes from the surface. This surface uses
    // 4 bytes of the buffer; the 32-bit one below uses all 16.
    quorvel::platform::Surface surface{pixels, 2, 2, 2, quorvel::platform::PixelFormat::Indexed8};
    HDC window = quorvel::platform::CreateSurfaceDC(&surface, RECT{0, 0, 2, 2});
    EXPECT_EQ(GetDeviceCaps(window, BITSPIXEL), 8);
    quorvel::platform::DestroySurfaceDC(window);
    quorvel::platform::SetDisplayBitsPerPixel(16);
    // The surface's own pixels are 32 bits wide, yet the DC must report the display's 16 and make
    // bitmaps to match.
    quorvel::platform::Surface high{pixels, 2, 2, 8, quorvel::platform::PixelFormat::BGRx8888};
    window = quorvel::platform::CreateSurfaceDC(&high, RECT{0, 0, 2, 2});
    EXPECT_EQ(GetDeviceCaps(window, BITSPIXEL), 16);
    HBITMAP fromWindow = CreateCompatibleBitmap(window, 3, 1);
    GetObjectA(fromWindow, sizeof(info), &info);
    EXPECT_EQ(info.bmBitsPixel, 16);
    // Three 2-byte pixels are already an even count, so there is no padding.
    EXPECT_EQ(info.bmWidthBytes, 6);
    DeleteObject(fromWindow);
    quorvel::platform::DestroySurfaceDC(window);
}

// GetDIBits reads rows top-down for a negative height and bottom-up for a
// positive one; GetPixel agrees.
TEST_F(GdiTest, GetDIBitsReadsTopDownAndBottomUp) {
    Canvas canvas(2, 3);
    const COLORREF rows[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    for (int y = 0; y < 3; ++y) {
        HBRUSH brush = CreateSolidBrush(rows[y]);
        // The right and bottom edges are exclusive, so y to y + 1 fills a single row.
        RECT row{0, y, 2, y + 1};
        FillRect(canvas.dc(), &row, brush);
        DeleteObject(brush);
        EXPECT_EQ(GetPixel(canvas.dc(), 1, y), rows[y]);
    }
    // The canvas is 2 wide, so x = 2 is the first column past the right edge and -1 the first
    // before the left.
    EXPECT_EQ(GetPixel(canvas.dc(), 2, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(canvas.dc(), -1, 0), CLR_INVALID);
    EXPECT_TRUE(SamePixels(canvas.Pixels(), Picture({"rr", "gg", "bb"}), 2));

    uint32_t bottomUp[6] = {};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 3;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // The result is the number of rows copied. Each row is 2 x 4 = 8 bytes with no padding, so
    // three rows fill the six-element buffer.
    EXPECT_EQ(GetDIBits(canvas.dc(), canvas.bitmap(), 0, 3, bottomUp, &info, DIB_RGB_COLORS), 3);
    std::vector<uint32_t> got(bottomUp, bottomUp + 6);
    for (uint32_t& pixel : got) {
        // The top byte of a 32-bit BI_RGB pixel is unused, so it is masked off before comparing.
        pixel &= 0xFFFFFF;
    }
    EXPECT_TRUE(SamePixels(got, Picture({"bb", "gg", "rr"}), 2));
}

// At 16 bits (5-6-5) and on a 15-bit display (5-5-5) LoadBitmapA's device
// bitmap holds each colour of the 32-bit one with only its top bits.
TEST_F(GdiTest, LoadBitmapAKeepsTheColourBitsOfA16BitDisplay) {
    // Results leave through pointers because ASSERT_NE needs a function returning void. The depth
    // is set before loading, since the bitmap takes the display's depth when it is made.
    const auto read = [](int display, std::vector<uint32_t>* pixels, BITMAP* info) {
        quorvel::platform::SetDisplayBitsPerPixel(display);
        HBITMAP bitmap = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_EMBLEM_SMALL));
        ASSERT_NE(bitmap, nullptr);
        GetObjectA(bitmap, sizeof(*info), info);
        HDC dc = CreateCompatibleDC(nullptr);
        *pixels = Canvas::ReadPixels(dc, bitmap, info->bmWidth, info->bmHeight);
        DeleteDC(dc);
        DeleteObject(bitmap);
    };
    std::vector<uint32_t> full;
    BITMAP fullInfo{};
    read(32, &full, &fullInfo);
    for (int display : {16, 15}) {
        SCOPED_TRACE(display);
        std::vector<uint32_t> high;
        BITMAP info{};
        read(display, &high, &info);
        EXPECT_EQ(info.bmBitsPixel, 16);
        EXPECT_EQ(info.bmWidthBytes, 2 * fullInfo.bmWidth);
        std::vector<uint32_t> expected = full;
        for (uint32_t& pixel : expected) {
            // 0xF8 keeps a channel's top 5 bits and 0xFC its top 6. A green of 0x87 becomes 0x84
            // on the 16-bit display and 0x80 on the 15-bit one; the lost bits are expected to read
            // back as zero.
            pixel &= display == 16 ? 0xF8FCF8 : 0xF8F8F8;
        }
        // If the emblem had no low bits to lose, masking would change nothing and the comparison
        // below would prove nothing about the depth.
        EXPECT_NE(expected, full) << "the emblem has colours with low bits";
        EXPECT_TRUE(SamePixels(high, expected, fullInfo.bmWidth));
    }
}

// LoadBitmapA gives the embedded emblems at their own sizes and colours,
// only for the module's instance.
TEST_F(GdiTest, LoadBitmapAMakesTheResourceIntoADeviceBitmap) {
    HINSTANCE module = GetModuleHandleA(nullptr);
    EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCEA(IDB_EMBLEM_LARGE)), nullptr);
    EXPECT_EQ(LoadBitmapA(reinterpret_cast<HINSTANCE>(uintptr_t{0x5000}),
                          MAKEINTRESOURCEA(IDB_EMBLEM_LARGE)),
              nullptr);
    EXPECT_EQ(LoadBitmapA(module, MAKEINTRESOURCEA(4321)), nullptr);
    EXPECT_EQ(LoadBitmapA(module, "NO_SUCH_BITMAP"), nullptr);
    struct Case {
        int id;
        int width;
        int height;
    };
    for (const Case& c : {Case{IDB_EMBLEM_LARGE, 134, 67}, Case{IDB_EMBLEM_SMALL, 66, 36}}) {
        SCOPED_TRACE(c.id);
        // The emblem is asked for by integer ID and by the "#number" text form of the same ID. The
        // literals have to stay in step with the IDs in resource.h.
        for (LPCSTR name : {static_cast<LPCSTR>(MAKEINTRESOURCEA(c.id)),
                            static_cast<LPCSTR>(c.id == 131 ? "#131" : "#129")}) {
            HBITMAP bitmap = LoadBitmapA(module, name);
            ASSERT_NE(bitmap, nullptr);
            BITMAP info{};
            GetObjectA(bitmap, sizeof(info), &info);
            EXPECT_EQ(info.bmWidth, c.width);
            EXPECT_EQ(info.bmHeight, c.height);
            // The depth is not set in this test, so it relies on the display being at 32 bits when
            // it starts.
            EXPECT_EQ(info.bmBitsPixel, 32);

            // Compare with the DIB itself: 8 bits per pixel, bottom-up.
            const auto* resource = quorvel::platform::FindEmbeddedResource(RT_BITMAP_ID, c.id);
            ASSERT_NE(resource, nullptr);
            BITMAPINFOHEADER header;
            // The resource is a plain byte pointer, so the header is copied out instead of being
            // read in place with an assumed alignment.
            std::memcpy(&header, resource->data, sizeof(header));
            ASSERT_EQ(header.biBitCount, 8);
            // A zero biClrUsed means the full 256 entries of an 8-bit DIB. The pixels start right
            // after the table, so a wrong count would shift all of them.
            const size_t colors = header.biClrUsed ? header.biClrUsed : 256;
            const unsigned char* table = resource->data + header.biSize;
            const unsigned char* bits = table + colors * 4;
            // DIB rows are padded to 4 bytes: a width of 134 gives 136, and 66 gives 68.
            const int rowBytes = (c.width + 3) / 4 * 4;
            std::vector<uint32_t> expected;
            for (int y = 0; y < c.height; ++y) {
                for (int x = 0; x < c.width; ++x) {
                    // Turns the bottom-up rows over: for a height of 67, y = 0 reads stored row
                    // 66. The byte found there is a colour index, and entries are 4 bytes in the
                    // order blue, green, red, reserved.
                    const unsigned char* quad = table + bits[(c.height - 1 - y) * rowBytes + x] * 4;
                    expected.push_back((uint32_t{quad[2]} << 16) | (uint32_t{quad[1]} << 8) |
                                       quad[0]);
                }
            }
            HDC dc = CreateCompatibleDC(nullptr);
            std::vector<uint32_t> got(static_cast<size_t>(c.width) * c.height);
            BITMAPINFO read{};
            // The negative height asks for top-down rows, the order in which the expected pixels
            // were built.
            read.bmiHeader = BITMAPINFOHEADER{
                sizeof(BITMAPINFOHEADER), c.width, -c.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
            EXPECT_EQ(GetDIBits(dc, bitmap, 0, c.height, got.data(), &read, DIB_RGB_COLORS),
                      c.height);
            for (uint32_t& pixel : got) {
                pixel &= 0xFFFFFF;
            }
            EXPECT_TRUE(SamePixels(got, expected, c.width));
            DeleteDC(dc);
            DeleteObject(bitmap);
        }
    }
}

}  // namespace
}  // namespace quorvel::gdi_test

namespace quorvel::gdi_test {
namespace {

// Coordinates beyond Windows' 2^27 limit (and ellipses over 2^18 pixels
// across) make the drawing calls fail and leave the pixels alone; large
// figures within the limits still draw, clipped.
TEST_F(GdiTest, ExtremeCoordinatesFailCleanlyAndLargeOnesClip) {
    Canvas canvas(4, 4);
    {
        PenAndBrush paint(canvas.dc(), 1, RGB(255, 255, 255), RGB(255, 0, 0));
        // The width here is 2^32 - 1, which doesn't fit an int, so the range has to be checked
        // without subtracting in int.
        EXPECT_FALSE(Ellipse(canvas.dc(), INT_MIN, INT_MIN, INT_MAX, INT_MAX));
        // Both coordinates are far below 2^27, but the figure is 2^19 across, so this tests the
        // ellipse's size limit alone.
        EXPECT_FALSE(Ellipse(canvas.dc(), -(1 << 18), 0, 1 << 18, 4));
        EXPECT_FALSE(Rectangle(canvas.dc(), INT_MIN, 0, INT_MAX, 3));
        // The starting point is valid, so the failure of LineTo is down to its end point.
        EXPECT_TRUE(MoveToEx(canvas.dc(), 0, 0, nullptr));
        EXPECT_FALSE(LineTo(canvas.dc(), INT_MAX, 1));
        RECT huge{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        EXPECT_EQ(FillRect(canvas.dc(), &huge, blue), 0);
        EXPECT_FALSE(BitBlt(canvas.dc(), INT_MIN, 0, INT_MAX, 4, canvas.dc(), 0, 0, SRCCOPY));
        // One check after all the refused calls: a call that drew something before failing would
        // show here.
        EXPECT_TRUE(SamePixels(canvas.Pixels(), Picture({"....", "....", "....", "...."}), 4));

        // Within the limit: a figure far larger than the canvas, clipped.
        EXPECT_TRUE(Ellipse(canvas.dc(), -(1 << 17), -(1 << 17), 1 << 17, 1 << 17));
        // That ellipse is exactly 2^18 across, the largest allowed. The canvas lies at its centre,
        // so the brush covers every pixel and the white outline falls far outside.
        EXPECT_TRUE(SamePixels(canvas.Pixels(), Picture({"rrrr", "rrrr", "rrrr", "rrrr"}), 4));
        // The outer edges sit exactly on the 2^27 limit and are accepted. The bottom edge of 2
        // confines the fill to rows 0 and 1, leaving the ellipse's red below.
        RECT large{-(1 << 27), -(1 << 27), 1 << 27, 2};
        EXPECT_EQ(FillRect(canvas.dc(), &large, blue), 1);
        EXPECT_TRUE(SamePixels(canvas.Pixels(), Picture({"bbbb", "bbbb", "rrrr", "rrrr"}), 4));
        DeleteObject(blue);
    }
    // Pen width has a limit too: 100000 is refused and 256 accepted. The exact boundary between
    // them is not fixed by this test.
    EXPECT_EQ(CreatePen(PS_SOLID, 100000, 0), nullptr);
    HPEN widest = CreatePen(PS_SOLID, 256, 0);
    EXPECT_NE(widest, nullptr);
    DeleteObject(widest);
}

}  // namespace
}  // namespace quorvel::gdi_test
