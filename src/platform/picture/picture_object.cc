// The picture object: a reference-counted owner of one 24-bit bitmap in the drawing
// layer's table. Every picture gets a deferred bitmap that keeps the file's bytes and
// decodes them the first time the pixels are used; making it reads only the header.
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "base/failure.h"
#include "base/numeric.h"
#include "platform/bitmap_pixels.h"
#include "platform/files.h"
#include "platform/picture.h"
#include "platform/picture/bitmap_file.h"
#include "platform/picture/jpeg_reader.h"
#include "platform/picture/kept_pixels.h"
#include "platform/picture/metafile.h"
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
    const gdi::MemorySurface source = gdi::MemorySurface::Wrap(bitmap_, hdc);
    return source.ok() &&
           gdi::StretchBlt(hdc, x, y, cx, cy, source.hdc(), xs, ys, ws, hs, gdi::SRCCOPY) != 0;
  }

  void SaveAsBitmapFile(const std::string& path) const override { SaveBitmapFile(bitmap_, path); }

 private:
  gdi::HBITMAP bitmap_;
  int32_t width_, height_;
};

pixels::PixelView BottomUp(uint8_t* bits, uint32_t stride, int32_t width, int32_t height) {
  return pixels::PixelView::Of(bits + static_cast<size_t>(height - 1) * stride, width, height,
                               -static_cast<ptrdiff_t>(stride), pixels::PixelFormat::kBgr24);
}

// A JPEG's pixels, decoded from its bytes when the drawing layer first needs them, at full
// size or reduced. The bytes carry an end marker (added when the file lacks it).
// The limits of a read decide when the pixels are decoded, as they stand then: a picture
// over the pixel limit is no picture, at any scale (the cost of decoding it is in its data).
class JpegPixels final : public gdi::DeferredPixels {
 public:
  JpegPixels(SharedBytes bytes, JpegInfo info)
      : bytes_(Ended(std::move(bytes))), info_(std::move(info)) {}

  bool Decode(uint8_t* bits, uint32_t stride) override {
    const DecodeLimits limits;
    if (!SizeAllowed(info_.width, info_.height, limits)) return false;
    return DecodeJpegInto(*bytes_, info_, 1, BottomUp(bits, stride, info_.width, info_.height),
                          limits.max_scans);
  }

  bool DecodeReduced(uint32_t denominator, int32_t* width, int32_t* height,
                     std::unique_ptr<uint8_t[]>* bits, uint32_t* stride) override {
    const DecodeLimits limits;
    if (denominator != 2 && denominator != 4 && denominator != 8) return false;
    if (!SizeAllowed(info_.width, info_.height, limits)) return false;
    ReducedJpegSize(info_, denominator, width, height);
    *stride = PaddedRowBytes(static_cast<uint32_t>(*width), 24);
    // Not cleared: a decode that succeeds writes every pixel, and one that fails is not drawn.
    bits->reset(new uint8_t[static_cast<size_t>(*stride) * *height]);
    return DecodeJpegInto(*bytes_, info_, denominator,
                          BottomUp(bits->get(), *stride, *width, *height), limits.max_scans);
  }

  std::optional<bool> DecodeRegion(int32_t x, int32_t y, const pixels::PixelView& out) override {
    const DecodeLimits limits;
    if (!SizeAllowed(info_.width, info_.height, limits)) return false;
    return DecodeJpegRegion(*bytes_, info_, x, y, out, limits.max_scans);
  }

  std::unique_ptr<gdi::RowDecoder> DecodeRows(int32_t x, int32_t y, int32_t width,
                                              int32_t height) override {
    const DecodeLimits limits;
    // Over the limit the usual decode refuses the picture, and says why.
    if (!SizeAllowed(info_.width, info_.height, limits)) return nullptr;
    std::unique_ptr<JpegRowDecoder> rows =
        JpegRowDecoder::Open(*bytes_, info_, x, y, width, height, limits.max_scans);
    if (rows == nullptr) return nullptr;
    return std::make_unique<Rows>(bytes_, std::move(rows));
  }

 private:
  // The bytes with an end marker: shared as they are when they have one, else a copy.
  static SharedBytes Ended(SharedBytes bytes) {
    if (EndsWithEndMarker(*bytes)) return bytes;
    auto copy = std::make_shared<std::vector<uint8_t>>(*bytes);
    AddMissingEndMarker(*copy);
    return copy;
  }

  // The row decoder keeps the bytes it reads alive, whatever becomes of this source.
  class Rows final : public gdi::RowDecoder {
   public:
    Rows(SharedBytes bytes, std::unique_ptr<JpegRowDecoder> rows)
        : bytes_(std::move(bytes)), rows_(std::move(rows)) {}
    bool Read(const pixels::PixelView& out) override { return rows_->Read(out); }
    bool Finish() override { return rows_->Finish(); }

   private:
    SharedBytes bytes_;
    std::unique_ptr<JpegRowDecoder> rows_;
  };

  SharedBytes bytes_;
  JpegInfo info_;
};

// The pixels of any other format, decoded by its reader on first use and copied into the
// bitmap's rows; only the size was read when the picture was made.
class ReaderPixels final : public gdi::DeferredPixels {
 public:
  ReaderPixels(SharedBytes bytes, int32_t width, int32_t height)
      : bytes_(std::move(bytes)), width_(width), height_(height) {}

