#include "facade/rotate_from_top.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/numeric.h"
#include "facade/rotate_quarter.h"
#include "platform/picture.h"

namespace pictora::facade {
namespace {

// Columns whose rows have arrived are drawn once this many are waiting (or at the end):
// the turn then copies whole tiles.
constexpr int32_t kColumnsAtOnce = 64;
constexpr int32_t kRowsAtMost = 128;

// The columns of the window, each drawn once all the source rows it reads have arrived.
class ColumnsByRows {
 public:
  ColumnsByRows(const SquareWindow& window, const Mapping& m, double angle, KeyColour key)
      : window_(window), m_(m), angle_(angle), key_(key) {
    const ColumnTerms columns = ColumnTermsOf(window, m);
    rows_.reserve(static_cast<size_t>(window.out.width));
    for (int32_t j = 0; j < window.out.width; ++j) {
      rows_.push_back(SourceRowsOfColumn(window, m, columns, j));
    }
    done_.assign(rows_.size(), false);
  }

  // Draws the columns whose rows are all in `held` (rows [first, ready) of the source) and
  // gives the first row that a column still to draw reads; -1 stops the decode when a column
  // reads rows already gone (the mapping is then not what a quarter turn's is).
  int32_t Draw(const pixels::ConstPixelView& held, int32_t first, int32_t ready) {
    // Arrived columns wait to be drawn together, unless they are the last or would keep
    // their rows too long.
    int32_t waiting = 0, oldest = ready;
    for (size_t j = 0; j < rows_.size(); ++j) {
      if (done_[j] || !Arrived(j, ready)) continue;
      ++waiting;
      if (Reads(j)) oldest = std::min(oldest, rows_[j].lo);
    }
    if (waiting >= kColumnsAtOnce || ready == static_cast<int32_t>(m_.h) ||
        ready - oldest >= kRowsAtMost) {
      // Each run of arrived columns drawn as one window, reading the held rows where they lie.
      const pixels::ConstPixelView source = Placed(held, first);
      for (size_t j = 0; j < rows_.size();) {
        if (done_[j] || !Arrived(j, ready)) {
          ++j;
          continue;
        }
        size_t k = j;
        for (; k < rows_.size() && !done_[k] && Arrived(k, ready); ++k) {
          if (Reads(k) && rows_[k].lo < first) return stopped_ = -1;
          done_[k] = true;
        }
        SquareWindow part = window_;
        part.out = window_.out.Sub(static_cast<int32_t>(j), 0, static_cast<int32_t>(k - j),
                                   window_.out.height);
        part.x0 = window_.x0 + static_cast<int32_t>(j);
        RotateWindow(source, part, angle_, key_);
        j = k;
      }
    }
    int32_t keep = ready;
    for (size_t j = 0; j < rows_.size(); ++j) {
      if (!done_[j] && Reads(j)) keep = std::min(keep, std::max(first, rows_[j].lo));
    }
    if (ready - keep > picture::kHeldJpegRows - 16) return stopped_ = -1;
    return keep;
  }

  bool stopped() const { return stopped_ != 0; }
  bool all_done() const {
    return std::all_of(done_.begin(), done_.end(), [](bool d) { return d; });
  }

 private:
  bool Reads(size_t j) const { return rows_[j].lo <= rows_[j].hi; }
  bool Arrived(size_t j, int32_t ready) const { return !Reads(j) || rows_[j].hi < ready; }

  // A view of the whole source's size whose rows [first, first + held.height) are the held
  // rows; the columns drawn from it read no other row.
  pixels::ConstPixelView Placed(const pixels::ConstPixelView& held, int32_t first) const {
    pixels::ConstPixelView v = held;
    v.top = reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(held.top) -
                                             static_cast<uintptr_t>(first) *
                                                 static_cast<uintptr_t>(held.stride));
    v.height = static_cast<int32_t>(m_.h);
    return v;
  }

  SquareWindow window_;
  Mapping m_;
  double angle_;
  KeyColour key_;
  std::vector<RowRange> rows_;
  std::vector<bool> done_;
  int32_t stopped_ = 0;
};

}  // namespace

std::optional<bool> QuarterTurnFromTop(std::span<const uint8_t> jpeg, int32_t width, int32_t height,
                                       gdi::HBITMAP target, int32_t xc, int32_t yc,
                                       double angle_degrees, KeyColour key) {
  if (!IsQuarterTurn(angle_degrees) || width <= 0 || height <= 0) return std::nullopt;
  const int32_t side = WorkingSquareSide(width, height);
  const Mapping m = MappingOf(width, height, side, angle_degrees);
  // Odd quarters only: there a column of the turn reads one source row (or two at a seam).
  if (std::abs(m.sn) <= std::abs(m.cs)) return std::nullopt;
  const gdi::PixelAccess target_pixels = gdi::PixelAccess::Write(target);
  if (!target_pixels.ok() || target_pixels.view().format != pixels::PixelFormat::kBgr24) {
    return std::nullopt;
  }
  const int32_t ox = RoundToInt32(xc - side / 2.0);
  const int32_t oy = RoundToInt32(yc - side / 2.0);
  const std::optional<SquareWindow> window = WindowOnTarget(target_pixels.writable(), ox, oy, side);
  if (!window) return std::nullopt;
  ColumnsByRows columns(*window, m, angle_degrees, key);
  bool other_size = false;
  const std::optional<bool> decoded = picture::DecodeJpegFromTop(
      jpeg, [&](const pixels::ConstPixelView& held, int32_t first, int32_t ready) {
        other_size = other_size || held.width != width || ready > height;
        return other_size ? -1 : columns.Draw(held, first, ready);
      });
  if (!decoded || other_size || columns.stopped()) return std::nullopt;
  if (*decoded && !columns.all_done()) return std::nullopt;
  return *decoded;
}

}  // namespace pictora::facade
