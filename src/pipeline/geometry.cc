// Crops, quarter turns, free rotation, flips and grey: operations that move or mix the
// samples of each pixel without filtering across pixels (rotation aside).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "pipeline/ops.h"
#include "pipeline/pixel_ops.h"

namespace pictora::pipeline {
namespace {

// Every output pixel (x, y) takes the input pixel `from(x, y)`.
template <typename Map>
Image Remap(const Pixels& in, int32_t width, int32_t height, Map from) {
  // The map must return a position inside the input, since it is not checked here. The output may
  // have other sides than the input but keeps its channel count.
  Pixels out = NewPixels(width, height, in.channels);
  const int c = in.channels;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* dst = out.Row(y);
    for (int32_t x = 0; x < width; ++x, dst += c) {
      const auto [sx, sy] = from(x, y);
      std::copy_n(in.Row(sy) + static_cast<size_t>(sx) * c, c, dst);
    }
  }
  return Image::FromPixels(std::move(out));
}

Image QuarterTurns(const Pixels& in, int turns) {
  const int32_t w = in.width, h = in.height;
  switch (turns) {
    case 1:  // counter-clockwise: the right column becomes the top row
      // With a 4 x 2 input the output is 2 x 4: its top row takes (3, 0) and (3, 1), the input's
      // right column read downwards.
      return Remap(in, h, w, [&](int32_t x, int32_t y) { return std::pair{w - 1 - y, x}; });
    case 2:
      return Remap(in, w, h, [&](int32_t x, int32_t y) { return std::pair{w - 1 - x, h - 1 - y}; });
    case 3:
      // The clockwise turn: the output's top left pixel comes from the input's bottom left, (0, h
      // - 1).
      return Remap(in, h, w, [&](int32_t x, int32_t y) { return std::pair{y, h - 1 - x}; });
    default:
      // No turn at all still yields a new Image made from a copy of the pixels.
      return Image::FromPixels(in);
  }
}

// The sample of channel `c` at integer (x, y), or the background outside the picture.
inline double SampleAt(const Pixels& in, int64_t x, int64_t y, int c, const uint8_t* bg) {
  // Positions are 64-bit and may be negative or past the edge, so Rotate can ask for neighbours
  // without checking them first.
  if (x < 0 || y < 0 || x >= in.width || y >= in.height) return bg[c];
  return in.Row(static_cast<int32_t>(y))[static_cast<size_t>(x) * in.channels + c];
}

}  // namespace

Image CropImage(const Image& image, int64_t x, int64_t y, int64_t width, int64_t height) {
  if (width < 1 || height < 1)
    throw Error(ErrorKind::kValue, "a crop needs a width and a height of at least 1");
  // The rectangle is cut to the picture, not refused, when it sticks out: x = -10 with width 30 on
  // a picture 100 wide gives left 0 and right 20, so the result is 20 wide.
  const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
  const int64_t right = std::min<int64_t>(x + width, image.width());
  const int64_t bottom = std::min<int64_t>(y + height, image.height());
  if (right <= left || bottom <= top)
    throw Error(ErrorKind::kValue, "the crop lies wholly outside the picture");
  const Pixels& in = image.pixels();
  Pixels out = NewPixels(right - left, bottom - top, in.channels);
  for (int32_t row = 0; row < out.height; ++row) {
    // Rows lie contiguous, so each is copied in one piece, as long as the output's stride.
    std::copy_n(in.Row(static_cast<int32_t>(top) + row) + static_cast<size_t>(left) * in.channels,
                out.stride(), out.Row(row));
  }
  return Image::FromPixels(std::move(out));
}

Image Flip(const Image& image) {
  const Pixels& in = image.pixels();
  return Remap(in, in.width, in.height, [&](int32_t x, int32_t y) {
    return std::pair{x, in.height - 1 - y};
  });
}

Image Mirror(const Image& image) {
  const Pixels& in = image.pixels();
  return Remap(in, in.width, in.height, [&](int32_t x, int32_t y) {
    return std::pair{in.width - 1 - x, y};
  });
}

Image Grey(const Image& image) {
  Pixels out = image.pixels();
  for (size_t i = 0; i < out.data.size(); i += out.channels) {
    uint8_t* p = out.data.data() + i;
    // The weights sum to 1000 and the 500 rounds to nearest: pure red gives (76245 + 500) / 1000 =
    // 76, and white stays 255. A fourth channel, alpha, is not written.
    const auto l = static_cast<uint8_t>((299u * p[0] + 587u * p[1] + 114u * p[2] + 500u) / 1000u);
    p[0] = p[1] = p[2] = l;
  }
  return Image::FromPixels(std::move(out));
}

