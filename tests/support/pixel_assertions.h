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

}  // namespace test_support
