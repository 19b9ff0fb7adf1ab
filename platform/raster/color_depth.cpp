// SPDX-License-Identifier: MIT
// Colour at depths other than BGRx8888: the levels a 16-bit screen shows,
// and pixels packed into a screen's own layout for presentation.
#include "pixmap.h"

namespace quorvel::raster {

namespace {

// Position of the lowest set bit and length of the run of bits from there;
// the run's length is 0 for an empty mask.
void MaskRun(uint32_t mask, int* shift, int* bits) {
    *shift = 0;
    *bits = 0;
    if (mask == 0) {
        return;
    }
    while (((mask >> *shift) & 1) == 0) {
        ++*shift;
    }
    while (*shift + *bits < 32 && ((mask >> (*shift + *bits)) & 1) != 0) {
        ++*bits;
    }
}

// An 8-bit level widened or narrowed to `bits` bits (1 to 16).
uint32_t LevelInBits(uint32_t level, int bits) {
    if (bits <= 8) {
        return level >> (8 - bits);
    }
    // The level's bits from the top, repeated: full intensity stays full.
    uint32_t value = 0;
    for (int filled = 0; filled < bits; filled += 8) {
        value = (value << 8) | level;
    }
    return value >> ((bits + 7) / 8 * 8 - bits);
}

}  // namespace

uint32_t ShownColor(uint32_t value, uint32_t kept) {
    uint32_t shown = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t mask = (kept >> shift) & 0xFF;
        int lowest = 0;
        int bits = 0;
        MaskRun(mask, &lowest, &bits);
        uint32_t channel = (value >> shift) & mask;
        // Kept bits are the top ones: repeat them down to bit 0.
        for (int filled = bits; bits > 0 && filled < 8; filled += bits) {
            channel |= channel >> bits;
        }
        shown |= (channel & 0xFF) << shift;
    }
    return shown;
}

bool MakePackedFormat(uint32_t redMask, uint32_t greenMask, uint32_t blueMask, int bitsPerPixel,
                      PackedFormat* format) {
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) {
        return false;
    }
    const uint32_t masks[3] = {redMask, greenMask, blueMask};
    const uint64_t pixel = (uint64_t{1} << bitsPerPixel) - 1;
    if ((redMask & greenMask) || (redMask & blueMask) || (greenMask & blueMask)) {
        return false;
    }
    for (int channel = 0; channel < 3; ++channel) {
        int shift = 0;
        int bits = 0;
        MaskRun(masks[channel], &shift, &bits);
        if (bits == 0 || bits > 16 || (uint64_t{masks[channel]} & ~pixel) != 0 ||
            masks[channel] != (((uint64_t{1} << bits) - 1) << shift)) {
            return false;
        }
        for (uint32_t level = 0; level < 256; ++level) {
            format->levels[channel][level] = LevelInBits(level, bits) << shift;
        }
    }
    format->bytesPerPixel = bitsPerPixel / 8;
    return true;
}

void PackPixels(const uint8_t* source, int count, const PackedFormat& format, uint8_t* dest) {
    const uint32_t* red = format.levels[0];
    const uint32_t* green = format.levels[1];
    const uint32_t* blue = format.levels[2];
    switch (format.bytesPerPixel) {
    case 2:
        for (int i = 0; i < count; ++i, source += 4, dest += 2) {
            const uint32_t value = blue[source[0]] | green[source[1]] | red[source[2]];
            dest[0] = static_cast<uint8_t>(value);
            dest[1] = static_cast<uint8_t>(value >> 8);
        }
        break;
    case 4:
        for (int i = 0; i < count; ++i, source += 4, dest += 4) {
            const uint32_t value = blue[source[0]] | green[source[1]] | red[source[2]];
            dest[0] = static_cast<uint8_t>(value);
            dest[1] = static_cast<uint8_t>(value >> 8);
            dest[2] = static_cast<uint8_t>(value >> 16);
            dest[3] = static_cast<uint8_t>(value >> 24);
        }
        break;
    default:
        for (int i = 0; i < count; ++i, source += 4) {
            const uint32_t value = blue[source[0]] | green[source[1]] | red[source[2]];
            for (int byte = 0; byte < format.bytesPerPixel; ++byte) {
                *dest++ = static_cast<uint8_t>(value >> (8 * byte));
            }
        }
        break;
    }
}

}  // namespace quorvel::raster
