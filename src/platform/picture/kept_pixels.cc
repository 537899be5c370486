// KeptPixels and the deferred source that shares a decode between pictures of one file.
#include "platform/picture/kept_pixels.h"

#include <cstring>
#include <mutex>
#include <new>

#include "base/numeric.h"
#include "platform/bitmap_pixels.h"

namespace pictora::picture {
namespace {

bool SameLimits(const ResourceLimits& a, const ResourceLimits& b) {
  return a.max_pixels == b.max_pixels && a.max_bitmap_bytes == b.max_bitmap_bytes &&
         a.max_scans == b.max_scans;
}

// Zeroed rows for one scale under the limits in force now; null when the bitmap limit
// forbids them or memory runs out.
std::shared_ptr<KeptPixels::Rows> NewRows(uint32_t denominator, int32_t width, int32_t height) {
  auto rows = std::make_shared<KeptPixels::Rows>();
  rows->denominator = denominator;
  rows->width = width;
  rows->height = height;
  rows->stride = PaddedRowBytes(static_cast<uint32_t>(width), 24);
  rows->limits = CurrentLimits();
  if (rows->stride == 0 || rows->bytes() > rows->limits.max_bitmap_bytes) return nullptr;
  rows->bits = MakeZeroedBytes(rows->bytes());
  return rows->bits != nullptr ? rows : nullptr;
}

}  // namespace

pixels::ConstPixelView KeptPixels::Rows::View() const {
  return pixels::ConstPixelView::Of(bits.get() + static_cast<size_t>(height - 1) * stride, width,
                                    height, -static_cast<ptrdiff_t>(stride),
                                    pixels::PixelFormat::kBgr24);
}

KeptPixels::KeptPixels() = default;
KeptPixels::~KeptPixels() = default;

void KeptPixels::Clear() {
  std::lock_guard lock(mutex_);
  rows_.reset();
  bytes_.reset();
  decodes_ = 0;
}

// What is held is about `bytes` from here on.
void KeptPixels::ForBytesLocked(const SharedBytes& bytes) {
  if (bytes_.get() == bytes.get()) return;
  bytes_ = bytes;
  rows_.reset();
  decodes_ = 0;
}

// Rows at 1/denominator would be larger than those kept, or nothing is kept that may
// still be used.
bool KeptPixels::LargerLocked(uint32_t denominator) const {
  return rows_ == nullptr || !SameLimits(rows_->limits, CurrentLimits()) ||
         denominator < rows_->denominator;
}

uint32_t KeptPixels::denominator() const {
  std::lock_guard lock(mutex_);
  return rows_ ? rows_->denominator : 0;
}

uint64_t KeptPixels::bytes() const {
  std::lock_guard lock(mutex_);
  return rows_ ? rows_->bytes() : 0;
}

std::shared_ptr<const KeptPixels::Rows> KeptPixels::Find(const SharedBytes& bytes,
                                                         uint32_t denominator) {
  std::lock_guard lock(mutex_);
  if (rows_ == nullptr || bytes_.get() != bytes.get()) return nullptr;
  // Rows decoded under other limits might not be decoded, or kept, now.
  if (!SameLimits(rows_->limits, CurrentLimits())) {
    rows_.reset();
    return nullptr;
  }
  return rows_->denominator == denominator ? rows_ : nullptr;
}

void KeptPixels::CountDecode(const SharedBytes& bytes) {
  std::lock_guard lock(mutex_);
  ForBytesLocked(bytes);
  if (decodes_ < UINT32_MAX) ++decodes_;
}

bool KeptPixels::WouldKeep(const SharedBytes& bytes, uint32_t denominator) {
  std::lock_guard lock(mutex_);
  return bytes_.get() == bytes.get() && decodes_ > 0 && LargerLocked(denominator);
}

void KeptPixels::Offer(const SharedBytes& bytes, std::shared_ptr<const Rows> rows) {
  std::lock_guard lock(mutex_);
  ForBytesLocked(bytes);
  if (rows == nullptr || !LargerLocked(rows->denominator)) return;
  rows_ = std::move(rows);
}

namespace {

using Rows = KeptPixels::Rows;

// The rows of a rectangle of kept rows, read from its top.
class KeptRowReader final : public gdi::RowDecoder {
 public:
  KeptRowReader(std::shared_ptr<const Rows> rows, int32_t x, int32_t y, int32_t width,
                int32_t height)
      : rows_(std::move(rows)), x_(x), next_(y), end_(y + height), width_(width) {}

