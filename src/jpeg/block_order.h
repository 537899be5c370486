// What the counting and the writing of scans share: the order in which an interleaved scan
// visits blocks, including the dummy blocks that fill the MCUs the planes do not cover.
#pragma once

#include <cstdint>
#include <vector>

#include "jpeg/components.h"
#include "jpeg/value_category.h"

namespace pictora::jpeg {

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
// MCU grid holds. At the start of each MCU row, start_row(j, t, row) for block row t of
// the MCU row of component j: the plane's block row `row`, or -1 when the MCU row reaches
// below the plane there. Then visit(j, t, real) for each block in scan order: a real
// block is the next one of that block row (rows are visited left to right), a dummy
// block (real false) one the grid has and the plane does not.
template <typename StartRow, typename Visit>
void ForEachInterleavedBlock(const std::vector<Component>& components,
                             const std::vector<PlaneGeometry>& planes, const FrameSize& frame,
                             int32_t first, int32_t last, StartRow&& start_row, Visit&& visit) {
  struct Layout {
    int32_t h;
    int32_t v;
    int32_t blocks_down;
    int32_t last_column_blocks;  // real blocks across the last MCU column
  };
  Layout layouts[3];
  for (int32_t j = first; j <= last; ++j) {
    const Component& c = components[j];
    const int32_t rest = planes[j].blocks_across() % c.h;
    layouts[j - first] = {c.h, c.v, planes[j].blocks_down(), rest == 0 ? c.h : rest};
  }
  // The blocks of one MCU in scan order, for an MCU of the last column and for the others;
  // made again for each MCU row, as rows below the plane have only dummy blocks.
  struct Slot {
    int32_t j;
    int32_t t;
    bool real;
  };
  Slot inner[3 * 16], last_column[3 * 16];  // up to 3 components of up to 4 x 4 blocks
  const int32_t across = frame.mcus_across();
  const int32_t down = frame.mcus_down();
  for (int32_t mcu_row = 0; mcu_row < down; ++mcu_row) {
    int32_t n = 0;
    for (int32_t j = first; j <= last; ++j) {
      const Layout& l = layouts[j - first];
      for (int32_t t = 0; t < l.v; ++t) {
        const int32_t row = mcu_row * l.v + t;
        const bool inside = row < l.blocks_down;
        start_row(j, t, inside ? row : -1);
        for (int32_t k = 0; k < l.h; ++k, ++n) {
          inner[n] = {j, t, inside};
          last_column[n] = {j, t, inside && k < l.last_column_blocks};
        }
      }
    }
    for (int32_t mcu_column = 0; mcu_column < across; ++mcu_column) {
      const Slot* slots = mcu_column == across - 1 ? last_column : inner;
      for (int32_t i = 0; i < n; ++i) visit(slots[i].j, slots[i].t, slots[i].real);
    }
  }
}

}  // namespace pictora::jpeg
