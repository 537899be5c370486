/*
 * Builds repeatable test pictures and loads them into a cJpeg encoder by writing its internal
 * state directly. SamplePicture sets the precision and size, then gives SamplePlanes a callback
 * and a view that share one pixel buffer: each call of the callback overwrites the buffer with the
 * picture reduced to one plane's size. The sampling set and quantisation in the state are passed
 * on as they stand, so they must be configured on the encoder first.
 */
#include "encode_helper.h"

#include <cstdio>
#include <cstring>

#include "jpeg/encoder_state.h"
#include "jpeg/sampling.h"

namespace pictora::jpeg::testing {

Picture RandomPicture(int32_t width, int32_t height, uint32_t seed, int32_t noise_level) {
  Picture p{width, height, std::vector<uint8_t>(size_t(3) * width * height)};
  // A fixed generator (not the library's distributions), so pictures are the same everywhere.
  uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
  // Keeps the top 31 bits, since the low bits of a generator modulo 2^64 repeat quickly; the
  // result also fits a non-negative int.
  auto random = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  };
  // A level of 3 gives random() % 7 - 3, so -3 to 3; a level of 0 gives no noise.
  auto noise = [&](auto&) { return int(random() % uint32_t(2 * noise_level + 1)) - noise_level; };
  const int base[3] = {int(random() % 256), int(random() % 256), int(random() % 256)};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) {
        const int v =
            base[c] + (c + 1) * 40 * x / (width + 1) - 60 * y / (height + 1) + noise(random);
        p.rgb[3 * (size_t(y) * width + x) + c] = static_cast<uint8_t>(std::clamp(v, 0, 255));
      }
    }
  }
  return p;
}

void SamplePicture(cJpeg& encoder, const Picture& picture) {
  EncoderState& s = cJpegInternals::Of(encoder);
  s.sample_precision = 8;
  s.width = picture.width;
  s.height = picture.height;
  const CaptureSize surface = CaptureSurfaceSize(picture.width, picture.height);
  std::vector<uint8_t> bits(size_t(surface.stride) * surface.height8);
  // Device row y is memory row height8 - 1 - y.
  auto pixel = [&](int32_t x, int32_t device_y) {
    return &bits[size_t(surface.height8 - 1 - device_y) * surface.stride + 3 * size_t(x)];
  };
  // The plane fills the last padded_height device rows, which are the first rows in memory.
  auto capture = [&](const PlaneGeometry& p) {
    const int32_t top = surface.height8 - p.padded_height;
    for (int32_t y = 0; y < p.height; ++y) {
      for (int32_t x = 0; x < p.width; ++x) {
        // Box average of the source pixels whose area maps onto this plane pixel.
        const int32_t x0 = int32_t(int64_t(x) * picture.width / p.width);
        // At least one source pixel is taken, even when the plane is wider than the picture;
        // otherwise n would be 0 and the division below would fail.
        const int32_t x1 = std::max(x0 + 1, int32_t(int64_t(x + 1) * picture.width / p.width));
        const int32_t y0 = int32_t(int64_t(y) * picture.height / p.height);
        const int32_t y1 = std::max(y0 + 1, int32_t(int64_t(y + 1) * picture.height / p.height));
        int sum[3] = {0, 0, 0};
        for (int32_t sy = y0; sy < y1; ++sy) {
          for (int32_t sx = x0; sx < x1; ++sx) {
            for (int c = 0; c < 3; ++c) sum[c] += picture.at(sx, sy)[c];
          }
        }
        const int n = (x1 - x0) * (y1 - y0);
        uint8_t* out = pixel(x, top + y);
        // The picture is RGB and the buffer BGR, hence 2 - c.
        for (int c = 0; c < 3; ++c) out[2 - c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
      }
      for (int32_t x = p.width; x < p.padded_width; ++x)
        std::memcpy(pixel(x, top + y), pixel(x - 1, top + y), 3);
    }
    // Runs after the columns are padded, because it copies whole padded rows downwards.
    for (int32_t y = top + p.height; y < surface.height8; ++y) {
      std::memcpy(pixel(0, y), pixel(0, y - 1), 3 * size_t(p.padded_width));
    }
  };
  // Bottom-up: the top row is the last in memory.
  const pixels::PixelView view =
      pixels::PixelView::Of(&bits[size_t(surface.height8 - 1) * surface.stride], surface.width8,
                            surface.height8, -surface.stride, pixels::PixelFormat::kBgr24);
  SamplePlanes(s.set, s.quant, picture.width, picture.height, view, capture, SelectedKernels());
}

}  // namespace pictora::jpeg::testing
