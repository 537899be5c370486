// The YUV row conversion, scalar and vectorised, against libavif's own conversion (nearest
// chroma, no libyuv), which the AVIF reader's pixels used to come from: every Y, Cb and Cr
// of the commonest matrix, a grid of them for the others, full and limited range.
#include "platform/picture/yuv_rows.h"

#include <avif/avif.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace pictora::picture {
namespace {

// Rows of 256 pixels, one a luma value, each row one (Cb, Cr) pair of the grid, 4:4:4.
struct Grid {
  std::vector<uint8_t> y, u, v;
  size_t rows = 0;
};
Grid GridOf(int step) {
  Grid g;
  for (int cb = 0; cb < 256; cb += step) {
    for (int cr = 0; cr < 256; cr += step) {
      for (int luma = 0; luma < 256; ++luma) {
        g.y.push_back(static_cast<uint8_t>(luma));
        g.u.push_back(static_cast<uint8_t>(cb));
        g.v.push_back(static_cast<uint8_t>(cr));
      }
      ++g.rows;
    }
  }
  return g;
}

std::vector<uint8_t> LibavifBgr(const Grid& g, int matrix, bool full_range) {
  avifImage* image =
      avifImageCreate(256, static_cast<uint32_t>(g.rows), 8, AVIF_PIXEL_FORMAT_YUV444);
  image->yuvRange = full_range ? AVIF_RANGE_FULL : AVIF_RANGE_LIMITED;
  image->matrixCoefficients = static_cast<avifMatrixCoefficients>(matrix);
  image->colorPrimaries = AVIF_COLOR_PRIMARIES_BT709;
  avifImageAllocatePlanes(image, AVIF_PLANES_YUV);
  const std::vector<uint8_t>* planes[3] = {&g.y, &g.u, &g.v};
  for (int p = 0; p < 3; ++p) {
    for (size_t row = 0; row < g.rows; ++row) {
      std::copy_n(planes[p]->data() + row * 256, 256,
                  image->yuvPlanes[p] + row * image->yuvRowBytes[p]);
    }
  }
  avifRGBImage rgb;
  avifRGBImageSetDefaults(&rgb, image);
  rgb.depth = 8;
  rgb.format = AVIF_RGB_FORMAT_BGR;
  rgb.avoidLibYUV = AVIF_TRUE;
  rgb.chromaUpsampling = AVIF_CHROMA_UPSAMPLING_NEAREST;
  std::vector<uint8_t> out(g.y.size() * 3);
  rgb.pixels = out.data();
  rgb.rowBytes = 256 * 3;
  EXPECT_EQ(avifImageYUVToRGB(image, &rgb), AVIF_RESULT_OK);
  avifImageDestroy(image);
  return out;
}

TEST(YuvRows, EveryKernelGivesLibavifsBytes) {
  const Grid every = GridOf(1), grid = GridOf(7);
  for (int matrix : {1, 2, 4, 5, 6, 7, 9}) {
    for (bool full : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "matrix " << matrix << (full ? " full" : " limited"));
      const Grid& g = matrix == 6 && full ? every : grid;
      const std::vector<uint8_t> expected = LibavifBgr(g, matrix, full);
      const std::optional<YuvWeights> w = WeightsOf(matrix, full);
      ASSERT_TRUE(w.has_value());
      for (const YuvKernels& k : {ScalarYuvKernels(), VectorYuvKernels()}) {
        std::vector<uint8_t> ours(g.y.size() * 3);
        for (size_t row = 0; row < g.rows; ++row) {
          k.row(g.y.data() + row * 256, g.u.data() + row * 256, g.v.data() + row * 256, 256, 0, *w,
                ours.data() + row * 256 * 3);
        }
        EXPECT_TRUE(ours == expected);
      }
    }
  }
  // The matrices libavif converts otherwise are left to it.
  for (int matrix : {0, 3, 8, 10, 11, 12, 13, 14}) EXPECT_FALSE(WeightsOf(matrix, true)) << matrix;
}

// Subsampled chroma at every row length up to a few vectors: the vectorised kernel's chunks
// and tail give the scalar kernel's bytes.
TEST(YuvRows, HalfWidthChromaOfEveryLength) {
  std::mt19937 random(26);
  const YuvWeights w = *WeightsOf(1, false);
  for (size_t count = 1; count <= 600; count += count < 80 ? 1 : 37) {
    for (int shift : {0, 1}) {
      std::vector<uint8_t> y(count), u((count + shift) >> shift), v(u.size());
      for (auto* plane : {&y, &u, &v}) {
        for (uint8_t& b : *plane) b = static_cast<uint8_t>(random());
      }
      std::vector<uint8_t> scalar(count * 3), vector(count * 3);
      ScalarYuvKernels().row(y.data(), u.data(), v.data(), count, shift, w, scalar.data());
      VectorYuvKernels().row(y.data(), u.data(), v.data(), count, shift, w, vector.data());
      EXPECT_TRUE(scalar == vector) << count << " pixels, shift " << shift;
    }
  }
}

}  // namespace
}  // namespace pictora::picture
