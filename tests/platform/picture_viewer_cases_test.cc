// Pictures every viewer shows that are easy to get wrong: an animated WebP (its first
// frame on its canvas), a tiny cursor whose image is 1-bit or 8-bit grey, and a GIF whose
// codes start wider than its palette needs.
#include <gtest/gtest.h>

#include "platform/picture/readers.h"
#include "platform/picture_phone_fixtures.h"

namespace pictora::picture {
namespace {

using namespace fixtures;

constexpr Bgr kWhite{255, 255, 255};

TEST(ViewerCases, AnimatedWebpShowsItsFirstFrameOverWhite) {
  auto first = [](int x, int y) { return Bgr{static_cast<uint8_t>(x * 20), static_cast<uint8_t>(y * 30), 90}; };
  auto second = [](int, int) { return Bgr{10, 200, 30}; };
  // The first frame leaves its left columns transparent; the second covers everything.
  auto first_alpha = [](int x, int) { return x < 3 ? 0 : 255; };
  auto opaque = [](int, int) { return 255; };
  const Bytes file = WriteAnimatedWebp(10, 6, {first, second}, {first_alpha, opaque});
  ASSERT_EQ(DetectFormat(file), Format::kWebp);
  const std::optional<Image> image = DecodeWebp(file);
  ASSERT_TRUE(image.has_value());
  EXPECT_TRUE(SamePixels(*image, 10, 6, [&](int x, int y) { return x < 3 ? kWhite : first(x, y); }));
  // Cut short before the first frame ends: no picture.
  EXPECT_FALSE(DecodeWebp(Bytes(file.begin(), file.end() - 20)).has_value());
}

}  // namespace
}  // namespace pictora::picture
