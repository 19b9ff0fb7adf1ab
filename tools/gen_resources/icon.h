// SPDX-License-Identifier: MIT
// The program's icon: a monitor showing a small copy of the test pattern.
#pragma once

#include <vector>

#include "image_files.h"

namespace gen {

// Indices of the standard 16-colour table.
enum IconColour : uint8_t {
    kBlack,
    kMaroon,
    kGreen,
    kOlive,
    kNavy,
    kPurple,
    kTeal,
    kSilverColour,
    kGrey,
    kRedColour,
    kLime,
    kYellow,
    kBlue,
    kFuchsia,
    kAqua,
    kWhite,
};

struct IconPicture {
    IndexedImage colours{32, 32, kBlack};
    std::vector<bool> transparent = std::vector<bool>(32 * 32, true);
};

// The 32 x 32 picture and its transparency.
IconPicture DrawIcon();

// The standard 16-colour table, in index order.
std::vector<Rgb> StandardColourTable();

}  // namespace gen
