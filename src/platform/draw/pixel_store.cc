#include "platform/draw/pixel_store.h"

#include <new>

#include "base/limits.h"
#include "platform/bitmap_pixels.h"

namespace pictora::gdi::draw {
namespace {

bool WithinBitmapLimit(uint64_t bytes) { return bytes <= CurrentLimits().max_bitmap_bytes; }

}  // namespace

// Zeroed memory straight from the system, without touching a large allocation; a large
// one lies on huge pages, so that drawing into it does not fault on every 4 KB.
bool PixelStore::MakeBlank() {
  std::lock_guard lock(mutex_);
  if (!WithinBitmapLimit(shape_.bytes())) return false;
  ZeroedBytes bits = MakeZeroedBytes(shape_.bytes());
  if (bits == nullptr) return false;
  bits_ = std::move(bits);
  source_.reset();
  state_.store(State::kOwned, std::memory_order_release);
  return true;
}

void PixelStore::MakePending(std::unique_ptr<DeferredPixels> source) {
  std::lock_guard lock(mutex_);
  bits_.reset();
  source_ = std::move(source);
  source_answered_.store(false, std::memory_order_release);
  state_.store(State::kPending, std::memory_order_release);
}

// The store counts as done either way, so a broken picture is not decoded again on every
// touch. A failed decode's memory goes: its rows (zeros or partly decoded) are never drawn
// from, and every call needing the pixels fails instead.
void PixelStore::FailLocked(PixelsFailure failure) {
  bits_.reset();
  source_.reset();  // whatever the source held (the file's bytes) is no longer needed
  failure_.store(failure, std::memory_order_release);
  state_.store(State::kFailed, std::memory_order_release);
}

// Memory of its own for an undecoded store, decoded into (or left blank for a caller that
// overwrites it all); the memory is taken under the bitmap limit as it stands now.
uint8_t* PixelStore::MakeOwnedLocked(bool decode) {
  PixelsFailure failure = PixelsFailure::kOutOfMemory;
  if (WithinBitmapLimit(shape_.bytes())) bits_ = MakeZeroedBytes(shape_.bytes());
  if (bits_ != nullptr) {
    failure = PixelsFailure::kNone;
    if (decode) {
      try {
        if (!source_->Decode(bits_.get(), shape_.stride)) failure = PixelsFailure::kUnreadable;
      } catch (const std::bad_alloc&) {
        failure = PixelsFailure::kOutOfMemory;
      }
    }
  }
  if (failure != PixelsFailure::kNone) {
    FailLocked(failure);
    return nullptr;
  }
  source_.reset();
  state_.store(State::kOwned, std::memory_order_release);
  return bits_.get();
}

uint8_t* PixelStore::Write(Coverage coverage) {
  std::lock_guard lock(mutex_);
  switch (state()) {
    case State::kOwned:
      return bits_.get();
    case State::kFailed:
      return nullptr;
    case State::kPending:
    case State::kShared:
      break;
  }
  return MakeOwnedLocked(coverage == Coverage::kPart);
}

std::shared_ptr<DeferredPixels> PixelStore::SourceIfUndecoded() {
  std::lock_guard lock(mutex_);
  return undecoded() ? source_ : nullptr;
}

// The source's pixels where they lie, when they are this store's pixels in its own shape
// and the store could have taken memory for them (so that reading in place succeeds
// exactly where making the pixels would).
std::optional<pixels::ConstPixelView> PixelStore::ResidentRows(const DeferredPixels& source) const {
  if (!shape_.bgr24 || !WithinBitmapLimit(shape_.bytes())) return std::nullopt;
  std::optional<pixels::ConstPixelView> view = source.ResidentView();
  if (!view || view->width != shape_.width || view->height != shape_.height ||
      view->format != pixels::PixelFormat::kBgr24 || view->top == nullptr) {
    return std::nullopt;
  }
  return view;
}

PixelStore::ReadRows PixelStore::Read() {
  ReadRows rows;
  if (undecoded()) {
    if (std::shared_ptr<DeferredPixels> source = SourceIfUndecoded()) {
      if (std::optional<pixels::ConstPixelView> view = ResidentRows(*source)) {
        rows.resident = view;
        rows.keep = std::move(source);
        source_answered_.store(true, std::memory_order_release);
        return rows;
      }
    }
  }
  rows.bits = Write(Coverage::kPart);
  return rows;
}

bool PixelStore::DecodeInto(const Decode& decode) {
  std::lock_guard lock(mutex_);
  if (!undecoded()) return false;
  PixelsFailure failure;
  try {
    const std::optional<bool> decoded = decode(*source_);
    if (!decoded.has_value()) return false;
    if (*decoded) {
      source_answered_.store(true, std::memory_order_release);
      return true;
    }
    failure = PixelsFailure::kUnreadable;
  } catch (const std::bad_alloc&) {
    failure = PixelsFailure::kOutOfMemory;
  }
  FailLocked(failure);
  return false;
}

bool PixelStore::ShareFrom(PixelStore& from) {
  if (&from == this || !(from.shape_ == shape_) || !undecoded()) return false;
  // The two locks are never held together: `from`'s source is taken under its lock, and
  // this store's state checked again under its own.
  std::shared_ptr<DeferredPixels> shared = from.SourceIfUndecoded();
  if (shared == nullptr || !ResidentRows(*shared)) return false;
  std::lock_guard lock(mutex_);
  if (!undecoded()) return false;  // decoded meanwhile: its memory may have been handed out
  source_ = std::move(shared);
  state_.store(State::kShared, std::memory_order_release);
  return true;
}

}  // namespace pictora::gdi::draw
