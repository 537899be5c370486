#include "platform/draw/nearest_colour.h"

#include <algorithm>

namespace pictora::gdi::draw {
namespace {

int Square(int v) { return v * v; }

// Squared distance from `value` to the nearest and the farthest point of [low, high].
int NearSquare(int value, int low, int high) {
  if (value < low) return Square(low - value);
  if (value > high) return Square(value - high);
  return 0;
}
int FarSquare(int value, int low, int high) {
  return std::max(Square(value - low), Square(value - high));
}

}  // namespace

NearestColour::NearestColour(const RGBQUAD* table, uint32_t size) : table_(table, table + size) {
  all_.resize(size);
  for (uint32_t i = 0; i < size; ++i) all_[i] = static_cast<uint8_t>(i);
}

uint8_t NearestColour::Search(const uint8_t* candidates, size_t count, int red, int green,
                              int blue) const {
  uint8_t best = 0;
  int best_distance = INT32_MAX;
  for (size_t k = 0; k < count; ++k) {  // candidates are in index order: strict < keeps the lowest
    const RGBQUAD& e = table_[candidates[k]];
    int d = Square(e.rgbRed - red) + Square(e.rgbGreen - green) + Square(e.rgbBlue - blue);
    if (d < best_distance) {
      best_distance = d;
      best = candidates[k];
    }
  }
  return best;
}

// For each cell keep every entry that may be nearest to some colour in it: those whose
// least distance to the cell does not exceed the smallest greatest distance of any entry.
void NearestColour::BuildGrid() {
  constexpr int kCells = 1 << kCellBits;
  constexpr int kSpan = 256 / kCells;
  cell_start_.assign(kCells * kCells * kCells + 1, 0);
  std::vector<int> near(table_.size());
  for (int cr = 0; cr < kCells; ++cr) {
    for (int cg = 0; cg < kCells; ++cg) {
      for (int cb = 0; cb < kCells; ++cb) {
        int r0 = cr * kSpan, g0 = cg * kSpan, b0 = cb * kSpan;
        int r1 = r0 + kSpan - 1, g1 = g0 + kSpan - 1, b1 = b0 + kSpan - 1;
        int bound = INT32_MAX;
        for (size_t i = 0; i < table_.size(); ++i) {
          const RGBQUAD& e = table_[i];
          near[i] = NearSquare(e.rgbRed, r0, r1) + NearSquare(e.rgbGreen, g0, g1) +
                    NearSquare(e.rgbBlue, b0, b1);
          bound = std::min(bound, FarSquare(e.rgbRed, r0, r1) + FarSquare(e.rgbGreen, g0, g1) +
                                      FarSquare(e.rgbBlue, b0, b1));
        }
        for (size_t i = 0; i < table_.size(); ++i) {
          if (near[i] <= bound) candidates_.push_back(static_cast<uint8_t>(i));
        }
        cell_start_[((cr * kCells + cg) * kCells + cb) + 1] =
            static_cast<uint32_t>(candidates_.size());
      }
    }
  }
}

uint8_t NearestColour::Find(uint8_t red, uint8_t green, uint8_t blue) {
  if (table_.empty()) return 0;
  // Small tables, or few lookups, are searched whole; the grid pays for itself only later.
  if (table_.size() <= 16 || (cell_start_.empty() && ++lookups_ < 4096)) {
    return Search(all_.data(), all_.size(), red, green, blue);
  }
  if (cell_start_.empty()) BuildGrid();
  constexpr int kShift = 8 - kCellBits;
  size_t cell =
      ((static_cast<size_t>(red >> kShift) << kCellBits | (green >> kShift)) << kCellBits) |
      (blue >> kShift);
  uint32_t start = cell_start_[cell];
  return Search(candidates_.data() + start, cell_start_[cell + 1] - start, red, green, blue);
}

}  // namespace pictora::gdi::draw
