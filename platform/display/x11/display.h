// SPDX-License-Identifier: MIT
// The Xlib display: X11 without SDL, for the fastest start and exit there.
#pragma once

#include <memory>

#include "display/display.h"
#include "raster/pixmap.h"

namespace quorvel::platform {

// Connects to the session's X server and returns the Xlib display; null,
// with one line on stderr that says why, when the server cannot be reached
// or its screen's default visual cannot be shown (see
// ChooseX11ScreenFormat; the line names the visual).
std::unique_ptr<Display> MakeX11Display();

// How the Xlib display shows a screen, chosen from its default visual.
struct X11ScreenFormat {
    enum class Kind {
        Unsupported,
        Indexed,    // 8-bit PseudoColor: system palette indices through a private colormap
        Direct,     // TrueColor whose pixels are BGRx8888: the window's pixels as they are
        Converted,  // any other TrueColor of 15 bits or more: packed band by band
    };
    Kind kind = Kind::Unsupported;
    int bitsPerPixel = 0;           // the display's depth for the GDI: 32, 16, 15 or 8
    raster::PackedFormat packed{};  // Converted only
};

// The format for a default visual of Xlib class `visualClass` (TrueColor,
// PseudoColor, ...), `depth` and channel masks, with `mapEntries` colormap
// cells, on a server whose ZPixmap images of that depth have `pixmapBits`
// bits per pixel. Screens of 15 and 16 bits are 15 and 16 bits deep for the
// GDI (Windows' 5-5-5 and 5-6-5); deeper ones 32, whatever their masks.
X11ScreenFormat ChooseX11ScreenFormat(int visualClass, int depth, int pixmapBits, int mapEntries,
                                      unsigned long redMask, unsigned long greenMask,
                                      unsigned long blueMask);

}  // namespace quorvel::platform
