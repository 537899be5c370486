/*
 * Gives callers a bitmap's pixels together with its reader/writer lock, which a thread may take
 * again while it holds it. PixelAccess takes a PixelLock first and only then asks the bitmap for a
 * view suited to the mode. A per-thread list counts nested holds, so the mutex itself is touched
 * only by the first lock and the last release.
 */
#include "platform/draw/pixel_access.h"

#include <algorithm>
#include <vector>

#include "platform/draw/bitmap.h"
#include "platform/draw/objects.h"

namespace pictora::gdi {
using namespace draw;

namespace {

// The bitmap locks this thread holds, and how often each is taken: a handful at most.
struct Held {
  const Bitmap* bitmap;
  bool exclusive;
  int32_t depth;
};
// Needs no lock, being per thread. The raw pointers stay valid because the PixelLock behind each
// hold owns a reference to its bitmap.
thread_local std::vector<Held> held_by_thread;

// The result points into the vector, so adding or erasing an entry invalidates it.
Held* Holding(const Bitmap* bitmap) {
  for (Held& h : held_by_thread) {
    if (h.bitmap == bitmap) return &h;
  }
  return nullptr;
}

std::shared_ptr<Bitmap> FindBitmap(uint32_t handle) {
  std::shared_ptr<Bitmap> bitmap = Find<Bitmap>(handle, Kind::kBitmap);
  return bitmap != nullptr && !bitmap->stock() ? bitmap : nullptr;
}

}  // namespace

PixelLock::PixelLock(std::shared_ptr<Bitmap> bitmap, bool exclusive) {
  if (bitmap == nullptr) return;
  if (Held* h = Holding(bitmap.get())) {
    if (exclusive && !h->exclusive) return;  // it would wait on this thread's own reader
    // A read inside a write only counts: depth goes 1 to 2, and the mutex stays exclusive until it
    // is back at 0.
    ++h->depth;
  } else {
    if (exclusive) {
      bitmap->pixel_mutex().lock();
    } else {
      bitmap->pixel_mutex().lock_shared();
    }
    held_by_thread.push_back({bitmap.get(), exclusive, 1});
  }
  bitmap_ = std::move(bitmap);
}

PixelLock& PixelLock::operator=(PixelLock&& other) noexcept {
  if (this != &other) {
    // Gives up the old hold first, or its count would never fall. The moved hold keeps its count,
    // as entries are keyed by bitmap, not by PixelLock.
    Release();
    bitmap_ = std::move(other.bitmap_);
  }
  return *this;
}

void PixelLock::Release() {
  if (bitmap_ == nullptr) return;
  const auto at = std::find_if(held_by_thread.begin(), held_by_thread.end(),
                               [&](const Held& h) { return h.bitmap == bitmap_.get(); });
  if (at != held_by_thread.end() && --at->depth == 0) {
    // The mode comes from the first hold's entry, so nested locks may go in any order.
    if (at->exclusive) {
      bitmap_->pixel_mutex().unlock();
    } else {
      bitmap_->pixel_mutex().unlock_shared();
    }
    held_by_thread.erase(at);
  }
  // Comes after the unlock, since this may be the last reference to the bitmap that owns the
  // mutex.
  bitmap_.reset();
}

std::pair<PixelLock, PixelLock> PixelLock::Both(std::shared_ptr<Bitmap> write,
                                                uint32_t write_handle, std::shared_ptr<Bitmap> read,
                                                uint32_t read_handle) {
  std::pair<PixelLock, PixelLock> locks;
  // The source first only when it is another bitmap with the lower handle; a bitmap drawn
  // onto itself takes the write lock first, which the read then shares.
  if (read != nullptr && read != write && (write == nullptr || read_handle < write_handle)) {
    // With write handle 9 and read handle 4, 4 is locked first; a thread copying the other way
    // does the same, so neither waits on the other in a circle.
    locks.second = PixelLock(std::move(read), false);
    locks.first = PixelLock(std::move(write), true);
  } else {
    locks.first = PixelLock(std::move(write), true);
    locks.second = PixelLock(std::move(read), false);
  }
  return locks;
}

PixelAccess::PixelAccess(const std::shared_ptr<Bitmap>& bitmap, Mode mode)
    : lock_(bitmap, mode == Mode::kWrite || mode == Mode::kOverwrite) {
  // The views stay empty here, so ok() is false.
  if (!lock_.held()) return;
  switch (mode) {
    case Mode::kRead:
      view_ = bitmap->ReadView(&source_);
      break;
    case Mode::kWrite:
      writable_ = bitmap->WriteView();
      break;
    case Mode::kOverwrite:
      writable_ = bitmap->ViewForOverwrite();
      break;
    case Mode::kLock:
      break;
  }
  if (mode == Mode::kWrite || mode == Mode::kOverwrite) view_ = writable_;
}

PixelAccess PixelAccess::Read(uint32_t bitmap) {
  return PixelAccess(FindBitmap(bitmap), Mode::kRead);
}

PixelAccess PixelAccess::Write(uint32_t bitmap) {
  return PixelAccess(FindBitmap(bitmap), Mode::kWrite);
}

std::pair<PixelAccess, PixelAccess> PixelAccess::WriteAndRead(uint32_t write, uint32_t read,
                                                              Mode read_mode) {
  std::shared_ptr<Bitmap> to = FindBitmap(write), from = FindBitmap(read);
  // Held for the two accesses, which then take the locks again as this thread's own.
  const std::pair<PixelLock, PixelLock> locks = PixelLock::Both(to, write, from, read);
  std::pair<PixelAccess, PixelAccess> accesses;
  accesses.first = PixelAccess(std::move(to), Mode::kWrite);
  accesses.second =
      PixelAccess(std::move(from), read_mode == Mode::kLock ? Mode::kLock : Mode::kRead);
  // As `locks` goes, two different bitmaps drop from depth 2 to 1 and stay locked by the accesses.
  return accesses;
}

}  // namespace pictora::gdi
