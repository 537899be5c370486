// The encoder's size and quality held in bands around today's figures, so that both a
// regression and a silent change of the quantiser or the sampling fail (a plain floor such
// as "PSNR above 40" lets either drift).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "encode_helper.h"
#include "jpeg/cjpeg.h"

namespace pictora::jpeg {
namespace {

// Peak signal-to-noise ratio over every R, G, B sample of two pictures of one size.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double squared = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
    squared += d * d;
  }
  return 10 * std::log10(255.0 * 255.0 / (squared / static_cast<double>(a.size())));
}

struct Band {
  int32_t quality;
  bool chroma_halved;
  size_t bytes;  // within 3%
  double psnr;   // within 0.3 dB
};

TEST(EncoderQualityBand, SizeAndPsnrStayWhereTheyAre) {
  // Gradients with a little grain: 320 x 240, its figures as the encoder makes them today.
  const testing::Picture picture = testing::RandomPicture(320, 240, 7, 3);
  const Band bands[] = {
      {50, true, 1211, 40.562},  {75, true, 2089, 41.611},  {90, true, 5277, 42.232},
      {50, false, 1727, 40.746}, {75, false, 2666, 41.813}, {90, false, 6839, 42.312},
  };
  for (const Band& band : bands) {
    SCOPED_TRACE(::testing::Message()
                 << "quality " << band.quality << (band.chroma_halved ? " 4:2:0" : " 4:4:4"));
    cJpeg encoder;
    encoder.SetQuality(band.quality);
    if (band.chroma_halved) {
      encoder.SetSamplingFrequencies(2, 2, 1, 1, 1, 1);
    } else {
      encoder.SetSamplingFrequencies(4, 4, 4, 4, 4, 4);
    }
    testing::SamplePicture(encoder, picture);
    const std::vector<uint8_t> stream = encoder.FileStream();
    testing::Decoded decoded;
    ASSERT_TRUE(testing::DecodeJpeg(stream.data(), stream.size(), decoded));
    ASSERT_EQ(decoded.pixels.size(), picture.rgb.size());
    const double psnr = Psnr(decoded.pixels, picture.rgb);
    EXPECT_NEAR(static_cast<double>(stream.size()), static_cast<double>(band.bytes),
                0.03 * static_cast<double>(band.bytes));
    EXPECT_NEAR(psnr, band.psnr, 0.3);
  }
}

}  // namespace
}  // namespace pictora::jpeg
