// Resampling by separable convolution, as Pillow's resize defines it: for each output
// pixel the filter is centred on the pixel's centre mapped into the source, widened by the
// reduction factor, cut to the pixels that exist (so edges weigh only what is there) and
// normalised. Weights are fixed point with 22 fraction bits; each pass rounds to 8 bits.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "pipeline/ops.h"
#include "pipeline/pixel_ops.h"

namespace pictora::pipeline {
namespace {

constexpr int kPrecision = 22;

double Sinc(double x) {
  if (x == 0.0) return 1.0;
  x *= std::numbers::pi;
  return std::sin(x) / x;
}

double Evaluate(Filter f, double x) {
  switch (f) {
    case Filter::kBox:
      return x > -0.5 && x <= 0.5 ? 1.0 : 0.0;
    case Filter::kBilinear:
      x = std::fabs(x);
      return x < 1.0 ? 1.0 - x : 0.0;
    case Filter::kBicubic: {
      constexpr double a = -0.5;
      x = std::fabs(x);
      if (x < 1.0) return ((a + 2.0) * x - (a + 3.0)) * x * x + 1;
      if (x < 2.0) return (((x - 5) * x + 8) * x - 4) * a;
      return 0.0;
    }
    case Filter::kLanczos3:
      return x > -3.0 && x < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0;
    case Filter::kNearest:
      break;
  }
  return 0.0;
}

double Support(Filter f) {
  switch (f) {
    case Filter::kBox:
      return 0.5;
    case Filter::kBilinear:
      return 1.0;
    case Filter::kBicubic:
      return 2.0;
    case Filter::kLanczos3:
      return 3.0;
    case Filter::kNearest:
      break;
  }
  return 0.0;
}

// The taps of every output pixel along one axis.
struct Taps {
  std::vector<int32_t> first, count;
  std::vector<int32_t> weights;  // `width` per output pixel
  int32_t width = 0;
};

Taps MakeTaps(int32_t in, int32_t out, Filter f) {
  const double scale = static_cast<double>(in) / out;
  const double filter_scale = std::max(scale, 1.0);
  const double support = Support(f) * filter_scale;
  Taps t;
  t.width = static_cast<int32_t>(std::ceil(support)) * 2 + 1;
  t.first.resize(out), t.count.resize(out);
  t.weights.assign(static_cast<size_t>(out) * t.width, 0);
  std::vector<double> k(t.width);
  for (int32_t o = 0; o < out; ++o) {
    const double centre = (o + 0.5) * scale;
    const int32_t lo = std::max(static_cast<int32_t>(centre - support + 0.5), 0);
    const int32_t hi = std::min(static_cast<int32_t>(centre + support + 0.5), in);
    const int32_t n = std::min(hi - lo, t.width);
    double total = 0;
    for (int32_t i = 0; i < n; ++i) {
      k[i] = Evaluate(f, (i + lo - centre + 0.5) / filter_scale);
      total += k[i];
    }
    t.first[o] = lo, t.count[o] = n;
    for (int32_t i = 0; i < n; ++i) {
      const double w = total != 0.0 ? k[i] / total : 0.0;
      t.weights[static_cast<size_t>(o) * t.width + i] =
          static_cast<int32_t>(std::lround(w * (1 << kPrecision)));
    }
  }
  return t;
}

inline uint8_t Clip8(int32_t v) {
  v >>= kPrecision;
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

template <int C>
void Horizontal(const Pixels& in, Pixels& out, const Taps& t) {
  for (int32_t y = 0; y < in.height; ++y) {
    const uint8_t* src = in.Row(y);
    uint8_t* dst = out.Row(y);
    for (int32_t o = 0; o < out.width; ++o, dst += C) {
      const int32_t* w = t.weights.data() + static_cast<size_t>(o) * t.width;
      const uint8_t* s = src + static_cast<size_t>(t.first[o]) * C;
      int32_t acc[C];
      for (int c = 0; c < C; ++c) acc[c] = 1 << (kPrecision - 1);
      for (int32_t i = 0; i < t.count[o]; ++i, s += C) {
        for (int c = 0; c < C; ++c) acc[c] += s[c] * w[i];
      }
      for (int c = 0; c < C; ++c) dst[c] = Clip8(acc[c]);
    }
  }
}

void Vertical(const Pixels& in, Pixels& out, const Taps& t) {
  const size_t row = in.stride();
  std::vector<int32_t> acc(row);
  for (int32_t o = 0; o < out.height; ++o) {
    std::fill(acc.begin(), acc.end(), 1 << (kPrecision - 1));
    const int32_t* w = t.weights.data() + static_cast<size_t>(o) * t.width;
    for (int32_t i = 0; i < t.count[o]; ++i) {
      const uint8_t* s = in.Row(t.first[o] + i);
      const int32_t k = w[i];
      for (size_t x = 0; x < row; ++x) acc[x] += s[x] * k;
    }
    uint8_t* dst = out.Row(o);
    for (size_t x = 0; x < row; ++x) dst[x] = Clip8(acc[x]);
  }
}

Pixels Nearest(const Pixels& in, int32_t width, int32_t height) {
  Pixels out = NewPixels(width, height, in.channels);
  const int c = in.channels;
  std::vector<int32_t> xs(width);
  for (int32_t x = 0; x < width; ++x)
    xs[x] = std::min(static_cast<int32_t>((x + 0.5) * in.width / width), in.width - 1);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* src =
        in.Row(std::min(static_cast<int32_t>((y + 0.5) * in.height / height), in.height - 1));
    uint8_t* dst = out.Row(y);
    for (int32_t x = 0; x < width; ++x, dst += c) std::copy_n(src + xs[x] * c, c, dst);
  }
  return out;
}

Pixels Convolve(const Pixels& in, int32_t width, int32_t height, Filter f) {
  Pixels wide = in.width == width ? Pixels{} : NewPixels(width, in.height, in.channels);
  const Pixels* step = &in;
  if (in.width != width) {
    const Taps t = MakeTaps(in.width, width, f);
    if (in.channels == 4)
      Horizontal<4>(in, wide, t);
    else
      Horizontal<3>(in, wide, t);
    step = &wide;
  }
  if (in.height == height) return step == &in ? in : std::move(wide);
  Pixels out = NewPixels(width, height, in.channels);
  Vertical(*step, out, MakeTaps(in.height, height, f));
  return out;
}

}  // namespace

Pixels ResizePixels(const Pixels& in, int64_t width, int64_t height, Filter filter) {
  if (width < 1 || height < 1)
    throw Error(ErrorKind::kValue, "the size must be at least 1 x 1 pixels");
  CheckNewSize(width, height, in.channels);
  const auto w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  if (filter == Filter::kNearest) return Nearest(in, w, h);
  if (in.channels == 3) return Convolve(in, w, h, filter);
  Pixels resized = Convolve(Premultiplied(in), w, h, filter);
  Unpremultiply(resized);
  return resized;
}

Image Resize(const Image& image, int64_t width, int64_t height, Filter filter) {
  if (width < 1 || height < 1)
    throw Error(ErrorKind::kValue, "the size must be at least 1 x 1 pixels");
  const bool reduces = width <= image.width() && height <= image.height();
  const std::shared_ptr<const Pixels> source = reduces && filter != Filter::kNearest
                                                   ? image.PixelsForReduction(width, height)
                                                   : image.shared_pixels();
  return Image::FromPixels(ResizePixels(*source, width, height, filter));
}

}  // namespace pictora::pipeline
