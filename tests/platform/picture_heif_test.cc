// HEIC and AVIF through libheif: the primary image as shown (each orientation), alpha over
// white, 10-bit pictures, the size from the boxes alone, and what is refused.
#include <gtest/gtest.h>

#include "platform/picture/orientation.h"
#include "platform/picture/readers.h"
#include "platform/picture_phone_fixtures.h"

namespace pictora::picture {
namespace {

using namespace fixtures;

// Each channel has its own slope, so a mirrored, turned or channel-swapped result differs from the
// source. Nothing wraps at 20x12: the far corner (19, 11) gives B 190, G 143, R 143.
Bgr Gradient(int x, int y) {
  return Bgr{static_cast<uint8_t>(x * 10), static_cast<uint8_t>(y * 13), static_cast<uint8_t>(200 - x * 3)};
}

// Builds the reference without any codec by writing the pixel function straight into rows of three
// bytes, in the order B, G, R.
Image StoredImage(int width, int height, const PixelFn& pixel) {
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

// The stored picture turned as orientation 1-8 shows it.
Image Shown(Image stored, int orientation) {
  // The target needs its final shape before ApplyOrientation writes to it: when the sides swap, a
  // 20x12 picture needs a 12x20 target.
  const bool swap = SwapsSides(orientation);
  Image shown = *NewImage(swap ? stored.height : stored.width, swap ? stored.width : stored.height, {});
  ApplyOrientation(stored.View(), orientation, shown.View());
  return shown;
}

// Stands in for an alpha function when a test wants no transparency; -1 lies outside the 0-255
// that real levels use.
auto Opaque = [](int, int) { return -1; };

TEST(HeifReader, EveryOrientationOfHeicAndAvifComesOutAsShown) {
  // The sides differ, so a forgotten swap already shows in the width and height.
  const Image stored = StoredImage(20, 12, Gradient);
  for (bool avif : {false, true}) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
      SCOPED_TRACE(::testing::Message() << (avif ? "AVIF" : "HEIC") << " orientation " << orientation);
      HeifOptions options;
      options.avif = avif, options.orientation = orientation, options.lossless = true;
      const Bytes file = WriteHeif(options, 20, 12, Gradient, Opaque);
      ASSERT_EQ(DetectFormat(file), Format::kHeif);
      // The expected picture comes from ApplyOrientation, so this test is only as right as that
      // function.
      const Image expected = Shown(stored, orientation);
      DecodeLimits header;
      // Even without pixels, the reported size must be that of the turned picture, not the stored
      // one.
      header.size_only = true;
      const std::optional<Image> size = DecodeHeif(file, header);
      ASSERT_TRUE(size.has_value());
      EXPECT_TRUE(size->SizeOnly());
      EXPECT_EQ(size->width, expected.width);
      EXPECT_EQ(size->height, expected.height);
      const std::optional<Image> image = DecodeHeif(file);
      ASSERT_TRUE(image.has_value());
      // The encoders' lossless modes still round a level here and there.
      EXPECT_LE(MaxDifference(*image, expected), 1);
    }
  }
}

TEST(HeifReader, AlphaIsCompositedOverWhite) {
  // Reaches both extremes within 16x10: (0, 0) gives 0, which must come out white, and (6, 3)
  // gives 222 + 33 = 255, which must keep its colour.
  auto alpha = [](int x, int y) { return (x * 37 + y * 11) % 256; };
  for (bool avif : {false, true}) {
    SCOPED_TRACE(avif ? "AVIF" : "HEIC");
    HeifOptions options;
    options.avif = avif, options.lossless = true;
    const std::optional<Image> image = DecodeHeif(WriteHeif(options, 16, 10, Gradient, alpha));
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(SamePixels(*image, 16, 10, [&](int x, int y) {
      const Bgr c = Gradient(x, y);
      const int a = alpha(x, y);
      return Bgr{OverWhite8(c.b, a), OverWhite8(c.g, a), OverWhite8(c.r, a)};
    }, 1));
  }
}

// Changes by at most two levels per pixel, which lossy coding keeps within a small tolerance. At
// 64x48 blue ends at 40 + 126 = 166, so nothing wraps.
Bgr Smooth(int x, int y) { return Bgr{static_cast<uint8_t>(40 + x * 2), static_cast<uint8_t>(90 + y), 160}; }

TEST(HeifReader, TenBitPicturesComeOutInEightBits) {
  HeifOptions heic;
  heic.lossless = true, heic.bit_depth = 10;
  std::optional<Image> image = DecodeHeif(WriteHeif(heic, 16, 10, Gradient, Opaque));
  ASSERT_TRUE(image.has_value());
  EXPECT_TRUE(SamePixels(*image, 16, 10, Gradient, 1));
  PngOptions deep;
  deep.bit_depth = 16;
  image = DecodeHeif(AvifencTenBit(WritePng(deep, 64, 48, [](int x, int y) {
    const Bgr c = Smooth(x, y);
    // Multiplying by 257 spreads 8 bits over 16 exactly: 255 becomes 65535 and 40 becomes 10280.
    // The samples go in as R, G, B, the reverse of Bgr.
    return std::vector<uint16_t>{static_cast<uint16_t>(c.r * 257), static_cast<uint16_t>(c.g * 257),
                                 static_cast<uint16_t>(c.b * 257)};
  })));
  ASSERT_TRUE(image.has_value());
  EXPECT_TRUE(SamePixels(*image, 64, 48, Smooth, 3));
}

TEST(HeifReader, LossyPhotosAreCloseToTheirPixels) {
  for (bool avif : {false, true}) {
    // Lossless stays unset here, hence the tolerance of 6 levels below.
    HeifOptions options;
    options.avif = avif;
    const std::optional<Image> image = DecodeHeif(WriteHeif(options, 64, 48, Smooth, Opaque));
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(SamePixels(*image, 64, 48, Smooth, 6)) << (avif ? "AVIF" : "HEIC");
  }
}

TEST(HeifReader, RefusesWhatItCannotReadWhole) {
  HeifOptions options;
  options.lossless = true;
  const Bytes file = WriteHeif(options, 20, 12, Gradient, Opaque);
  // Over the pixel limit: refused by the header, before any decoding.
  DecodeLimits limits;
  // The picture has 20 * 12 = 240 pixels, so 239 is one too few, while 240 further down must pass:
  // the limit is inclusive. The size-only call must refuse as well, so that a caller never gets a
  // size for a picture that the full decode then rejects.
  limits.max_pixels = 239;
  limits.size_only = true;
  EXPECT_FALSE(DecodeHeif(file, limits).has_value());
  limits.size_only = false;
  EXPECT_FALSE(DecodeHeif(file, limits).has_value());
  limits.max_pixels = 240;
  EXPECT_TRUE(DecodeHeif(file, limits).has_value());
  // Cut short anywhere: no picture, never a partly decoded one.
  for (size_t n : {size_t{16}, file.size() / 4, file.size() / 2, file.size() - 1}) {
    // The lengths go up to one byte short of the whole file, so losing just the last byte must
    // already be refused.
    const Bytes cut(file.begin(), file.begin() + static_cast<ptrdiff_t>(n));
    EXPECT_FALSE(DecodeHeif(cut).has_value()) << n;
  }
  // Another format is not a HEIF file.
  EXPECT_FALSE(DecodeHeif(WriteJpeg({}, 8, 8, Gradient)).has_value());
}

}  // namespace
}  // namespace pictora::picture