  bool Read(const pixels::PixelView& out) override {
    if (out.width != width_ || out.height > end_ - next_) return false;
    const pixels::ConstPixelView from = rows_->View();
    for (int32_t i = 0; i < out.height; ++i) {
      std::memcpy(out.Row(i), from.Row(next_ + i) + static_cast<size_t>(x_) * 3,
                  static_cast<size_t>(width_) * 3);
    }
    next_ += out.height;
    return true;
  }
  bool Finish() override { return next_ == end_; }

 private:
  const std::shared_ptr<const Rows> rows_;
  const int32_t x_;
  int32_t next_;
  const int32_t end_, width_;
};

class KeepingSource final : public gdi::DeferredPixels {
 public:
  KeepingSource(std::unique_ptr<gdi::DeferredPixels> inner, SharedBytes bytes, int32_t width,
                int32_t height, std::shared_ptr<KeptPixels> kept, Keeping keeping)
      : inner_(std::move(inner)),
        bytes_(std::move(bytes)),
        width_(width),
        height_(height),
        kept_(std::move(kept)),
        keeping_(keeping) {}

  bool Decode(uint8_t* bits, uint32_t stride) override {
    if (const std::shared_ptr<const Rows> rows = WholeRows(); rows && rows->stride == stride) {
      std::memcpy(bits, rows->bits.get(), rows->bytes());
      return true;
    }
    {
      std::lock_guard lock(mutex_);
      if (failure_ == gdi::PixelsFailure::kUnreadable) return false;
      if (failure_ == gdi::PixelsFailure::kOutOfMemory) throw std::bad_alloc();
    }
    kept_->CountDecode(bytes_);  // into the bitmap's own memory: counted, not kept
    return inner_->Decode(bits, stride);
  }

  bool DecodeReduced(uint32_t denominator, int32_t* width, int32_t* height,
                     std::unique_ptr<uint8_t[]>* bits, uint32_t* stride) override {
    if (const std::shared_ptr<const Rows> rows = kept_->Find(bytes_, denominator)) {
      bits->reset(new uint8_t[rows->bytes()]);
      std::memcpy(bits->get(), rows->bits.get(), rows->bytes());
      *width = rows->width;
      *height = rows->height;
      *stride = rows->stride;
      return true;
    }
    const bool keep = kept_->WouldKeep(bytes_, denominator);
    // False as well from a source without reduced decodes, which counts as no decode.
    if (!inner_->DecodeReduced(denominator, width, height, bits, stride)) return false;
    kept_->CountDecode(bytes_);
    if (keep && keeping_ == Keeping::kKeepAndReuse) {
      KeepCopy(denominator, *width, *height, bits->get(), *stride);
    }
    return true;
  }

  bool DecodeScaled(int32_t width, int32_t height, std::unique_ptr<uint8_t[]>* bits,
                    uint32_t* stride) override {
    return inner_->DecodeScaled(width, height, bits, stride);
  }

  // Rows for a caller that reads each once and keeps none: copied from the rows kept, or
  // decoded a few at a time by the inner source. For a picture that may keep: nothing for
  // the whole of the kept picture (the caller's copy of it then reads the kept rows where
  // they lie, which is faster than copying them), and nothing from the bytes' second
  // decode on, so that the caller decodes the whole picture, to be kept. A picture that
  // only reuses (one drawn on) always gets rows: it would decode a whole copy of its own.
  std::unique_ptr<gdi::RowDecoder> DecodeRows(int32_t x, int32_t y, int32_t width,
                                              int32_t height) override {
    if (std::shared_ptr<const Rows> rows = WholeRows()) {
      if (x < 0 || y < 0 || width <= 0 || height <= 0 || int64_t{x} + width > rows->width ||
          int64_t{y} + height > rows->height) {
        return nullptr;
      }
      if (keeping_ == Keeping::kKeepAndReuse && x == 0 && y == 0 && width == rows->width &&
          height == rows->height) {
        return nullptr;
      }
      return std::make_unique<KeptRowReader>(std::move(rows), x, y, width, height);
    }
    if (keeping_ == Keeping::kKeepAndReuse && kept_->WouldKeep(bytes_, 1)) return nullptr;
    std::unique_ptr<gdi::RowDecoder> rows = inner_->DecodeRows(x, y, width, height);
    if (rows != nullptr) kept_->CountDecode(bytes_);
    return rows;
  }

