#include "facade/rotate_from_top.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/numeric.h"
#include "facade/rotate_quarter.h"

namespace pictora::facade {
namespace {

// Columns whose rows have arrived are drawn once this many are waiting (or at the end):
// the turn then copies whole tiles.
constexpr int32_t kColumnsAtOnce = 64;
constexpr int32_t kRowsAtMost = 128;
// Source rows read at a time, and held at most.
constexpr int32_t kReadRows = 16;
constexpr int32_t kHeldRows = 256;

// The columns of the window, each drawn once all the source rows it reads have arrived:
// they are taken in the order of the last row each reads, a column reading none first.
class ColumnsByRows {
 public:
  ColumnsByRows(const SquareWindow& window, const Mapping& m, double angle, KeyColour key)
      : window_(window), m_(m), angle_(angle), key_(key) {
    const ColumnTerms columns = ColumnTermsOf(window, m);
    const auto n = static_cast<size_t>(window.out.width);
    rows_.reserve(n);
    for (int32_t j = 0; j < window.out.width; ++j) {
      rows_.push_back(SourceRowsOfColumn(window, m, columns, j));
    }
    order_.resize(n);
    for (size_t j = 0; j < n; ++j) order_[j] = static_cast<int32_t>(j);
    std::stable_sort(order_.begin(), order_.end(),
                     [&](int32_t a, int32_t b) { return LastRow(a) < LastRow(b); });
    // The lowest first row of the columns from each place in the order on.
    lowest_from_.assign(n + 1, INT32_MAX);
    for (size_t k = n; k-- > 0;) {
      const RowRange& r = rows_[static_cast<size_t>(order_[k])];
      lowest_from_[k] = std::min(lowest_from_[k + 1], r.lo <= r.hi ? r.lo : INT32_MAX);
    }
  }

  // Draws the arrived columns when enough wait, or at the end, or when their rows would be
  // held too long; gives the first row that a column still to draw reads. -1 stops the
  // decode when a column reads rows already gone or too many would be held (the mapping is
  // then not a quarter turn's).
  int32_t Draw(const pixels::ConstPixelView& held, int32_t first, int32_t ready) {
    while (arrived_ < order_.size() && LastRow(order_[arrived_]) < ready) ++arrived_;
    const auto waiting = static_cast<int32_t>(arrived_ - drawn_);
    if (waiting > 0 && (waiting >= kColumnsAtOnce || ready == static_cast<int32_t>(m_.h) ||
                        ready - lowest_from_[drawn_] >= kRowsAtMost)) {
      if (lowest_from_[drawn_] < first) return -1;
      // Each run of neighbouring columns drawn as one window, reading the held rows where
      // they lie.
      std::sort(order_.begin() + static_cast<ptrdiff_t>(drawn_),
                order_.begin() + static_cast<ptrdiff_t>(arrived_));
      const pixels::ConstPixelView source = Placed(held, first);
      for (size_t k = drawn_; k < arrived_;) {
        size_t end = k + 1;
        while (end < arrived_ && order_[end] == order_[end - 1] + 1) ++end;
        SquareWindow part = window_;
        part.out = window_.out.Sub(order_[k], 0, static_cast<int32_t>(end - k), window_.out.height);
        part.x0 = window_.x0 + order_[k];
        RotateWindow(source, part, angle_, key_);
        k = end;
      }
      drawn_ = arrived_;
    }
    const int32_t keep = std::min(ready, std::max(first, lowest_from_[drawn_]));
    if (ready - keep > kHeldRows - kReadRows) return -1;
    return keep;
  }

  bool all_done() const { return drawn_ == order_.size(); }

 private:
  int32_t LastRow(int32_t j) const {
    const RowRange& r = rows_[static_cast<size_t>(j)];
    return r.lo <= r.hi ? r.hi : -1;
  }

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
  std::vector<int32_t> order_;        // the window's columns by the last row each reads
  std::vector<int32_t> lowest_from_;  // lowest first row over order_[k..]
  size_t arrived_ = 0, drawn_ = 0;    // columns of order_ whose rows all arrived; drawn
};

}  // namespace

bool TurnsByAnOddQuarter(double angle_degrees) {
  if (!IsQuarterTurn(angle_degrees)) return false;
  const Mapping m = MappingOf(1, 1, 1, angle_degrees);
  return std::abs(m.sn) > std::abs(m.cs);
}

std::optional<bool> QuarterTurnFromTop(gdi::RowDecoder& rows, int32_t width, int32_t height,
                                       gdi::HBITMAP target, int32_t xc, int32_t yc,
                                       double angle_degrees, KeyColour key) {
  if (!TurnsByAnOddQuarter(angle_degrees) || width <= 0 || height <= 0) return std::nullopt;
  const int32_t side = WorkingSquareSide(width, height);
  const Mapping m = MappingOf(width, height, side, angle_degrees);
  const gdi::PixelAccess target_pixels = gdi::PixelAccess::Write(target);
  if (!target_pixels.ok() || target_pixels.view().format != pixels::PixelFormat::kBgr24) {
    return std::nullopt;
  }
  const int32_t ox = RoundToInt32(xc - side / 2.0);
  const int32_t oy = RoundToInt32(yc - side / 2.0);
  const std::optional<SquareWindow> window = WindowOnTarget(target_pixels.writable(), ox, oy, side);
  if (!window) return std::nullopt;
  ColumnsByRows columns(*window, m, angle_degrees, key);
  // Rows [first, ready) of the source, read kReadRows at a time.
  const size_t row_bytes = 3 * static_cast<size_t>(width);
  std::vector<uint8_t> held(row_bytes * kHeldRows);
  const auto view = [&](size_t at, int32_t count) {
    return pixels::PixelView::Of(held.data() + at * row_bytes, width, count,
                                 static_cast<ptrdiff_t>(row_bytes), pixels::PixelFormat::kBgr24);
  };
  int32_t first = 0;
  for (int32_t ready = 0; ready < height;) {
    const int32_t count = std::min(kReadRows, height - ready);
    if (!rows.Read(view(static_cast<size_t>(ready - first), count))) return false;
    ready += count;
    const int32_t keep = columns.Draw(view(0, ready - first), first, ready);
    if (keep < 0) return std::nullopt;
    std::memmove(held.data(), held.data() + static_cast<size_t>(keep - first) * row_bytes,
                 static_cast<size_t>(ready - keep) * row_bytes);
    first = keep;
  }
  if (!rows.Finish()) return false;
  if (!columns.all_done()) return std::nullopt;
  return true;
}

}  // namespace pictora::facade
