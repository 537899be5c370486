// The colour components of a picture: their sampling factors, the size of their planes,
// and how they are grouped into scans.
#pragma once

#include <cstdint>
#include <new>
#include <memory>
#include <utility>
#include <vector>

#include "base/zeroed_memory.h"
#include "jpeg/huffman_table.h"

namespace pictora::jpeg {

// Allocates from zeroed system memory (huge pages for a picture-sized plane) and
// constructs without filling: a plane is written whole by its sampling, so clearing it
// again would only cost time, and fresh huge pages fault a few dozen times, not thousands.
template <typename T>
struct PlaneAllocator {
  using value_type = T;
  PlaneAllocator() = default;
  template <typename U>
  PlaneAllocator(const PlaneAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    void* block = AllocateZeroed(n * sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* p, size_t n) noexcept { FreeZeroed(p, n * sizeof(T)); }
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <typename U>
  bool operator==(const PlaneAllocator<U>&) const noexcept { return true; }
};
using CoefficientPlane = std::vector<int16_t, PlaneAllocator<int16_t>>;

// What one sweep over a plane learns for both Huffman passes: per block its DC value and a
// mask with bit z set for each non-zero AC coefficient z (zig-zag order), and the AC
// symbols of all its blocks. The DC values alone keep the interleaved walks cache-friendly.
struct PlaneSummary {
  std::vector<int16_t> dc;
  std::vector<uint64_t> ac_masks;
  SymbolCounts ac_counts{};
};

struct Component {
  int32_t id = 0;  // 1, 2, 3 once sampled; 0 before
  int32_t h = 1;
  int32_t v = 1;
  int32_t tq = 0;  // quantisation table: 0 for component 0, 1 for the others
  CoefficientPlane coefficients;  // quantised blocks in raster order, each in zig-zag order
  // Made by sampling with the coefficients, while they are still in cache; one whose
  // sizes do not match the coefficients is made again before coding.
  PlaneSummary summary;
};

struct ComponentSet {
  std::vector<Component> components;
  int32_t max_h = 1;
  int32_t max_v = 1;
};

// Three components (Y, Cb, Cr) from six factors 1-4, or one grey component when the last
// four are all zero. A factor out of range fails with "Invalid Sampling Value".
ComponentSet MakeComponents(int32_t h1, int32_t v1, int32_t h2, int32_t v2, int32_t h3,
                            int32_t v3);

// The size of a component's plane for a picture of width x height: w x h samples, padded
// to whole blocks as padded_width x padded_height.
struct PlaneGeometry {
  int32_t width = 0;
  int32_t height = 0;
  int32_t padded_width = 0;
  int32_t padded_height = 0;
  int32_t blocks_across() const { return padded_width / 8; }
  int32_t blocks_down() const { return padded_height / 8; }
  int64_t sample_count() const { return int64_t{padded_width} * padded_height; }
};
PlaneGeometry PlaneGeometryOf(const Component& c, int32_t max_h, int32_t max_v, int32_t width,
                              int32_t height);

// A run of components first..last coded as one scan (interleaved when it holds several).
struct ScanGroup {
  int32_t first = 0;
  int32_t last = 0;
  bool interleaved() const { return last > first; }
};
// Groups components in order: a scan takes up to three components whose H x V sum to at
// most 10; a component that alone passes 10 is a scan of its own.
std::vector<ScanGroup> GroupIntoScans(const std::vector<Component>& components);

}  // namespace pictora::jpeg
