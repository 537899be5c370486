#include "facade/rotate_quarter.h"

#include <algorithm>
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

// Copies the source pixel (x, y) of every window pixel that maps inside the source.
// `x_by_row`: the x steps are indexed by window row (odd quarters) and the y steps by
// window column; otherwise the other way round.
template <bool kXByRow>
void CopyTiles(const pixels::PixelView& source, const pixels::PixelView& out,
               const std::vector<Step>& xs, const std::vector<Step>& ys, KeyColour key) {
  const uint8_t* source_bottom = source.Row(source.height - 1);
  const ptrdiff_t up = -source.stride;
  const auto w = static_cast<uint32_t>(source.width), h = static_cast<uint32_t>(source.height);
  for (int32_t r0 = 0; r0 < out.height; r0 += kTile) {
    const int32_t r1 = std::min(out.height, r0 + kTile);
    for (int32_t j0 = 0; j0 < out.width; j0 += kTile) {
      const int32_t j1 = std::min(out.width, j0 + kTile);
      for (int32_t r = r0; r < r1; ++r) {
        uint8_t* o = out.Row(r) + 3 * static_cast<ptrdiff_t>(j0);
        for (int32_t j = j0; j < j1; ++j, o += 3) {
          const int32_t x = kXByRow ? xs[r].At(j) : xs[j].At(r);
          const int32_t y = kXByRow ? ys[j].At(r) : ys[r].At(j);
          if (static_cast<uint32_t>(x) >= w || static_cast<uint32_t>(y) >= h) continue;
          const uint8_t* in = source_bottom + up * y + 3 * static_cast<ptrdiff_t>(x);
          if (key.skip && in[0] == key.blue && in[1] == key.green && in[2] == key.red) continue;
          std::memcpy(o, in, 3);
        }
      }
    }
  }
}

}  // namespace

bool IsQuarterTurn(double angle_degrees) {
  return std::isfinite(angle_degrees) && std::fmod(angle_degrees, 90.0) == 0.0;
}

bool TransposeWindow(const pixels::PixelView& source, const SquareWindow& window, const Mapping& m,
                     const ColumnTerms& columns, KeyColour key) {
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