  // Kept rows are read where they lie instead (ResidentView), as a whole copy is.
  std::optional<bool> DecodeRegion(int32_t x, int32_t y, const pixels::PixelView& out) override {
    if (WholeRows()) return std::nullopt;
    return inner_->DecodeRegion(x, y, out);
  }

  // The whole picture where it lies: the inner source's own rows, the rows kept, or, for a
  // picture that may keep, rows decoded now into memory of this source's that `kept` may
  // hold too. A reader asks this only when it needs the whole picture, so decoding it here
  // costs nothing a decode into the bitmap's own memory would not.
  std::optional<pixels::ConstPixelView> ResidentView() const override {
    if (std::optional<pixels::ConstPixelView> view = inner_->ResidentView()) return view;
    std::lock_guard lock(mutex_);
    if (resident_ == nullptr) resident_ = kept_->Find(bytes_, 1);
    if (resident_ == nullptr && keeping_ == Keeping::kKeepAndReuse &&
        failure_ == gdi::PixelsFailure::kNone) {
      resident_ = DecodeWholeLocked();
    }
    if (resident_ == nullptr) return std::nullopt;
    return resident_->View();
  }

 private:
  std::shared_ptr<const Rows> WholeRows() const {
    std::lock_guard lock(mutex_);
    if (resident_ == nullptr) resident_ = kept_->Find(bytes_, 1);
    return resident_;
  }

  // A decode that fails is remembered, so that the bitmap's own decode, which follows when
  // no rows are given, fails the same way without decoding again.
  std::shared_ptr<const Rows> DecodeWholeLocked() const {
    try {
      std::shared_ptr<Rows> rows = NewRows(1, width_, height_);
      if (rows == nullptr) return nullptr;  // the bitmap's own memory is tried instead
      const bool keep = kept_->WouldKeep(bytes_, 1);
      kept_->CountDecode(bytes_);
      if (!inner_->Decode(rows->bits.get(), rows->stride)) {
        failure_ = gdi::PixelsFailure::kUnreadable;
        return nullptr;
      }
      if (keep) kept_->Offer(bytes_, rows);
      return rows;
    } catch (const std::bad_alloc&) {
      failure_ = gdi::PixelsFailure::kOutOfMemory;
      return nullptr;
    }
  }

  // Keeping is an optimisation: memory that cannot be had for it keeps nothing.
  void KeepCopy(uint32_t denominator, int32_t width, int32_t height, const uint8_t* bits,
                uint32_t stride) {
    try {
      std::shared_ptr<Rows> rows = NewRows(denominator, width, height);
      if (rows == nullptr || rows->stride != stride) return;
      const size_t used = static_cast<size_t>(width) * 3;
      for (int32_t y = 0; y < height; ++y) {
        std::memcpy(rows->bits.get() + static_cast<size_t>(y) * stride,
                    bits + static_cast<size_t>(y) * stride, used);
      }
      kept_->Offer(bytes_, std::move(rows));
    } catch (const std::bad_alloc&) {
    }
  }

  const std::unique_ptr<gdi::DeferredPixels> inner_;
  const SharedBytes bytes_;
  const int32_t width_, height_;
  const std::shared_ptr<KeptPixels> kept_;
  const Keeping keeping_;
  mutable std::mutex mutex_;  // held while the whole picture is decoded
  mutable std::shared_ptr<const Rows> resident_;
  mutable gdi::PixelsFailure failure_ = gdi::PixelsFailure::kNone;
};

}  // namespace

std::unique_ptr<gdi::DeferredPixels> KeepingPixels(std::unique_ptr<gdi::DeferredPixels> inner,
                                                   SharedBytes bytes, int32_t width, int32_t height,
                                                   std::shared_ptr<KeptPixels> kept,
                                                   Keeping keeping) {
  return std::make_unique<KeepingSource>(std::move(inner), std::move(bytes), width, height,
                                         std::move(kept), keeping);
}

}  // namespace pictora::picture
