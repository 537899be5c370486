// Scoped access to a bitmap's pixels. Every reach for a bitmap's pixels, inside the
// drawing layer and out, goes through one of these: while it lives it holds the bitmap's
// lock, shared to read and exclusive to write, so that two threads whose objects share a
// bitmap by handle never write pixels the other is reading or writing.
//
// A thread that already holds a bitmap's lock takes it again at once (the outer access
// of a call that draws from one bitmap into another serves the transfers it makes); one
// that holds it only to read cannot take it to write, and gets an empty access instead
// of waiting on itself. A call that needs two bitmaps locks them together, in handle
// order, and a bitmap drawn onto itself once, exclusively. An access belongs to the
// thread that made it.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "platform/pixels.h"

namespace pictora::gdi {

namespace draw {
class Bitmap;
}

// A bitmap's lock, held while this lives (none when the bitmap is null, or when this
// thread holds it to read and asked to write).
class PixelLock {
 public:
  PixelLock() = default;
  PixelLock(std::shared_ptr<draw::Bitmap> bitmap, bool exclusive);
  PixelLock(PixelLock&& other) noexcept = default;
  PixelLock& operator=(PixelLock&& other) noexcept;
  PixelLock(const PixelLock&) = delete;
  PixelLock& operator=(const PixelLock&) = delete;
  ~PixelLock() { Release(); }

  bool held() const { return bitmap_ != nullptr; }
  // Locks `write` exclusively and `read` shared, the lower handle first; the same bitmap
  // once, exclusively (the second lock is then the thread's own again). Either may be null.
  static std::pair<PixelLock, PixelLock> Both(std::shared_ptr<draw::Bitmap> write,
                                              uint32_t write_handle,
                                              std::shared_ptr<draw::Bitmap> read,
                                              uint32_t read_handle);

 private:
  void Release();
  std::shared_ptr<draw::Bitmap> bitmap_;
};

// A bitmap's pixels with its lock held: shown where a still deferred bitmap's source holds
// them (to read), or in the bitmap's own memory, made first (to write). Every access that
// shows pixels shows them to read; only one made to write shows them to write as well.
class PixelAccess {
 public:
  // kOverwrite: the caller writes every pixel before it reads any, so a deferred bitmap
  // takes fresh memory instead of decoding what could no longer be seen. kLock: the shared
  // lock alone, for a caller whose own calls into the drawing layer will read the pixels
  // (nothing is shown, and a deferred bitmap's pixels are not made).
  enum class Mode : uint8_t { kRead, kWrite, kOverwrite, kLock };

  PixelAccess() = default;
  // Empty (ok() false) for an unknown or stock bitmap, or pixels that cannot be made; the
  // lock is held all the same while the bitmap exists.
  static PixelAccess Read(uint32_t bitmap);
  static PixelAccess Write(uint32_t bitmap);
  // A bitmap to write and one to read (`read_mode` kRead or kLock), locked together in
  // handle order (first: the one written). Both the same: locked once, exclusively, and
  // both show its own memory.
  static std::pair<PixelAccess, PixelAccess> WriteAndRead(uint32_t write, uint32_t read,
                                                          Mode read_mode = Mode::kRead);
  // For the drawing layer, which has the bitmap at hand.
  PixelAccess(const std::shared_ptr<draw::Bitmap>& bitmap, Mode mode);

  bool ok() const { return view_.top != nullptr; }
  // The pixels to read.
  const pixels::ConstPixelView& view() const { return view_; }
  // The same pixels to write: empty unless the access was made to write (kWrite, kOverwrite).
  const pixels::PixelView& writable() const { return writable_; }

 private:
  PixelLock lock_;
  pixels::ConstPixelView view_;
  pixels::PixelView writable_;
  std::shared_ptr<const void> source_;  // what holds pixels shown where they lie
};

}  // namespace pictora::gdi