  bool Decode(uint8_t* bits, uint32_t stride) override {
    // The commonest BMP, and HEIC and AVIF photos, go straight into the rows, with no
    // picture in between.
    const Format format = DetectFormat(*bytes_);
    if (format == Format::kBmp &&
        CopyPlainBmp24(*bytes_, DecodeLimits(), BottomUp(bits, stride, width_, height_))) {
      return true;
    }
    if (format == Format::kHeif)
      return DecodeHeifInto(*bytes_, DecodeLimits(), BottomUp(bits, stride, width_, height_));
    const std::optional<Image> image = DecodeAny(*bytes_);
    if (!image || image->width != width_ || image->height != height_ || image->stride != stride)
      return false;
    for (int32_t y = 0; y < height_; ++y) {
      std::memcpy(bits + static_cast<size_t>(height_ - 1 - y) * stride, image->Row(y), stride);
    }
    return true;
  }

  // The pixel array of a plain 24-bit BMP is the bitmap's layout already, where the file
  // pads its rows with zeros as the bitmap does (the padding is part of what a bitmap's
  // memory shows, as when it is saved).
  std::optional<pixels::ConstPixelView> ResidentView() const override {
    if (DetectFormat(*bytes_) != Format::kBmp) return std::nullopt;
    const std::optional<pixels::ConstPixelView> rows = PlainBmp24Rows(*bytes_, DecodeLimits());
    if (!rows || rows->width != width_ || rows->height != height_) return std::nullopt;
    std::call_once(padding_checked_, [&] { padding_zero_ = PaddingIsZero(*rows); });
    if (!padding_zero_) return std::nullopt;
    return rows;
  }

 private:
  static bool PaddingIsZero(const pixels::ConstPixelView& rows) {
    const size_t used = rows.RowBytes();
    const size_t padded = static_cast<size_t>(rows.stride < 0 ? -rows.stride : rows.stride);
    for (int32_t y = 0; y < rows.height; ++y) {
      const uint8_t* row = rows.Row(y);
      for (size_t i = used; i < padded; ++i) {
        if (row[i] != 0) return false;
      }
    }
    return true;
  }

  SharedBytes bytes_;
  int32_t width_, height_;
  mutable std::once_flag padding_checked_;
  mutable bool padding_zero_ = false;
};

// Where a picture's decoded pixels are shared with other pictures of the same bytes.
struct Keep {
  std::shared_ptr<KeptPixels> kept;
  Keeping keeping = Keeping::kReuseOnly;
};

PicturePtr Deferred(int32_t width, int32_t height, std::unique_ptr<gdi::DeferredPixels> pixels,
                    const SharedBytes& bytes, const Keep& keep) {
  if (keep.kept != nullptr) {
    pixels = KeepingPixels(std::move(pixels), bytes, width, height, keep.kept, keep.keeping);
  }
  const gdi::HBITMAP bitmap = gdi::CreateDeferredBitmap(width, height, std::move(pixels));
  if (bitmap == 0) return nullptr;
  return std::make_shared<BitmapPicture>(bitmap, width, height);
}

// Every format is read as far as its header here (its size, and whatever its reader checks
// before it would allocate the pixels); the pixels are decoded on first use, so the size is
// known whatever the pixel limit. The bytes are shared with the deferred bitmap, not
// copied. Running out of memory gives no picture, as any other picture that cannot be made.
PicturePtr Load(SharedBytes shared, const Keep& keep = {}) {
  const std::span<const uint8_t> bytes(*shared);
  try {
    DecodeLimits header;
    header.max_pixels = UINT64_MAX;  // the sides still may not pass what a bitmap holds
    header.size_only = true;
    const Format format = DetectFormat(bytes);
    if (format == Format::kNone) return nullptr;
    if (format == Format::kWmf || format == Format::kEmf)
      return LoadMetafilePicture(std::move(shared));
    if (format == Format::kJpeg) {
      const std::optional<JpegInfo> info = ReadJpegInfo(bytes, header);
      if (!info) return nullptr;
      return Deferred(info->width, info->height, std::make_unique<JpegPixels>(shared, *info),
                      shared, keep);
    }
    const std::optional<Image> size = DecodeAny(bytes, header);
    if (!size) return nullptr;
    return Deferred(size->width, size->height,
                    std::make_unique<ReaderPixels>(shared, size->width, size->height), shared,
                    keep);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

PicturePtr LoadPictureFromBytes(std::span<const uint8_t> bytes) {
  try {
    return Load(std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end()));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

PicturePtr LoadPictureFromShared(SharedBytes bytes) {
  return bytes ? Load(std::move(bytes)) : nullptr;
}

PicturePtr LoadPictureFromShared(SharedBytes bytes, const std::shared_ptr<KeptPixels>& kept,
                                 Keeping keeping) {
  return bytes ? Load(std::move(bytes), Keep{kept, keeping}) : nullptr;
}

PicturePtr LoadPictureFromPath(const std::string& path) {
  files::FileRead read = files::ReadPictureFile(path);
  if (read.status != files::FileRead::Status::kRead) return nullptr;
  try {
    return Load(std::make_shared<const std::vector<uint8_t>>(std::move(read.bytes)));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace pictora::picture
