/*
 * Makes pictures from a colour function and turns them into BMP or JPEG bytes through the support
 * library, whose writers ask for one pixel at a time in BGR order. Decoding copies the library's
 * samples back into RGB rows from the top. Separate helpers walk a JPEG's markers without decoding
 * it, and measure process memory and colour difference.
 */
#include "facade/resize_fixtures.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace pictora::facade::testing {
namespace {

pictora::testing::Bgr AsBgr(Rgb p) { return {p.b, p.g, p.r}; }

}  // namespace

Image MakeImage(int32_t width, int32_t height, const std::function<Rgb(int32_t, int32_t)>& colour) {
  Image image{width, height, {}};
  image.pixels.reserve(static_cast<size_t>(width) * height);
  // Row by row, left to right: callers pass functions that carry random state from pixel to pixel,
  // so another order would change their pictures.
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) image.pixels.push_back(colour(x, y));
  return image;
}

std::vector<uint8_t> EncodeBmp(const Image& image) {
  return pictora::testing::WriteBmp24(image.width, image.height,
                                      [&](int x, int y) { return AsBgr(image.At(x, y)); });
}

std::vector<uint8_t> EncodeJpeg(const Image& image, int quality) {
  pictora::testing::JpegOptions options;
  options.quality = quality;
  return pictora::testing::WriteJpeg(options, image.width, image.height,
                                     [&](int x, int y) { return AsBgr(image.At(x, y)); });
}

Image DecodeJpeg(const std::vector<uint8_t>& bytes) {
  pictora::testing::Decoded decoded;
  if (bytes.empty() || !pictora::testing::DecodeJpeg(bytes.data(), bytes.size(), decoded))
    return {};
  Image image{decoded.width, decoded.height, {}};
  image.pixels.resize(static_cast<size_t>(decoded.width) * decoded.height);
  const auto channels = static_cast<size_t>(decoded.components);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const uint8_t* p = &decoded.pixels[channels * i];
    // A one-channel picture repeats its grey sample, so it compares as RGB.
    image.pixels[i] = channels == 1 ? Rgb{p[0], p[0], p[0]} : Rgb{p[0], p[1], p[2]};
  }
  return image;
}

StreamLayout ParseLayout(const std::vector<uint8_t>& bytes) {
  StreamLayout layout;
  size_t i = 2;  // after SOI
  while (i + 4 <= bytes.size() && bytes[i] == 0xFF) {
    const uint8_t marker = bytes[i + 1];
    if (marker == 0xD9) break;
    // Big-endian, and counts its own two bytes but not the marker: 00 11 is 17, so the next marker
    // is at i + 19.
    const size_t length = (size_t{bytes[i + 2]} << 8) | bytes[i + 3];
    const uint8_t* segment = bytes.data() + i + 4;
    if (i + 2 + length > bytes.size()) break;
    if (marker == 0xC0) {
      layout.height = (segment[1] << 8) | segment[2];
      layout.width = (segment[3] << 8) | segment[4];
      for (int c = 0; c < segment[5]; ++c) {
        const uint8_t* d = segment + 6 + 3 * c;
        // The sampling byte packs h above v: 0x21 gives h 2, v 1.
        layout.components.push_back({d[0], d[1] >> 4, d[1] & 15, d[2]});
      }
    }
    i += 2 + length;
    if (marker == 0xDA) {
      layout.scan_component_counts.push_back(segment[0]);
      // Skip the entropy-coded data: up to the next marker that is not a stuffed zero or a
      // restart marker.
      while (i + 1 < bytes.size() && !(bytes[i] == 0xFF && bytes[i + 1] != 0 &&
                                       (bytes[i + 1] < 0xD0 || bytes[i + 1] > 0xD7)))
        ++i;
    }
  }
  return layout;
}

double ResidentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  double pages = 0;
  // The first field is total size; the second read overwrites it with the resident pages.
  statm >> pages >> pages;
  return pages * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

int ChannelDistance(Rgb a, Rgb b) {
  // The uint8_t channels promote to int, so 10 - 20 is -10, not 246.
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

}  // namespace pictora::facade::testing
