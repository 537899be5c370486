// Blurs: the box blur engine of the raster subsystem on a copy laid out as it reads, and a
// separable Gaussian. Pictures with alpha are blurred with premultiplied colours, so that
// transparent pixels lend no colour to their neighbours.
#include <algorithm>
#include <cmath>

#include "pipeline/ops.h"
#include "pipeline/pixel_ops.h"
#include "raster/box_blur.h"

namespace pictora::pipeline {
namespace {

// One blur of the engine over three samples of each pixel, taken at `offset`, `offset` + 1
// and `offset` + 2 of every `channels` bytes (an alpha plane is passed three times).
void BoxBlurSamples(Pixels& p, const int (&take)[3], int32_t radius) {
  const size_t n = static_cast<size_t>(p.width) * p.height;
  std::vector<uint8_t> in(n * 4), out(n * 4);
  for (size_t i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k) in[i * 4 + k] = p.data[i * p.channels + take[k]];
  }
  const auto view = [&](std::vector<uint8_t>& b) {
    return pixels::PixelView::Of(b.data(), p.width, p.height, static_cast<ptrdiff_t>(p.width) * 4,
                                 pixels::PixelFormat::kBgrx32);
  };
  if (raster::BoxBlur(view(in), view(out), radius) != raster::BlurResult::kDone)
    throw Error(ErrorKind::kLimit, "the blur's sums are past what the engine adds up");
  for (size_t i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k) p.data[i * p.channels + take[k]] = out[i * 4 + k];
  }
}

std::vector<float> Kernel(double sigma) {
  const int r = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
  std::vector<float> k(2 * r + 1);
  double total = 0;
  for (int i = -r; i <= r; ++i)
    total += k[i + r] = static_cast<float>(std::exp(-i * i / (2 * sigma * sigma)));
  for (float& v : k) v = static_cast<float>(v / total);
  return k;
}

// Convolves `channels`-interleaved samples along rows then columns, edges clamped.
void GaussianInPlace(uint8_t* data, int32_t w, int32_t h, int32_t channels, double sigma) {
  const std::vector<float> k = Kernel(sigma);
  const int r = static_cast<int>(k.size() / 2);
  const size_t stride = static_cast<size_t>(w) * channels;
  std::vector<float> tmp(stride * h);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = data + y * stride;
    for (int32_t x = 0; x < w; ++x) {
      for (int c = 0; c < channels; ++c) {
        float acc = 0;
        for (int i = -r; i <= r; ++i)
          acc += k[i + r] * row[static_cast<size_t>(std::clamp(x + i, 0, w - 1)) * channels + c];
        tmp[y * stride + static_cast<size_t>(x) * channels + c] = acc;
      }
    }
  }
  std::vector<float> acc(stride);
  for (int32_t y = 0; y < h; ++y) {
    std::fill(acc.begin(), acc.end(), 0.0f);
    for (int i = -r; i <= r; ++i) {
      const float* src = tmp.data() + static_cast<size_t>(std::clamp(y + i, 0, h - 1)) * stride;
      for (size_t x = 0; x < stride; ++x) acc[x] += k[i + r] * src[x];
    }
    for (size_t x = 0; x < stride; ++x)
      data[y * stride + x] = static_cast<uint8_t>(std::clamp(acc[x] + 0.5f, 0.0f, 255.0f));
  }
}

}  // namespace

Image Blur(const Image& image, int64_t radius) {
  if (radius < 0) throw Error(ErrorKind::kValue, "the blur radius must be 0 or more");
  const Pixels& in = image.pixels();
  // A window wider than the picture averages the same pixels as one that just covers it.
  const auto r = static_cast<int32_t>(std::min<int64_t>(radius, std::max(in.width, in.height)));
  if (in.channels == 3) {
    Pixels out = in;
    BoxBlurSamples(out, {0, 1, 2}, r);
    return Image::FromPixels(std::move(out));
  }
  Pixels out = Premultiplied(in);
  BoxBlurSamples(out, {0, 1, 2}, r);
  BoxBlurSamples(out, {3, 3, 3}, r);
  Unpremultiply(out);
  return Image::FromPixels(std::move(out));
}

Image GaussianBlur(const Image& image, double sigma) {
  if (!(sigma >= 0) || !std::isfinite(sigma))
    throw Error(ErrorKind::kValue, "sigma must be a finite number of 0 or more");
  const Pixels& in = image.pixels();
  sigma = std::min(sigma, static_cast<double>(std::max(in.width, in.height)));
  if (sigma == 0) return image;
  Pixels out = in.channels == 4 ? Premultiplied(in) : in;
  GaussianInPlace(out.data.data(), out.width, out.height, out.channels, sigma);
  if (out.channels == 4) Unpremultiply(out);
  return Image::FromPixels(std::move(out));
}

std::vector<uint8_t> GaussianBlurPlane(const std::vector<uint8_t>& plane, int32_t width,
                                       int32_t height, double sigma) {
  std::vector<uint8_t> out = plane;
  if (sigma > 0) GaussianInPlace(out.data(), width, height, 1, sigma);
  return out;
}

}  // namespace pictora::pipeline
