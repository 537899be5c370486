// The picture object: a reference-counted owner of one 24-bit bitmap in the drawing
// layer's table. JPEG pictures get a deferred bitmap that keeps the file's bytes and
// decodes them the first time the pixels are used.
#include <sys/mman.h>

#include <cstring>
#include <memory>
#include <new>

#include "base/failure.h"
#include "base/numeric.h"
#include "platform/picture.h"
#include "platform/picture/bitmap_file.h"
#include "platform/picture/jpeg_reader.h"
#include "platform/picture/readers.h"

namespace pictora::picture {
namespace {

class BitmapPicture final : public Picture {
 public:
  BitmapPicture(gdi::HBITMAP bitmap, int32_t width, int32_t height)
      : bitmap_(bitmap), width_(width), height_(height) {}
  // A script may still have the bitmap selected into a context of its own; it goes when
  // that context lets go of it.
  ~BitmapPicture() override { gdi::DeleteObjectWhenUnselected(bitmap_); }
  BitmapPicture(const BitmapPicture&) = delete;
  BitmapPicture& operator=(const BitmapPicture&) = delete;

  gdi::HBITMAP Handle() const override { return bitmap_; }
  int32_t Width() const override { return PixelsToHiMetric(width_); }
  int32_t Height() const override { return PixelsToHiMetric(height_); }
  int16_t Type() const override { return PICTYPE_BITMAP; }

  bool Render(gdi::HDC hdc, int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t x_src,
              int32_t y_src, int32_t cx_src, int32_t cy_src) const override {
    // The source rectangle in HIMETRIC counts y upwards from the picture's bottom edge;
    // the bitmap's pixels count rows downwards from the top.
    int32_t xs, ys, ws, hs;
    try {
      const double kx = static_cast<double>(width_) / Width();
      const double ky = static_cast<double>(height_) / Height();
      xs = RoundToInt32(x_src * kx);
      ws = RoundToInt32((static_cast<double>(x_src) + cx_src) * kx) - xs;
      ys = RoundToInt32((static_cast<double>(Height()) - y_src) * ky);
      hs = RoundToInt32((static_cast<double>(Height()) - y_src - cy_src) * ky) - ys;
    } catch (const Failure&) {
      return false;
    }
    // Those are edges; a negative extent in StretchBlt starts at the pixel inside the edge.
    if (ws < 0) --xs;
    if (hs < 0) --ys;
    const gdi::HDC source = gdi::CreateCompatibleDC(hdc);
    if (source == 0) return false;
    const gdi::HGDIOBJ previous = gdi::SelectObject(source, bitmap_);
    bool ok = false;
    if (previous != 0) {
      ok = gdi::StretchBlt(hdc, x, y, cx, cy, source, xs, ys, ws, hs, gdi::SRCCOPY) != 0;
      gdi::SelectObject(source, previous);
    }
    gdi::DeleteDC(source);
    return ok;
  }

  void SaveAsBitmapFile(const std::string& path) const override {
    gdi::BITMAP bm{};
    const auto* bits = static_cast<const uint8_t*>(gdi::BitmapBits(bitmap_));
    if (gdi::GetObjectA(bitmap_, sizeof bm, &bm) != sizeof bm || bits == nullptr) {
      throw Failure(FailureCode::kNoObject);
    }
    WriteFileWhole(path, EncodeBmp24(bits, bm.bmWidth, bm.bmHeight,
                                     static_cast<uint32_t>(bm.bmWidthBytes)));
  }

