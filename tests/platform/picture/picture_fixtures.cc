/*
 * Fills an image from a colour function of (x, y) and checks a decoded image against such a
 * function, both walking rows top to bottom with three bytes a pixel in B, G, R order.
 */
#include "platform/picture/picture_fixtures.h"

#include <cstdlib>
#include <sstream>

namespace pictora::picture::fixtures {

Image ImageOf(int width, int height, const PixelFn& pixel) {
  Image image = *NewImage(width, height, {});
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Bgr c = pixel(x, y);
      uint8_t* p = image.Row(y) + x * 3;
      p[0] = c.b, p[1] = c.g, p[2] = c.r;
    }
  }
  return image;
}

::testing::AssertionResult SamePixels(const Image& image, int width, int height,
                                      const PixelFn& expected, int tolerance) {
  // Must come first: the loops below index the image by the expected size, so a smaller image
  // would be read past its pixels.
  if (image.width != width || image.height != height) {
    return ::testing::AssertionFailure() << "size " << image.width << "x" << image.height
                                         << ", expected " << width << "x" << height;
  }
  std::ostringstream errors;
  int bad = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = image.Row(y) + x * 3;
      const Bgr e = expected(x, y);
      // The bytes widen to int before subtracting, so 3 - 250 gives -247, not a wrapped 9; a
      // difference equal to the tolerance passes.
      if (std::abs(p[0] - e.b) > tolerance || std::abs(p[1] - e.g) > tolerance ||
          std::abs(p[2] - e.r) > tolerance) {
        // Counts each bad pixel but describes only five, keeping the message short.
        if (++bad <= 5) {
          errors << " (" << x << "," << y << ") BGR " << int(p[0]) << "," << int(p[1]) << ","
                 << int(p[2]) << " expected " << int(e.b) << "," << int(e.g) << "," << int(e.r);
        }
      }
    }
  }
  if (bad == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << bad << " pixels differ:" << errors.str();
}

}  // namespace pictora::picture::fixtures