Image Rotate(const Image& image, double degrees, Colour background, bool antialias, bool expand) {
  if (!std::isfinite(degrees)) throw Error(ErrorKind::kValue, "the angle must be a finite number");
  // Brings the angle into 0 up to but not including 360: -90 becomes 270. The outer fmod is needed
  // because adding 360 turns 0 into 360.
  const double turn = std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0);
  const Pixels& in = image.pixels();
  // Exact quarter turns move pixels without resampling. A turn of 90 or 270 swaps the sides, so
  // when expand is off and the picture is not square it goes through the loop below, which keeps
  // the original size.
  if (std::fmod(turn, 90.0) == 0.0 &&
      (expand || in.width == in.height || turn == 180.0 || turn == 0.0))
    return QuarterTurns(in, static_cast<int>(turn / 90.0));
  const double r = turn * std::numbers::pi / 180.0, cs = std::cos(r), sn = std::sin(r);
  int64_t width = in.width, height = in.height;
  if (expand) {
    // The bounding box of the turned picture: 4 x 3 at 30 degrees spans 3.46 + 1.5 = 4.96 across,
    // so 5 pixels. Taking off 1e-6 keeps a rounding error just above a whole number from adding an
    // empty column.
    width = static_cast<int64_t>(std::ceil(std::fabs(static_cast<double>(in.width) * cs) +
                                           std::fabs(static_cast<double>(in.height) * sn) - 1e-6));
    height = static_cast<int64_t>(std::ceil(std::fabs(static_cast<double>(in.width) * sn) +
                                            std::fabs(static_cast<double>(in.height) * cs) - 1e-6));
  }
  const uint8_t bg[4] = {background.r, background.g, background.b, background.a};
  Pixels out = NewPixels(width, height, in.channels);
  const int c = in.channels;
  // The centres of output and input are matched, so the picture turns about its middle even when
  // expand changes the size.
  const double ocx = static_cast<double>(width) / 2.0, ocy = static_cast<double>(height) / 2.0,
               icx = in.width / 2.0, icy = in.height / 2.0;
  for (int32_t y = 0; y < out.height; ++y) {
    uint8_t* dst = out.Row(y);
    for (int32_t x = 0; x < out.width; ++x, dst += c) {
      // The source point whose turn lands on this pixel's centre (y grows downwards).
      const double u = x + 0.5 - ocx, v = y + 0.5 - ocy;
      // Works backwards from output to input, so no output pixel is left unfilled. The 0.5 taken
      // off turns a position measured from the picture's edge into a sample index, as sample 0 has
      // its centre at 0.5.
      const double sx = u * cs - v * sn + icx - 0.5, sy = u * sn + v * cs + icy - 0.5;
      if (!antialias) {
        // Nearest sample, with halves going up: 1.5 gives 2. Floor, unlike a plain cast, also
        // rounds negative positions downwards, so they stay outside the picture.
        const auto nx = static_cast<int64_t>(std::floor(sx + 0.5));
        const auto ny = static_cast<int64_t>(std::floor(sy + 0.5));
        for (int k = 0; k < c; ++k) dst[k] = static_cast<uint8_t>(SampleAt(in, nx, ny, k, bg));
        continue;
      }
      const double fx = std::floor(sx), fy = std::floor(sy);
      // The fractions weigh the four neighbours: sx = 2.25 takes 0.75 of column 2 and 0.25 of
      // column 3.
      const double ax = sx - fx, ay = sy - fy;
      const auto x0 = static_cast<int64_t>(fx), y0 = static_cast<int64_t>(fy);
      for (int k = 0; k < c; ++k) {
        const double top =
            SampleAt(in, x0, y0, k, bg) * (1 - ax) + SampleAt(in, x0 + 1, y0, k, bg) * ax;
        const double low =
            SampleAt(in, x0, y0 + 1, k, bg) * (1 - ax) + SampleAt(in, x0 + 1, y0 + 1, k, bg) * ax;
        // Adding 0.5 makes the cast round to nearest. At the border some neighbours are the
        // background, which blends the edge into it.
        dst[k] = static_cast<uint8_t>(std::clamp(top * (1 - ay) + low * ay + 0.5, 0.0, 255.0));
      }
    }
  }
  return Image::FromPixels(std::move(out));
}

}  // namespace pictora::pipeline