 private:
  gdi::HBITMAP bitmap_;
  int32_t width_, height_;
};

gdi::BITMAPINFO Header24(int32_t width, int32_t height) {
  gdi::BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(gdi::BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = gdi::BI_RGB;
  return info;
}

PicturePtr FromImage(const Image& image) {
  const gdi::BITMAPINFO info = Header24(image.width, image.height);
  void* bits = nullptr;
  const gdi::HBITMAP bitmap = gdi::CreateDIBSection(0, &info, gdi::DIB_RGB_COLORS, &bits, 0, 0);
  if (bitmap == 0 || bits == nullptr) {
    if (bitmap != 0) gdi::DeleteObject(bitmap);
    return nullptr;
  }
  // Same row size (3 * width padded to 4); the bitmap's rows run bottom-up.
  auto* out = static_cast<uint8_t*>(bits);
  for (int32_t y = 0; y < image.height; ++y) {
    std::memcpy(out + static_cast<size_t>(image.height - 1 - y) * image.stride, image.Row(y), image.stride);
  }
  return std::make_shared<BitmapPicture>(bitmap, image.width, image.height);
}

// The drawing layer hands a deferred bitmap fresh, untouched memory for the whole picture.
// Asking for huge pages before the first write saves the page faults of touching it 4 KiB
// at a time (some 18,000 for 6000 x 4000 pixels, a third of the decoding time). Only a
// hint: it changes no contents, and nothing depends on it being granted.
void PreferHugePages(void* memory, size_t size) {
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  if (size < 4 * kHuge) return;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(memory) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(memory) + size) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// A JPEG's pixels, decoded from its bytes when the drawing layer first needs them.
class JpegPixels final : public gdi::DeferredPixels {
 public:
  JpegPixels(std::vector<uint8_t> bytes, JpegInfo info) : bytes_(std::move(bytes)), info_(info) {}

  bool Decode(uint8_t* bits, uint32_t stride) override {
    PreferHugePages(bits, static_cast<size_t>(stride) * info_.height);
    return DecodeJpegInto(bytes_, info_, 1, BottomUp(bits, stride, info_.width, info_.height));
  }

  bool DecodeReduced(uint32_t denominator, int32_t* width, int32_t* height,
                     std::unique_ptr<uint8_t[]>* bits, uint32_t* stride) override {
    if (denominator != 2 && denominator != 4 && denominator != 8) return false;
    ReducedJpegSize(info_, denominator, width, height);
    *stride = PaddedRowBytes(static_cast<uint32_t>(*width), 24);
    bits->reset(new (std::nothrow) uint8_t[static_cast<size_t>(*stride) * *height]());
    if (*bits == nullptr) return false;
    return DecodeJpegInto(bytes_, info_, denominator, BottomUp(bits->get(), *stride, *width, *height));
  }

 private:
  static pixels::PixelView BottomUp(uint8_t* bits, uint32_t stride, int32_t width, int32_t height) {
    return pixels::PixelView::Of(bits + static_cast<size_t>(height - 1) * stride, width, height,
                                 -static_cast<ptrdiff_t>(stride), pixels::PixelFormat::kBgr24);
  }

  std::vector<uint8_t> bytes_;
  JpegInfo info_;
};

PicturePtr FromJpeg(std::span<const uint8_t> bytes, std::vector<uint8_t>* owned) {
  const std::optional<JpegInfo> info = ReadJpegInfo(bytes);
  if (!info) return nullptr;
  std::vector<uint8_t> kept = owned != nullptr ? std::move(*owned) : std::vector<uint8_t>(bytes.begin(), bytes.end());
  const gdi::HBITMAP bitmap = gdi::CreateDeferredBitmap(
      info->width, info->height, std::make_unique<JpegPixels>(std::move(kept), *info));
  if (bitmap == 0) return nullptr;
  return std::make_shared<BitmapPicture>(bitmap, info->width, info->height);
}

// `owned`, when given, holds the same bytes and may be taken over (no copy for a JPEG).
// Running out of memory gives no picture, as any other picture that cannot be made.
PicturePtr Load(std::span<const uint8_t> bytes, std::vector<uint8_t>* owned) {
  try {
    switch (DetectFormat(bytes)) {
      case Format::kNone: return nullptr;
      case Format::kJpeg: return FromJpeg(bytes, owned);
      default: break;
    }
    const std::optional<Image> image = DecodeAny(bytes);
    return image ? FromImage(*image) : nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

PicturePtr LoadPictureFromBytes(std::span<const uint8_t> bytes) { return Load(bytes, nullptr); }

PicturePtr LoadPictureFromPath(const std::string& path) {
  FileRead read = ReadVisibleFile(path, SIZE_MAX);
  if (read.status != FileRead::Status::kRead) return nullptr;
  return Load(read.bytes, &read.bytes);
}

}  // namespace pictora::picture
