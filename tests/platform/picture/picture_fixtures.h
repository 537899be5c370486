// The picture files of the test support library, and a comparison of a decoded picture
// with what it should show.
#pragma once

#include <gtest/gtest.h>

#include "platform/picture/image.h"
#include "support/picture_files.h"

namespace pictora::picture::fixtures {

using namespace pictora::testing;  // the file writers

// A picture whose pixel (x, y) is `pixel(x, y)`: what a file written from `pixel` should
// decode to.
Image ImageOf(int width, int height, const PixelFn& pixel);

// Every pixel of `image` equals `expected` within `tolerance` per channel; reports the
// first few differences.
::testing::AssertionResult SamePixels(const Image& image, int width, int height,
                                      const PixelFn& expected, int tolerance = 0);

}  // namespace pictora::picture::fixtures
