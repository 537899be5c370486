// The EXIF orientation of PNG (eXIf chunk) and WebP (EXIF chunk) pictures is applied as a
// JPEG's is: the size and the pixels are those of the picture as a viewer shows it.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/picture.h"
#include "platform/picture/orientation.h"
#include "platform/picture/picture_phone_fixtures.h"
#include "platform/picture/readers.h"

namespace pictora::picture {
namespace {

using namespace fixtures;

Bgr Gradient(int x, int y) {
  return Bgr{static_cast<uint8_t>(x * 20), static_cast<uint8_t>(y * 30),
             static_cast<uint8_t>(250 - x * 9)};
}

constexpr int kWidth = 7, kHeight = 4;

Bytes Png() {
  return WritePng({}, kWidth, kHeight, [](int x, int y) {
    const Bgr c = Gradient(x, y);
    return std::vector<uint16_t>{c.r, c.g, c.b};
  });
}

// The EXIF data as a chunk holds it: the TIFF data, or after the APP1 signature.
Bytes ExifChunk(int orientation, bool big_endian, bool signature) {
  Bytes data = signature ? Bytes{'E', 'x', 'i', 'f', 0, 0} : Bytes{};
  const Bytes tiff = ExifTiff(orientation, big_endian);
  data.insert(data.end(), tiff.begin(), tiff.end());
  return data;
}

struct Case {
  const char* format;
  Bytes file;
  int orientation;
};

std::vector<Case> Cases() {
  const Bytes webp = WriteWebp(kWidth, kHeight, Gradient, [](int, int) { return -1; });
  std::vector<Case> cases;
  for (int orientation = 1; orientation <= 8; ++orientation) {
    // libpng takes an eXIf chunk only as TIFF data; WebP writers put the signature first
    // at times.
    const bool big = orientation % 2 == 0, signature = orientation % 3 == 0;
    cases.push_back(
        {"PNG", WithPngChunk(Png(), "eXIf", ExifChunk(orientation, big, false)), orientation});
    cases.push_back(
        {"WebP", WithWebpChunk(webp, "EXIF", ExifChunk(orientation, big, signature)), orientation});
  }
  // EXIF data that does not hold together leaves the picture as stored.
  cases.push_back({"PNG", WithPngChunk(Png(), "eXIf", {'M', 'M', 0, 42, 0, 0}), 1});
  cases.push_back({"WebP", WithWebpChunk(webp, "EXIF", {'I', 'I', 42, 0}), 1});
  return cases;
}

TEST(ExifOrientation, PngAndWebpPicturesComeOutAsShown) {
  const Image stored = ImageOf(kWidth, kHeight, Gradient);
  for (const Case& c : Cases()) {
    SCOPED_TRACE(::testing::Message() << c.format << " orientation " << c.orientation);
    const Image expected = Turned(stored, c.orientation);  // as the JPEG reader turns
    DecodeLimits header;
    header.size_only = true;
    const std::optional<Image> size = DecodeAny(c.file, header);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, expected.width);
    EXPECT_EQ(size->height, expected.height);
    const std::optional<Image> image = DecodeAny(c.file);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(MaxDifference(*image, expected), 0);
    // The picture object has the shown size too.
    const PicturePtr picture = LoadPictureFromBytes(c.file);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width(), PixelsToHiMetric(expected.width));
    EXPECT_EQ(picture->Height(), PixelsToHiMetric(expected.height));
  }
}

TEST(ExifOrientation, ThePngKeptWithItsAlphaIsTurnedToo) {
  auto samples = [](int x, int y) {
    const Bgr c = Gradient(x, y);
    return std::vector<uint16_t>{c.r, c.g, c.b, static_cast<uint16_t>(x * 30 + y)};
  };
  PngOptions rgba;
  rgba.colour_type = 6;
  const Bytes plain = WritePng(rgba, kWidth, kHeight, samples);
  const std::optional<AlphaPicture> stored = DecodePngKeepingAlpha(plain);
  ASSERT_TRUE(stored.has_value());
  for (int orientation : {2, 6, 7}) {
    SCOPED_TRACE(orientation);
    const std::optional<AlphaPicture> turned =
        DecodePngKeepingAlpha(WithPngChunk(plain, "eXIf", ExifChunk(orientation, false, false)));
    ASSERT_TRUE(turned.has_value());
    const bool swap = SwapsSides(orientation);
    ASSERT_EQ(turned->width, swap ? kHeight : kWidth);
    ASSERT_EQ(turned->height, swap ? kWidth : kHeight);
    for (int y = 0; y < turned->height; ++y) {
      for (int x = 0; x < turned->width; ++x) {
        // Where the shown pixel (x, y) is stored.
        int sx = x, sy = y;
        if (orientation == 2) sx = kWidth - 1 - x;
        if (orientation == 6) sx = y, sy = kHeight - 1 - x;
        if (orientation == 7) sx = kWidth - 1 - y, sy = kHeight - 1 - x;
        ASSERT_EQ(0, std::memcmp(turned->Row(y) + x * 4, stored->Row(sy) + sx * 4, 4))
            << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace pictora::picture
