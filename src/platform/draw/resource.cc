// Resource bitmap 102 and LoadImageA.
//
// The picture is made here: 201 x 176 pixels, the hues of the colour wheel across (red,
// yellow, green, cyan, blue, magenta and back towards red), fading linearly to mid grey
// from the top row to the bottom row.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/numeric.h"
#include "platform/bitmap_pixels.h"
#include "platform/draw/stretch.h"
#include "platform/draw/surface.h"
#include "platform/gdi.h"

namespace pictora::gdi {
using namespace draw;

namespace {

constexpr int32_t kWidth = 201, kHeight = 176;
constexpr int32_t kGrey = 128;

// Fully saturated hue for column x: six ramps of 255 steps across the width.
void Hue(int32_t x, int32_t rgb[3]) {
  int32_t position = x * 1530 / kWidth;  // 0 .. 1522
  int32_t segment = position / 255, f = position % 255;
  const int32_t table[6][3] = {{255, f, 0},       {255 - f, 255, 0}, {0, 255, f},
                               {0, 255 - f, 255}, {f, 0, 255},       {255, 0, 255 - f}};
  for (int c = 0; c < 3; ++c) rgb[c] = table[segment][c];
}

// The resource picture as 24-bit top-down rows.
std::vector<uint8_t> ResourcePixels(uint32_t stride) {
  std::vector<uint8_t> pixels(stride * kHeight);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      int32_t rgb[3];
      Hue(x, rgb);
      uint8_t* p = pixels.data() + y * stride + 3 * x;
      for (int c = 0; c < 3; ++c) {  // B, G, R in memory
        int32_t v =
            (rgb[2 - c] * (kHeight - 1 - y) + kGrey * y + (kHeight - 1) / 2) / (kHeight - 1);
        p[c] = static_cast<uint8_t>(v);
      }
    }
  }
  return pixels;
}

bool IsResource102(const char* name) {
  auto id = reinterpret_cast<uintptr_t>(name);
  if (id < 0x10000) return id == kResourceBitmapId;  // MAKEINTRESOURCE form
  return std::strcmp(name, "#102") == 0;
}

// The resource picture stretched to a size, made when a pixel of it is first needed: a
// canvas that is then covered whole by another picture never computes it.
class ResourceStretch final : public DeferredPixels {
 public:
  ResourceStretch(int32_t width, int32_t height) : width_(width), height_(height) {}

  bool Decode(uint8_t* bits, uint32_t stride) override {
    const uint32_t source_stride = PaddedRowBytes(uint32_t{kWidth}, 24);
    std::vector<uint8_t> pixels = ResourcePixels(source_stride);
    const PixelView source =
        PixelView::Of(pixels.data(), kWidth, kHeight, source_stride, PixelFormat::kBgr24);
    const PixelView target =
        PixelView::BottomUp(bits, width_, height_, stride, PixelFormat::kBgr24);
    AxisWeights wx = HalftoneWeights(AxisRequest::Whole(kWidth, width_));
    AxisWeights wy = HalftoneWeights(AxisRequest::Whole(kHeight, height_));
    Resample(source, 0, 0, wx, wy, 0, width_, 0, height_, target, 0, 0);
    return true;
  }

 private:
  int32_t width_, height_;
};

}  // namespace

// Always a 24-bit bottom-up DIB section; the resource picture is stretched to cx x cy with
// the HALFTONE rule (its own size when 0).
HANDLE32 LoadImageA(HINSTANCE /*instance*/, const char* name, uint32_t type, int32_t cx, int32_t cy,
                    uint32_t /*flags*/) {
  if (name == nullptr || type != IMAGE_BITMAP || !IsResource102(name) || cx < 0 || cy < 0) return 0;
  if (cx == 0) cx = kWidth;
  if (cy == 0) cy = kHeight;
  auto bitmap = Bitmap::MakeDeferred(cx, cy, std::make_unique<ResourceStretch>(cx, cy));
  if (bitmap == nullptr) return 0;
  return AddObject(std::move(bitmap));
}

}  // namespace pictora::gdi
