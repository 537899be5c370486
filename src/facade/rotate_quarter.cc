#include "facade/rotate_quarter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>

namespace pictora::facade {
namespace {

// Source cell of a mapped coordinate t: floor(t) in [0, limit), -1 below, limit at or past
// it. Monotone in t, and inside exactly when the general kernels find t inside.
int32_t Cell(double t, double limit) {
  if (t < 0) return -1;
  return t < limit ? static_cast<int32_t>(t) : static_cast<int32_t>(limit);
}

// A monotone function over [0, n) with at most two values: `before` below `at`, `after`
// from it on.
struct Step {
  int32_t before, after, at;
  int32_t At(int32_t k) const { return k < at ? before : after; }
};

// Both coordinates are monotone along a row and along a column: the terms of u and v are
// products with one fixed factor, then sums with fixed terms, each rounded monotonically.
// At a quarter turn the terms that should vanish (cos 90 degrees is not 0 in doubles) are
// far below one pixel, so along the index that should not move the coordinate it moves by
// at most one cell, at one place, found by bisection.
template <typename F>
std::optional<Step> StepOf(int32_t n, F f) {
  const int32_t first = f(0), last = f(n - 1);
  if (first == last) return Step{first, first, 0};
  if (last - first != 1 && first - last != 1) return std::nullopt;
  int32_t lo = 0, hi = n - 1;  // f(lo) == first, f(hi) == last
  while (hi - lo > 1) {
    const int32_t mid = lo + (hi - lo) / 2;
    (f(mid) == first ? lo : hi) = mid;
  }
  return Step{first, last, hi};
}

// For each of `count` lines (rows or columns of the window), the step along the other
// index; false when one line moves by more than a cell.
template <typename F>
bool StepsOf(int32_t count, int32_t n, F f, std::vector<Step>& steps) {
  steps.resize(static_cast<size_t>(count));
  for (int32_t line = 0; line < count; ++line) {
    const auto step = StepOf(n, [&](int32_t k) { return f(line, k); });
    if (!step) return false;
    steps[line] = *step;
  }
  return true;
}

// Tiles of the window small enough that the source rows a tile reads stay in cache when
// the turn reads the source down its columns.
constexpr int32_t kTile = 64;

// A byte offset into the source that marks a pixel mapping outside it.
constexpr ptrdiff_t kOutside = PTRDIFF_MIN;

// The step's value over [k0, k1), when it does not change there.
std::optional<int32_t> ConstantOver(const Step& step, int32_t k0, int32_t k1) {
  if (step.at <= k0) return step.after;
  if (step.at >= k1) return step.before;
  return std::nullopt;
}

// Copies the source pixel at `in` unless it is of the key colour.
inline void CopyPixel(const uint8_t* in, KeyColour key, uint8_t* out) {
  if (key.skip && in[0] == key.blue && in[1] == key.green && in[2] == key.red) return;
  std::memcpy(out, in, 3);
}

// Copies the source pixel (x, y) of every window pixel that maps inside the source.
// kXByRow: the x steps are indexed by window row (odd quarters) and the y steps by window
// column; otherwise the other way round. In a tile where no step changes, each window row
// gives one byte offset into the source and each column another, and a pixel's source is
// their sum; a tile that a step crosses is copied pixel by pixel.
template <bool kXByRow>
void CopyTiles(const pixels::ConstPixelView& source, const pixels::PixelView& out,
               const std::vector<Step>& xs, const std::vector<Step>& ys, KeyColour key) {
  const uint8_t* source_bottom = source.Row(source.height - 1);
  const ptrdiff_t up = -source.stride;
  const auto w = static_cast<uint32_t>(source.width), h = static_cast<uint32_t>(source.height);
  const auto x_offset = [&](int32_t x) {
    return static_cast<uint32_t>(x) < w ? 3 * static_cast<ptrdiff_t>(x) : kOutside;
  };
  const auto y_offset = [&](int32_t y) { return static_cast<uint32_t>(y) < h ? up * y : kOutside; };
  const std::vector<Step>& row_steps = kXByRow ? xs : ys;
  const std::vector<Step>& column_steps = kXByRow ? ys : xs;
  const auto row_offset = [&](int32_t value) {
    return kXByRow ? x_offset(value) : y_offset(value);
  };
  const auto column_offset = [&](int32_t value) {
    return kXByRow ? y_offset(value) : x_offset(value);
  };
  ptrdiff_t rows[kTile], columns[kTile];
  for (int32_t r0 = 0; r0 < out.height; r0 += kTile) {
    const int32_t r1 = std::min(out.height, r0 + kTile);
    for (int32_t j0 = 0; j0 < out.width; j0 += kTile) {
      const int32_t j1 = std::min(out.width, j0 + kTile);
      bool uniform = true;
      for (int32_t r = r0; r < r1 && uniform; ++r) {
        const auto value = ConstantOver(row_steps[r], j0, j1);
        uniform = value.has_value();
        if (uniform) rows[r - r0] = row_offset(*value);
      }
      for (int32_t j = j0; j < j1 && uniform; ++j) {
        const auto value = ConstantOver(column_steps[j], r0, r1);
        uniform = value.has_value();
        if (uniform) columns[j - j0] = column_offset(*value);
      }
      for (int32_t r = r0; r < r1; ++r) {
        uint8_t* o = out.Row(r) + 3 * static_cast<ptrdiff_t>(j0);
        if (uniform) {
          if (rows[r - r0] == kOutside) continue;
          const uint8_t* base = source_bottom + rows[r - r0];
          for (int32_t k = 0; k < j1 - j0; ++k) {
            if (columns[k] != kOutside) CopyPixel(base + columns[k], key, o + 3 * k);
          }
          continue;
        }
        for (int32_t j = j0; j < j1; ++j, o += 3) {
          const ptrdiff_t a = row_offset(row_steps[r].At(j)),
                          b = column_offset(column_steps[j].At(r));
          if (a != kOutside && b != kOutside) CopyPixel(source_bottom + a + b, key, o);
        }
      }
    }
  }
}

}  // namespace

bool IsQuarterTurn(double angle_degrees) {
  return std::isfinite(angle_degrees) && std::fmod(angle_degrees, 90.0) == 0.0;
}

bool TransposeWindow(const pixels::ConstPixelView& source, const SquareWindow& window,
                     const Mapping& m, const ColumnTerms& columns, KeyColour key) {
  const pixels::PixelView& out = window.out;
  // The window's coordinates exactly as the general kernels make them.
  const auto v = [&](int32_t r) { return SquareRowTerm(window.side, window.y0 + r, m.half_side); };
  const auto x_at = [&](int32_t j, int32_t r) {
    return Cell((columns.across_x[j] - v(r) * m.sn) + 0.5, m.w);
  };
  const auto y_at = [&](int32_t j, int32_t r) {
    return Cell((columns.across_y[j] + v(r) * m.cs) + 0.5, m.h);
  };
  std::vector<Step> xs, ys;
  // Odd quarters: x follows the window's row, y its column; even ones the other way round.
  if (std::abs(m.sn) > std::abs(m.cs)) {
    if (!StepsOf(
            out.height, out.width, [&](int32_t r, int32_t j) { return x_at(j, r); }, xs) ||
        !StepsOf(out.width, out.height, y_at, ys)) {
      return false;
    }
    CopyTiles<true>(source, out, xs, ys, key);
  } else {
    if (!StepsOf(out.width, out.height, x_at, xs) ||
        !StepsOf(
            out.height, out.width, [&](int32_t r, int32_t j) { return y_at(j, r); }, ys)) {
      return false;
    }
    CopyTiles<false>(source, out, xs, ys, key);
  }
  return true;
}

}  // namespace pictora::facade
