#include "base/limits.h"

#include <atomic>

namespace pictora {
namespace {

// The process-wide settings; every field is its own atomic, so a reader never sees a torn
// value and no lock is taken on the paths that check a limit.
std::atomic<uint64_t> max_pixels{kDefaultLimits.max_pixels};
std::atomic<uint64_t> max_bitmap_bytes{kDefaultLimits.max_bitmap_bytes};
std::atomic<uint32_t> max_scans{kDefaultLimits.max_scans};

template <typename T>
bool Within(T value, T ceiling) {
  return value >= 1 && value <= ceiling;
}

}  // namespace

ResourceLimits CurrentLimits() {
  return {max_pixels.load(std::memory_order_relaxed),
          max_bitmap_bytes.load(std::memory_order_relaxed),
          max_scans.load(std::memory_order_relaxed)};
}

bool SetLimits(const ResourceLimits& limits) {
  if (!Within(limits.max_pixels, kDefaultLimits.max_pixels) ||
      !Within(limits.max_bitmap_bytes, kDefaultLimits.max_bitmap_bytes) ||
      !Within(limits.max_scans, kDefaultLimits.max_scans)) {
    return false;
  }
  max_pixels.store(limits.max_pixels, std::memory_order_relaxed);
  max_bitmap_bytes.store(limits.max_bitmap_bytes, std::memory_order_relaxed);
  max_scans.store(limits.max_scans, std::memory_order_relaxed);
  return true;
}

bool SetLimits(uint64_t pixels, uint64_t bitmap_bytes, uint64_t scans) {
  if (scans > kDefaultLimits.max_scans) return false;
  return SetLimits(ResourceLimits{pixels, bitmap_bytes, static_cast<uint32_t>(scans)});
}

}  // namespace pictora
