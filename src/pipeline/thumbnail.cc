// Thumbnails: the size the fit asks for, resampled with Lanczos3 from pixels decoded at a
// reduced scale where the source allows, and for "cover" the crop that fills the box,
// centred or on the region that draws the eye.
#include <algorithm>
#include <cmath>

#include "pipeline/ops.h"
#include "pipeline/pixel_ops.h"

namespace pictora::pipeline {
namespace {

int64_t Scaled(int64_t side, double scale) {
  return std::max<int64_t>(1, std::llround(static_cast<double>(side) * scale));
}

// How much a pixel draws the eye, as libvips' attention strategy scores it: edges (the
// luminance's Laplacian), skin tones, and saturated colour in the mid tones.
std::vector<float> Interest(const Pixels& p) {
  const int32_t w = p.width, h = p.height, c = p.channels;
  std::vector<float> luma(static_cast<size_t>(w) * h), score(luma.size());
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = p.Row(y);
    for (int32_t x = 0; x < w; ++x, row += c)
      luma[static_cast<size_t>(y) * w + x] = 0.299f * row[0] + 0.587f * row[1] + 0.114f * row[2];
  }
  auto L = [&](int32_t x, int32_t y) {
    return luma[static_cast<size_t>(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)];
  };
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = p.Row(y);
    for (int32_t x = 0; x < w; ++x, row += c) {
      const float edge =
          std::fabs(4 * L(x, y) - L(x - 1, y) - L(x + 1, y) - L(x, y - 1) - L(x, y + 1));
      const float r = row[0], g = row[1], b = row[2];
      const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
      const float saturation = mx > 0 ? (mx - mn) / mx : 0.0f;
      const float l = L(x, y);
      // Skin: red above green above blue, with the ratios of lit skin.
      const bool skin = r > 95 && g > 40 && b > 20 && r > g && r > b && (r - g) > 15 &&
                        (mx - mn) > 15 && l > 50 && l < 230;
      score[static_cast<size_t>(y) * w + x] =
          edge + (skin ? 60.0f : 0.0f) + (l > 40 && l < 230 ? 60.0f * saturation : 0.0f);
    }
  }
  return score;
}

// The left or top of the crop of `size` out of `full` centred on `at`, inside the picture.
int64_t CentredOn(double at, int64_t size, int64_t full) {
  return std::clamp<int64_t>(std::llround(at - static_cast<double>(size) / 2.0), 0, full - size);
}

Image AttentionCrop(const Image& image, int64_t width, int64_t height) {
  // Scored on a copy at most 256 pixels a side, then smoothed so that the densest region
  // of detail wins over a single sharp pixel.
  const Pixels& full = image.pixels();
  const double scale = std::min(1.0, 256.0 / std::max(full.width, full.height));
  const int64_t sw = Scaled(full.width, scale), sh = Scaled(full.height, scale);
  const Pixels small = scale < 1.0 ? ResizePixels(full, sw, sh, Filter::kBox) : full;
  const std::vector<float> score = Interest(small);
  std::vector<uint8_t> plane(score.size());
  float top = 0;
  for (float s : score) top = std::max(top, s);
  for (size_t i = 0; i < score.size(); ++i)
    plane[i] = static_cast<uint8_t>(top > 0 ? std::lround(score[i] * 255.0f / top) : 0);
  const double sigma = std::max(1.0, static_cast<double>(std::min(sw, sh)) / 16.0);
  const std::vector<uint8_t> smooth = GaussianBlurPlane(plane, small.width, small.height, sigma);
  size_t best = 0;
  for (size_t i = 1; i < smooth.size(); ++i) {
    if (smooth[i] > smooth[best]) best = i;
  }
  const size_t column = best % small.width, row = best / small.width;
  const double cx = (static_cast<double>(column) + 0.5) * full.width / small.width;
  const double cy = (static_cast<double>(row) + 0.5) * full.height / small.height;
  return CropImage(image, CentredOn(cx, width, full.width), CentredOn(cy, height, full.height),
                   width, height);
}

}  // namespace

Image Thumbnail(const Image& image, int64_t width, std::optional<int64_t> height, Fit fit,
                Crop crop) {
  if (width < 1 || (height && *height < 1))
    throw Error(ErrorKind::kValue, "a thumbnail needs a width and a height of at least 1");
  if (fit != Fit::kInside && !height)
    throw Error(ErrorKind::kValue, "fit \"cover\" and \"fill\" need both a width and a height");
  const int64_t W = image.width(), H = image.height();
  int64_t w, h;
  if (fit == Fit::kFill) {
    w = width, h = *height;
  } else {
    const double sx = static_cast<double>(width) / static_cast<double>(W);
    const double sy = height ? static_cast<double>(*height) / static_cast<double>(H) : sx;
    const double s = fit == Fit::kInside ? std::min(sx, sy) : std::max(sx, sy);
    w = Scaled(W, s), h = Scaled(H, s);
    if (fit == Fit::kCover) w = std::max(w, width), h = std::max(h, *height);
    if (fit == Fit::kInside) w = std::min(w, width), h = height ? std::min(h, *height) : h;
  }
  Image resized =
      Image::FromPixels(ResizePixels(*image.PixelsForReduction(w, h), w, h, Filter::kLanczos3));
  if (fit != Fit::kCover || (w == width && h == *height)) return resized;
  if (crop == Crop::kAttention) return AttentionCrop(resized, width, *height);
  return CropImage(resized, (w - width) / 2, (h - *height) / 2, width, *height);
}

}  // namespace pictora::pipeline
