// Resampling by separable convolution, as Pillow's resize defines it: for each output
// pixel the filter is centred on the pixel's centre mapped into the source, widened by the
// reduction factor, cut to the pixels that exist (so edges weigh only what is there) and
// normalised. Weights are fixed point; each pass rounds to 8 bits, the columns first.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "pipeline/ops.h"
#include "pipeline/pixel_ops.h"

namespace pictora::pipeline {
namespace {

// Weights have 14 fraction bits: a sample times a weight fits 16-bit lanes' products, and
// a sum of every tap fits 32 bits.
constexpr int kPrecision = 14;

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

// The taps of every output pixel along one axis, with weights in fixed point.
struct Taps {
  std::vector<int32_t> first, count;
  std::vector<int16_t> weights;  // `width` per output pixel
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
          static_cast<int16_t>(std::lround(w * (1 << kPrecision)));
    }
  }
  return t;
}

inline uint8_t Clip8(int32_t v) {
  v >>= kPrecision;
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// One pass along the rows: output row o is the weighted sum of input rows first[o] ...
// of `row_bytes` samples each. The inner loop runs over contiguous samples, so the
// compiler turns it into vector code.
void AlongRows(const uint8_t* in, size_t row_bytes, uint8_t* out, int32_t out_rows, const Taps& t) {
  std::vector<int32_t> acc(row_bytes);
  for (int32_t o = 0; o < out_rows; ++o) {
    std::fill(acc.begin(), acc.end(), 1 << (kPrecision - 1));
    const int16_t* w = t.weights.data() + static_cast<size_t>(o) * t.width;
    for (int32_t i = 0; i < t.count[o]; ++i) {
      const uint8_t* s = in + static_cast<size_t>(t.first[o] + i) * row_bytes;
      const int32_t k = w[i];
      int32_t* a = acc.data();
      for (size_t x = 0; x < row_bytes; ++x) a[x] += s[x] * k;
    }
    uint8_t* dst = out + static_cast<size_t>(o) * row_bytes;
    for (size_t x = 0; x < row_bytes; ++x) dst[x] = Clip8(acc[x]);
  }
}

// Pixels of C bytes from a rows x columns layout into columns x rows, in tiles that stay
// in cache.
template <int C>
void TransposeOf(const uint8_t* in, int32_t rows, int32_t columns, uint8_t* out) {
  constexpr int32_t kTile = 32;
  for (int32_t r0 = 0; r0 < rows; r0 += kTile) {
    for (int32_t c0 = 0; c0 < columns; c0 += kTile) {
      const int32_t r1 = std::min(rows, r0 + kTile), c1 = std::min(columns, c0 + kTile);
      for (int32_t r = r0; r < r1; ++r) {
        const uint8_t* src = in + (static_cast<size_t>(r) * columns + c0) * C;
        for (int32_t col = c0; col < c1; ++col, src += C) {
          uint8_t* dst = out + (static_cast<size_t>(col) * rows + r) * C;
          for (int k = 0; k < C; ++k) dst[k] = src[k];
        }
      }
    }
  }
}

void Transpose(const uint8_t* in, int32_t rows, int32_t columns, int32_t c, uint8_t* out) {
  if (c == 4)
    TransposeOf<4>(in, rows, columns, out);
  else
    TransposeOf<3>(in, rows, columns, out);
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

// Columns first (along the rows of the picture), then the rows, by the same pass on the
// transposed picture; each pass rounds to 8 bits.
Pixels Convolve(const Pixels& in, int32_t width, int32_t height, Filter f) {
  const int32_t c = in.channels;
  Pixels tall = in.height == height ? in : NewPixels(in.width, height, c);
  if (in.height != height)
    AlongRows(in.data.data(), in.stride(), tall.data.data(), height,
              MakeTaps(in.height, height, f));
  if (in.width == width) return tall;
  std::vector<uint8_t> turned(tall.data.size()), reduced(static_cast<size_t>(width) * height * c);
  Transpose(tall.data.data(), height, in.width, c, turned.data());
  AlongRows(turned.data(), static_cast<size_t>(height) * c, reduced.data(), width,
            MakeTaps(in.width, width, f));
  Pixels out = NewPixels(width, height, c);
  Transpose(reduced.data(), width, height, c, out.data.data());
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
