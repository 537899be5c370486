// Pictures for the Resize tests, RGB rows from the top: BMP files (BMP sources decode
// exactly) and JPEG writing and reading through the test support library, the frame and
// scan headers of a stream, and a temporary folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/picture_files.h"
#include "support/temp_folder.h"

namespace pictora::facade::testing {

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// An RGB picture, rows from the top.
struct Image {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<Rgb> pixels;
  Rgb At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Image MakeImage(int32_t width, int32_t height, const std::function<Rgb(int32_t, int32_t)>& colour);

std::vector<uint8_t> EncodeBmp(const Image& image);
// Baseline JPEG through libjpeg at `quality`, 2x2 chroma subsampling.
std::vector<uint8_t> EncodeJpeg(const Image& image, int quality);
// Decodes a JPEG stream (trailing bytes after the end marker are ignored); an empty image
// when libjpeg refuses it.
Image DecodeJpeg(const std::vector<uint8_t>& bytes);

struct FrameComponent {
  int id, h, v, tq;
};
struct StreamLayout {
  int width = -1;
  int height = -1;
  std::vector<FrameComponent> components;
  std::vector<int> scan_component_counts;  // one entry per SOS
};
// The SOF0 and SOS headers of a stream; width -1 when there is no SOF0.
StreamLayout ParseLayout(const std::vector<uint8_t>& bytes);

using pictora::testing::ReadFile;
using pictora::testing::WriteFile;

using pictora::testing::TempFolder;

// Largest difference of any channel.
int ChannelDistance(Rgb a, Rgb b);

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PICTORA_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(PICTORA_TEST_ASAN)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// Resident memory of the process in MB, from the kernel's count of pages (the address
// sanitizer holds freed memory back, so tests of it skip themselves there).
double ResidentMegabytes();

}  // namespace pictora::facade::testing
