// What the counting and the writing of scans share: the category and extra bits of a
// value, and the order in which an interleaved scan
// visits blocks, including the dummy blocks that fill the MCUs the planes do not cover.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "jpeg/components.h"

namespace pictora::jpeg {

// The number of significant bits of |v| (0 for 0).
inline int32_t Category(int32_t v) {
  const uint32_t magnitude = static_cast<uint32_t>(v < 0 ? -v : v);
  return 32 - std::countl_zero(magnitude);
}
// The bits sent after a symbol of category s: v itself when positive, v - 1 when negative
// (the caller keeps the low s bits).
inline uint32_t ExtraBits(int32_t v) { return static_cast<uint32_t>(v < 0 ? v - 1 : v); }


// The picture-wide quantities an MCU grid depends on.
struct FrameSize {
  int32_t width = 0;
  int32_t height = 0;
  int32_t max_h = 1;
  int32_t max_v = 1;
  int32_t mcus_across() const { return (width + 8 * max_h - 1) / (8 * max_h); }
  int32_t mcus_down() const { return (height + 8 * max_v - 1) / (8 * max_v); }
};

// Visits, in the order of an interleaved scan over components first..last, every block the
// MCU grid holds: visit(j, row, block) with the block row the block lies in and the
// block's index in component j's plane (raster order), or block -1 for a dummy block.
// Each block row of a plane is visited left to right, and rows in order.
template <typename Visit>
void ForEachInterleavedBlock(const std::vector<Component>& components,
                             const std::vector<PlaneGeometry>& planes, const FrameSize& frame,
                             int32_t first, int32_t last, Visit&& visit) {
  struct Cursor {
    int64_t next[4];  // the next block of each block row of the MCU row
    int64_t row_skip;
    int64_t blocks;
    int32_t last_column_blocks;
  };
  Cursor cursors[3];
  for (int32_t j = first; j <= last; ++j) {
    const Component& c = components[j];
    const int64_t across = planes[j].blocks_across();
    Cursor& cur = cursors[j - first];
    for (int32_t t = 0; t < c.v; ++t) cur.next[t] = across * t;
    cur.row_skip = across * (c.v - 1);
    cur.blocks = across * planes[j].blocks_down();
    const int32_t rest = static_cast<int32_t>(across % c.h);
    cur.last_column_blocks = rest == 0 ? c.h : rest;
  }
  const int32_t across = frame.mcus_across();
  const int32_t down = frame.mcus_down();
  for (int32_t mcu_row = 0; mcu_row < down; ++mcu_row) {
    for (int32_t mcu_column = 0; mcu_column < across; ++mcu_column) {
      const bool last_column = mcu_column == across - 1;
      for (int32_t j = first; j <= last; ++j) {
        const Component& c = components[j];
        Cursor& cur = cursors[j - first];
        for (int32_t t = 0; t < c.v; ++t) {
          const int32_t row = mcu_row * c.v + t;
          for (int32_t k = 1; k <= c.h; ++k) {
            if ((last_column && k > cur.last_column_blocks) || cur.next[t] >= cur.blocks) {
              visit(j, row, int64_t{-1});
            } else {
              visit(j, row, cur.next[t]);
              ++cur.next[t];
            }
          }
        }
      }
    }
    for (int32_t j = first; j <= last; ++j) {
      Cursor& cur = cursors[j - first];
      for (int32_t t = 0; t < components[j].v; ++t) cur.next[t] += cur.row_skip;
    }
  }
}

}  // namespace pictora::jpeg
