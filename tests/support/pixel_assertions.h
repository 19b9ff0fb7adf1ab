// SPDX-License-Identifier: MIT
// The picture comparisons of pixels.h as GoogleTest assertions:
// EXPECT_TRUE(SamePixels(...)) fails with the first bad pixel, its actual
// and its expected colour.
#pragma once

#include <gtest/gtest.h>

#include "pixels.h"

namespace test_support {

// Success for "", else a failure with the message.
inline ::testing::AssertionResult NoMismatch(const std::string& mismatch) {
    if (mismatch.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << mismatch;
}

inline ::testing::AssertionResult SamePixels(const std::vector<uint32_t>& actual,
                                             const std::vector<uint32_t>& expected, int width) {
    return NoMismatch(FirstMismatch(actual, expected, width));
}

inline ::testing::AssertionResult SameImage(const Image& actual, const Image& expected,
                                            const PixelAccepts& accepts = nullptr) {
    return NoMismatch(FirstMismatch(actual, expected, accepts));
}

// Passes when `actual` has the model's colour wherever the model does not
// exclude the pixel. Otherwise names the first bad pixel and its shape,
// counts the bad pixels, and writes the picture and a diff image named after
// `name` into the test's temporary folder. `compared`, when given, receives
// the number of pixels compared.
inline ::testing::AssertionResult MatchesModel(const Image& actual, const PictureModel& model,
                                               const std::string& name, long* compared = nullptr) {
    const ModelMatch match = MatchModel(actual, model);
    if (compared) *compared = match.compared;
    if (match.difference.count == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << Describe(match.difference, std::string(" in ") + match.what) << " ("
           << WriteMismatchImages(::testing::TempDir() + name, actual, match.diff) << ")";
}

}  // namespace test_support
