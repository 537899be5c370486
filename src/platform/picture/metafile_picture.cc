// The picture object of a metafile: a deferred 24-bit bitmap whose pixels are the records
// played at the picture's size (or at a thumbnail's), and a Render that plays them at the
// size drawn rather than stretching that bitmap.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "base/failure.h"
#include "base/numeric.h"
#include "platform/bitmap_pixels.h"
#include "platform/picture/bitmap_file.h"
#include "platform/picture/metafile.h"

namespace pictora::picture {
namespace {

pixels::PixelView BottomUp24(uint8_t* bits, uint32_t stride, int32_t width, int32_t height) {
  return pixels::PixelView::BottomUp(bits, width, height, stride, pixels::PixelFormat::kBgr24);
}

// The limits of a read decide, as they stand when the pixels are made, whether the
// picture may be drawn at all: over them it is no picture at any size.
class MetafilePixels final : public gdi::DeferredPixels {
 public:
  MetafilePixels(SharedBytes bytes, const MetafileInfo& info)
      : bytes_(std::move(bytes)), info_(info) {}

  bool Decode(uint8_t* bits, uint32_t stride) override {
    if (!SizeAllowed(info_.width, info_.height, DecodeLimits())) return false;
    return PlayMetafileInto(*bytes_, info_, BottomUp24(bits, stride, info_.width, info_.height));
  }

  bool DecodeScaled(int32_t width, int32_t height, std::unique_ptr<uint8_t[]>* bits,
                    uint32_t* stride) override {
    if (!SizeAllowed(info_.width, info_.height, DecodeLimits())) return false;
    if (!SizeAllowed(width, height, DecodeLimits())) return false;
    *stride = PaddedRowBytes(static_cast<uint32_t>(width), 24);
    // Not cleared: a playback that succeeds writes every pixel, one that fails is not drawn.
    bits->reset(new uint8_t[static_cast<size_t>(*stride) * height]);
    return PlayMetafileInto(*bytes_, info_, BottomUp24(bits->get(), *stride, width, height));
  }

 private:
  SharedBytes bytes_;
  MetafileInfo info_;
};

class MetafilePicture final : public Picture {
 public:
  MetafilePicture(gdi::HBITMAP bitmap, SharedBytes bytes, const MetafileInfo& info)
      : bitmap_(bitmap), bytes_(std::move(bytes)), info_(info) {}
  ~MetafilePicture() override { gdi::DeleteObjectWhenUnselected(bitmap_); }
  MetafilePicture(const MetafilePicture&) = delete;
  MetafilePicture& operator=(const MetafilePicture&) = delete;

  gdi::HBITMAP Handle() const override { return bitmap_; }
  int32_t Width() const override { return info_.himetric_width; }
  int32_t Height() const override { return info_.himetric_height; }
  int16_t Type() const override { return info_.enhanced ? PICTYPE_ENHMETAFILE : PICTYPE_METAFILE; }

  // The source rectangle (HIMETRIC, y up from the bottom) of the picture is played onto the
  // destination rectangle over white, then copied into the context.
  bool Render(gdi::HDC hdc, int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t x_src,
              int32_t y_src, int32_t cx_src, int32_t cy_src) const override {
    if (cx == 0 || cy == 0 || cx_src == 0 || cy_src == 0) return false;
    if (!SizeAllowed(info_.width, info_.height, DecodeLimits())) return false;
    const double kx = static_cast<double>(info_.width) / Width();
    const double ky = static_cast<double>(info_.height) / Height();
    const double xs = x_src * kx, ws = cx_src * kx;
    const double ys = (static_cast<double>(Height()) - y_src) * ky,
                 hs = -static_cast<double>(cy_src) * ky;
    const int64_t w = std::abs(int64_t{cx}), h = std::abs(int64_t{cy});
    if (w > 65535 || h > 65535) return false;
    try {
      gdi::MemorySurface surface =
          gdi::MemorySurface::Create(static_cast<int32_t>(w), -static_cast<int32_t>(h), 32);
      {
        // The surface's lock is held while it is played into, and let go before the copy.
        const gdi::PixelAccess access = surface.Write();
        const pixels::PixelView& view = access.writable();
        if (!surface.ok() || view.empty()) return false;
        for (int32_t row = 0; row < view.height; ++row)
          std::memset(view.Row(row), 0xFF, size_t{4} * view.width);
        Placement placement;
        placement.scale_x = cx / ws, placement.scale_y = cy / hs;
        placement.offset_x = -xs * placement.scale_x - std::min(0, cx);
        placement.offset_y = -ys * placement.scale_y - std::min(0, cy);
        if (!PlayMetafile(*bytes_, info_, surface.hdc(), view, placement).ok) return false;
      }
      return gdi::BitBlt(hdc, std::min(x, x + cx), std::min(y, y + cy), static_cast<int32_t>(w),
                         static_cast<int32_t>(h), surface.hdc(), 0, 0, gdi::SRCCOPY) != 0;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  void SaveAsBitmapFile(const std::string& path) const override { SaveBitmapFile(bitmap_, path); }

 private:
  gdi::HBITMAP bitmap_;
  SharedBytes bytes_;
  MetafileInfo info_;
};

}  // namespace

PicturePtr LoadMetafilePicture(SharedBytes bytes) {
  if (bytes == nullptr) return nullptr;
  const std::optional<MetafileInfo> info = ReadMetafileInfo(*bytes);
  if (!info) return nullptr;
  const gdi::HBITMAP bitmap = gdi::CreateDeferredBitmap(
      info->width, info->height, std::make_unique<MetafilePixels>(bytes, *info));
  if (bitmap == 0) return nullptr;
  return std::make_shared<MetafilePicture>(bitmap, std::move(bytes), *info);
}

}  // namespace pictora::picture
