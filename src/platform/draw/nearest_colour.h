// Nearest colour-table entry for an RGB colour: least squared RGB distance, lowest index on
// ties. Large tables get a grid of candidate lists so that a whole picture maps quickly.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi.h"

namespace pictora::gdi::draw {

class NearestColour {
 public:
  NearestColour(const RGBQUAD* table, uint32_t size);
  uint8_t Find(uint8_t red, uint8_t green, uint8_t blue);

 private:
  static constexpr int kCellBits = 4;  // cells of 16 x 16 x 16 colour values
  uint8_t Search(const uint8_t* candidates, size_t count, int red, int green, int blue) const;
  void BuildGrid();

  std::vector<RGBQUAD> table_;
  std::vector<uint8_t> all_;          // 0 .. size-1
  std::vector<uint32_t> cell_start_;  // candidate list of each cell, in `candidates_`
  std::vector<uint8_t> candidates_;
  uint32_t lookups_ = 0;
};

}  // namespace pictora::gdi::draw
