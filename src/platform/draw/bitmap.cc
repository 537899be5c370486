#include "platform/draw/bitmap.h"

#include <cstdlib>
#include <new>
#include <optional>

#include "base/limits.h"

namespace pictora::gdi::draw {
namespace {

std::atomic<uint32_t> next_token{0x10000};

uint32_t NewToken() {
  uint32_t token;
  do token = next_token.fetch_add(1, std::memory_order_relaxed);
  while (token == 0);
  return token;
}

bool WithinBitmapLimit(uint64_t bytes) { return bytes <= CurrentLimits().max_bitmap_bytes; }

}  // namespace

uint32_t Bitmap::RowBytes(const BitmapLayout& layout) {
  if (layout.width < 1 || layout.height < 1 || layout.width > kMaxSide ||
      layout.height > kMaxSide) {
    return 0;
  }
  const uint64_t row =
      (static_cast<uint64_t>(layout.width) * BitsPerPixel(layout.format) + 31) / 32 * 4;
  return WithinBitmapLimit(row * static_cast<uint64_t>(layout.height)) ? static_cast<uint32_t>(row)
                                                                       : 0;
}

std::shared_ptr<Bitmap> Bitmap::Blank(const BitmapLayout& layout) {
  const uint32_t row = RowBytes(layout);
  if (row == 0) return nullptr;
  std::shared_ptr<Bitmap> bitmap(new Bitmap());
  bitmap->layout_ = layout;
  bitmap->stride_ = row;
  bitmap->token_ = NewToken();
  return bitmap;
}

std::shared_ptr<Bitmap> Bitmap::Make(const BitmapLayout& layout, const RGBQUAD* palette,
                                     uint32_t palette_entries) {
  std::shared_ptr<Bitmap> bitmap = Blank(layout);
  if (bitmap == nullptr) return nullptr;
  if (IsIndexed(layout.format)) {
    bitmap->palette_.assign(size_t{1} << BitsPerPixel(layout.format), RGBQUAD{0, 0, 0, 0});
    for (uint32_t i = 0; i < palette_entries && i < bitmap->palette_.size(); ++i) {
      bitmap->palette_[i] = palette[i];
    }
  }
  if (!bitmap->Allocate()) return nullptr;
  return bitmap;
}

std::shared_ptr<Bitmap> Bitmap::MakeDeferred(int32_t width, int32_t height,
                                             std::unique_ptr<DeferredPixels> source) {
  if (source == nullptr) return nullptr;
  std::shared_ptr<Bitmap> bitmap =
      Blank(BitmapLayout{width, height, false, PixelFormat::kBgr24, {}});
  if (bitmap == nullptr) return nullptr;
  bitmap->deferred_ = std::move(source);
  bitmap->ready_.store(false, std::memory_order_release);
  return bitmap;
}

// Zeroed memory straight from the system, without touching a large allocation; a large
// one lies on huge pages, so that drawing into it does not fault on every 4 KB.
bool Bitmap::Allocate() {
  if (!WithinBitmapLimit(byte_size())) return false;  // lowered since the bitmap was made
  pixels_ = MakeZeroedBytes(byte_size());
  return pixels_ != nullptr;
}

void Bitmap::DecodeOnce() {
  std::lock_guard lock(decode_mutex_);
  if (ready_.load(std::memory_order_acquire)) return;
  FinishDecode(DecodeFull());
}

PixelsFailure Bitmap::DecodeFull() {
  if (!Allocate()) return PixelsFailure::kOutOfMemory;
  try {
    return deferred_->Decode(pixels_.get(), stride_) ? PixelsFailure::kNone
                                                     : PixelsFailure::kUnreadable;
  } catch (const std::bad_alloc&) {
    return PixelsFailure::kOutOfMemory;
  }
}

// The bitmap counts as decoded either way, so a broken picture is not decoded again on
// every touch. A failed decode's memory goes: its rows (zeros or partly decoded) are
// never drawn from, and every call needing the pixels fails instead.
void Bitmap::FinishDecode(PixelsFailure failure) {
  if (failure != PixelsFailure::kNone) pixels_.reset();
  failure_.store(failure, std::memory_order_release);
  deferred_.reset();  // whatever the source held (the file's bytes) is no longer needed
  ready_.store(true, std::memory_order_release);
}

// A reduced decode that fails for want of memory ends the bitmap's pixels as a full one
// would; any other failure leaves it undecoded, so that the caller falls back to the full
// decode (which then records why it failed).
template <class Decode>
bool Bitmap::DecodeSmaller(Decode decode, std::unique_ptr<uint8_t[]>* bits) {
  std::lock_guard lock(decode_mutex_);
  if (ready_.load(std::memory_order_acquire)) return false;
  try {
    return decode();
  } catch (const std::bad_alloc&) {
    bits->reset();
    FinishDecode(PixelsFailure::kOutOfMemory);
    return false;
  }
}

bool Bitmap::DecodeReduced(uint32_t denominator, int32_t* width, int32_t* height,
                           std::unique_ptr<uint8_t[]>* bits, uint32_t* stride) {
  return DecodeSmaller(
      [&] { return deferred_->DecodeReduced(denominator, width, height, bits, stride); }, bits);
}

bool Bitmap::DecodeScaled(int32_t width, int32_t height, std::unique_ptr<uint8_t[]>* bits,
                          uint32_t* stride) {
  return DecodeSmaller([&] { return deferred_->DecodeScaled(width, height, bits, stride); }, bits);
}

// `decode` fills someone else's rows from the still undecoded source: true, false when
// the data cannot be decoded, nothing when the source cannot do it. A decode that fails
// would fail the same way into the bitmap's own memory, so it ends the bitmap's pixels.
template <class Decode>
bool Bitmap::DecodeElsewhere(Decode decode) {
  std::lock_guard lock(decode_mutex_);
  if (ready_.load(std::memory_order_acquire)) return false;
  PixelsFailure failure;
  try {
    const std::optional<bool> decoded = decode();
    if (!decoded.has_value()) return false;
    if (*decoded) return true;
    failure = PixelsFailure::kUnreadable;
  } catch (const std::bad_alloc&) {
    failure = PixelsFailure::kOutOfMemory;
  }
  FinishDecode(failure);
  return false;
}

bool Bitmap::DecodeCopy(uint8_t* bits, uint32_t stride) {
  return DecodeElsewhere([&]() -> std::optional<bool> { return deferred_->Decode(bits, stride); });
}

bool Bitmap::DecodeRegionCopy(int32_t x, int32_t y, const PixelView& out) {
  return DecodeElsewhere([&] { return deferred_->DecodeRegion(x, y, out); });
}

uint8_t* Bitmap::Bits() {
  if (Undecoded()) DecodeOnce();
  return pixels_.get();
}

PixelView Bitmap::WriteView() { return ViewOf(Bits()); }

std::shared_ptr<DeferredPixels> Bitmap::PendingSource() {
  std::lock_guard lock(decode_mutex_);
  return ready_.load(std::memory_order_acquire) ? nullptr : deferred_;
}

// The source's pixels where they lie, when they are this bitmap's pixels in its own layout
// and the bitmap could have taken memory for them (so that reading in place succeeds
// exactly where making the pixels would).
std::optional<PixelView> Bitmap::ResidentPixels(const DeferredPixels& source) const {
  if (layout_.format != PixelFormat::kBgr24 || !WithinBitmapLimit(byte_size())) return std::nullopt;
  std::optional<PixelView> view = source.ResidentView();
  if (!view || view->width != layout_.width || view->height != layout_.height ||
      view->format != PixelFormat::kBgr24 || view->top == nullptr) {
    return std::nullopt;
  }
  return view;
}

PixelView Bitmap::ReadView(std::shared_ptr<const void>* source) {
  if (Undecoded()) {
    if (std::shared_ptr<DeferredPixels> pending = PendingSource()) {
      if (std::optional<PixelView> view = ResidentPixels(*pending)) {
        *source = std::move(pending);
        return *view;
      }
    }
  }
  return WriteView();
}

bool Bitmap::ShareResidentSource(Bitmap& from) {
  if (&from == this || from.layout_.width != layout_.width ||
      from.layout_.height != layout_.height || from.layout_.top_down != layout_.top_down ||
      from.layout_.format != layout_.format || !Undecoded()) {
    return false;
  }
  std::shared_ptr<DeferredPixels> shared = from.PendingSource();
  if (shared == nullptr || !ResidentPixels(*shared)) return false;
  std::lock_guard lock(decode_mutex_);
  // Undecoded still, so no memory of this bitmap has been handed out.
  if (ready_.load(std::memory_order_acquire)) return false;
  deferred_ = std::move(shared);
  return true;
}

PixelView Bitmap::ViewForOverwrite() {
  if (Undecoded()) {
    std::lock_guard lock(decode_mutex_);
    if (!ready_.load(std::memory_order_acquire)) {
      FinishDecode(Allocate() ? PixelsFailure::kNone : PixelsFailure::kOutOfMemory);
    }
  }
  return ViewOf(pixels_.get());
}

PixelView Bitmap::ViewOf(uint8_t* bits) {
  PixelView view;
  if (bits == nullptr) return view;
  view.width = layout_.width;
  view.height = layout_.height;
  view.format = layout_.format;
  view.masks = layout_.masks;
  view.palette = palette_.data();
  view.palette_size = static_cast<uint32_t>(palette_.size());
  if (layout_.top_down) {
    view.top = bits;
    view.stride = static_cast<ptrdiff_t>(stride_);
  } else {
    view.top = bits + static_cast<ptrdiff_t>(stride_) * (layout_.height - 1);
    view.stride = -static_cast<ptrdiff_t>(stride_);
  }
  return view;
}

}  // namespace pictora::gdi::draw
