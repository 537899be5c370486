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
        const YuvPlanes planes{g.y.data(), g.u.data(), g.v.data(), 256, 256, 256, 0, 0};
        YuvRowsToBgr(k, planes, *w, 0, 256, 0, g.rows, ours.data(), 256 * 3);
        EXPECT_TRUE(ours == expected);
      }
    }
  }
  // The matrices libavif converts otherwise are left to it.
  for (int matrix : {0, 3, 8, 10, 11, 12, 13, 14}) EXPECT_FALSE(WeightsOf(matrix, true)) << matrix;
}

// Subsampled chroma (across, and across and down) at every row length up to a few vectors
// and from an even column: the vectorised kernels' tails give the scalar kernels' bytes,
// and a pixel takes the chroma sample it lies on.
TEST(YuvRows, SubsampledChromaOfEveryLength) {
  std::mt19937 random(26);
  const YuvWeights w = *WeightsOf(1, false);
  constexpr size_t kStride = 700, kRows = 4;
  std::vector<uint8_t> y(kStride * kRows), u(kStride * kRows), v(kStride * kRows);
  for (auto* plane : {&y, &u, &v}) {
    for (uint8_t& b : *plane) b = static_cast<uint8_t>(random());
  }
  for (size_t width = 1; width <= 600; width += width < 80 ? 1 : 37) {
    for (const auto& [shift_x, shift_y] : {std::pair{0, 0}, {1, 0}, {1, 1}}) {
      SCOPED_TRACE(::testing::Message() << width << " pixels, shifts " << shift_x << shift_y);
      const YuvPlanes planes{y.data(), u.data(), v.data(), kStride,
                             kStride,  kStride,  shift_x,  shift_y};
      const size_t x = 2 * (width % 3);
      std::vector<uint8_t> scalar(width * 3 * kRows), vector(width * 3 * kRows);
      YuvRowsToBgr(ScalarYuvKernels(), planes, w, x, width, 0, kRows, scalar.data(),
                   static_cast<ptrdiff_t>(width * 3));
      YuvRowsToBgr(VectorYuvKernels(), planes, w, x, width, 0, kRows, vector.data(),
                   static_cast<ptrdiff_t>(width * 3));
      EXPECT_TRUE(scalar == vector);
      // The last pixel of the last row, by its own chroma sample.
      std::vector<uint8_t> one(3);
      const size_t row = kRows - 1, c = row >> shift_y, i = x + width - 1;
      const YuvPlanes alone{y.data() + row * kStride + i,
                            u.data() + c * kStride + (i >> shift_x),
                            v.data() + c * kStride + (i >> shift_x),
                            1,
                            1,
                            1,
                            0,
                            0};
      YuvRowsToBgr(ScalarYuvKernels(), alone, w, 0, 1, 0, 1, one.data(), 3);
      EXPECT_TRUE(std::equal(one.begin(), one.end(), scalar.end() - 3));
    }
  }
}

}  // namespace
}  // namespace pictora::picture
