#include "platform/draw/stretch.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <optional>

#include "base/simd_policy.h"

namespace pictora::gdi::draw {
namespace {

// Divides by the common factor of all weights and the total.
void Reduce(AxisWeights* axis) {
  uint32_t g = axis->total;
  for (uint32_t w : axis->weights) g = std::gcd(g, w);
  if (g <= 1) return;
  axis->total /= g;
  for (uint32_t& w : axis->weights) w /= g;
}

// round-half-up(y / total) for y = sum + total / 2 already added: exact for every y up to
// 256 * total, by one multiplication where the total allows it.
class Divider {
 public:
  explicit Divider(uint64_t total) : total_(total) {
    if (std::has_single_bit(total)) {
      shift_ = std::countr_zero(total);
    } else if (total < (uint64_t{1} << 24)) {
      // m = ceil(2^56 / total): y * m / 2^56 differs from y / total by less than
      // y / 2^56 < 1 / total, too little to cross a whole number, and fits 64 bits.
      magic_ = ((uint64_t{1} << 56) + total - 1) / total;
    }
  }
  uint8_t operator()(uint64_t sum) const {
    uint64_t y = sum + total_ / 2;
    uint64_t q = shift_ >= 0 ? y >> shift_ : magic_ != 0 ? (y * magic_) >> 56 : y / total_;
    return static_cast<uint8_t>(q);
  }

 private:
  uint64_t total_;
  int shift_ = -1;
  uint64_t magic_ = 0;
};

}  // namespace

void AxisWeights::Drawn(int32_t* from, int32_t* to) const {
  *from = *to = begin;
  bool found = false;
  for (int32_t t = begin; t < end(); ++t) {
    if (count(t) == 0) continue;
    if (!found) *from = t, found = true;
    *to = t + 1;
  }
}

namespace {

// Builds the table from a rule giving, for target u (unmirrored), its source window
// [s0, s1] and a function that appends its weights.
template <class Window, class Emit>
AxisWeights Build(const AxisRequest& r, uint32_t total, Window window, Emit emit) {
  AxisWeights axis;
  axis.begin = r.begin;
  axis.total = total;
  axis.offset.push_back(0);
  for (int64_t t = r.begin; t < r.end; ++t) {
    int64_t u = r.mirrored ? r.m - 1 - t : t;
    int64_t s0, s1;
    window(u, &s0, &s1);
    bool inside = r.origin + s0 >= 0 && r.origin + s1 < r.limit;
    axis.first.push_back(inside ? static_cast<int32_t>(s0) : 0);
    if (inside) emit(u, s0, s1, &axis.weights);
    axis.offset.push_back(static_cast<uint32_t>(axis.weights.size()));
  }
  Reduce(&axis);
  return axis;
}

}  // namespace

AxisWeights HalftoneWeights(const AxisRequest& r) {
  const int64_t n = r.n, m = r.m;
  if (m <= n) {
    return Build(
        r, static_cast<uint32_t>(n),
        [&](int64_t t, int64_t* s0, int64_t* s1) { *s0 = t * n / m, *s1 = ((t + 1) * n - 1) / m; },
        [&](int64_t t, int64_t s0, int64_t s1, std::vector<uint32_t>* out) {
          const int64_t lo = t * n, hi = (t + 1) * n;  // in units of 1 / (n * m)
          for (int64_t s = s0; s <= s1; ++s) {
            out->push_back(static_cast<uint32_t>(std::min(hi, (s + 1) * m) - std::max(lo, s * m)));
          }
        });
  }
  // Growing: position (2t+1)n - m in units of 1 / (2m), clamped to [0, n-1].
  auto split = [&](int64_t t, int64_t* i, int64_t* f) {
    int64_t position = (2 * t + 1) * n - m;
    *i = position <= 0 ? 0 : position / (2 * m);
    *f = position <= 0 ? 0 : position % (2 * m);
    if (*i >= n - 1) *i = n - 1, *f = 0;
  };
  return Build(
      r, static_cast<uint32_t>(2 * m),
      [&](int64_t t, int64_t* s0, int64_t* s1) {
        int64_t i, f;
        split(t, &i, &f);
        *s0 = i, *s1 = f == 0 ? i : i + 1;
      },
      [&](int64_t t, int64_t, int64_t, std::vector<uint32_t>* out) {
        int64_t i, f;
        split(t, &i, &f);
        out->push_back(static_cast<uint32_t>(2 * m - f));
        if (f != 0) out->push_back(static_cast<uint32_t>(f));
      });
}

AxisWeights NearestWeights(const AxisRequest& r) {
  const int64_t n = r.n, m = r.m;
  return Build(
      r, 1, [&](int64_t t, int64_t* s0, int64_t* s1) { *s0 = *s1 = (2 * t + 1) * n / (2 * m); },
      [](int64_t, int64_t, int64_t, std::vector<uint32_t>* out) { out->push_back(1); });
}

void AccumulateRowScalar(const uint8_t* src, uint32_t weight, uint32_t* acc, size_t n) {
  for (size_t i = 0; i < n; ++i) acc[i] += weight * src[i];
}

void AccumulateRowsScalar(const uint8_t* const* rows, const uint32_t* weights, size_t count,
                          uint32_t* acc, size_t n) {
  for (size_t k = 0; k < count; ++k) AccumulateRowScalar(rows[k], weights[k], acc, n);
}

void GatherRowScalar(const uint32_t* sums, const int32_t* index, const uint32_t* weights,
                     size_t taps, size_t stride, size_t n, uint32_t* acc) {
  for (size_t o = 0; o < n; ++o) {
    uint32_t sum = 0;
    for (size_t k = 0; k < taps; ++k) sum += weights[k * n + o] * sums[index[o] + k * stride];
    acc[o] = sum;
  }
}

namespace {

// The horizontal pass over one row of column sums: targets [tx0, tx1) with C channels.
// `Acc` is 32 bits when no sum can pass 2^32, else 64.
template <size_t C, class Acc>
void ResampleRow(const uint32_t* sums, int32_t c0, const AxisWeights& wx, int32_t tx0, int32_t tx1,
                 uint8_t* out, const Divider& divide) {
  for (int32_t tx = tx0; tx < tx1; ++tx) {
    const uint32_t* v = sums + static_cast<size_t>(wx.first_of(tx) - c0) * C;
    const uint32_t* w = wx.weights_of(tx);
    const int32_t count = wx.count(tx);
    Acc acc[C] = {};
    for (int32_t k = 0; k < count; ++k, v += C) {
      for (size_t c = 0; c < C; ++c) acc[c] += static_cast<Acc>(w[k]) * v[c];
    }
    for (size_t c = 0; c < C; ++c) out[static_cast<size_t>(tx) * C + c] = divide(acc[c]);
  }
}

// The horizontal weights laid out for GatherRow: each target channel o gets `taps`
// weights (zeros where its window is shorter) over sums[index[o] + k * channels].
struct GatherTable {
  size_t taps = 0, n = 0;
  std::vector<int32_t> index;
  std::vector<uint32_t> weights;
};

GatherTable MakeGatherTable(const AxisWeights& wx, int32_t tx0, int32_t tx1, int32_t c0, int32_t c1,
                            size_t channels, size_t lanes) {
  GatherTable g;
  for (int32_t t = tx0; t < tx1; ++t)
    g.taps = std::max<size_t>(g.taps, static_cast<size_t>(wx.count(t)));
  const size_t used = static_cast<size_t>(tx1 - tx0) * channels;
  g.n = (used + lanes - 1) / lanes * lanes;
  g.index.assign(g.n, 0);
  g.weights.assign(g.taps * g.n, 0);
  for (int32_t t = tx0; t < tx1; ++t) {
    // Shift a short window left where it would run past the last column.
    const int32_t start = std::min(wx.first_of(t), c1 - static_cast<int32_t>(g.taps));
    const int32_t skip = wx.first_of(t) - start;
    for (size_t c = 0; c < channels; ++c) {
      const size_t o = static_cast<size_t>(t - tx0) * channels + c;
      g.index[o] = static_cast<int32_t>(static_cast<size_t>(start - c0) * channels + c);
      for (int32_t k = 0; k < wx.count(t); ++k)
        g.weights[static_cast<size_t>(skip + k) * g.n + o] = wx.weights_of(t)[k];
    }
  }
  return g;
}

}  // namespace

StretchKernels ScalarStretchKernels() {
  return {AccumulateRowsScalar, GatherRowScalar, HalveRowScalar};
}
StretchKernels VectorStretchKernels() {
  return {AccumulateRowsVector, GatherRowVector, HalveRowVector};
}
const StretchKernels& SelectedStretchKernels() {
  return SelectKernels(ScalarStretchKernels, VectorStretchKernels);
}

void ResampleHalving(const ConstPixelView& src, int32_t sx, int32_t sy, int32_t tx0, int32_t tx1,
                     int32_t ty0, int32_t ty1, const PixelView& dst, int32_t dx, int32_t dy,
                     const StretchKernels& kernels) {
  if (tx0 >= tx1 || ty0 >= ty1) return;
  const size_t channels = src.format == PixelFormat::kBgr24 ? 3 : 4;
  const auto halve = kernels.halve_row;
  const size_t column = static_cast<size_t>(sx + 2 * tx0) * channels;
  for (int32_t ty = ty0; ty < ty1; ++ty) {
    const int32_t row = sy + 2 * ty;
    halve(src.Row(row) + column, src.Row(row + 1) + column, static_cast<size_t>(tx1 - tx0),
          channels, dst.Row(dy + ty) + static_cast<size_t>(dx + tx0) * channels);
  }
}

void Resample(const ConstPixelView& src, int32_t sx, int32_t sy, const AxisWeights& wx,
              const AxisWeights& wy, int32_t tx0, int32_t tx1, int32_t ty0, int32_t ty1,
              const PixelView& dst, int32_t dx, int32_t dy, const StretchKernels& kernels) {
  if (tx0 >= tx1 || ty0 >= ty1) return;
  const size_t channels = src.format == PixelFormat::kBgr24 ? 3 : 4;
  if (IsHalving(wx, tx0, tx1) && IsHalving(wy, ty0, ty1)) {
    ResampleHalving(src, sx + wx.first_of(tx0) - 2 * tx0, sy + wy.first_of(ty0) - 2 * ty0, tx0, tx1,
                    ty0, ty1, dst, dx, dy, kernels);
    return;
  }
  // The source columns the targets need; windows move monotonically in one direction.
  int32_t c0 = INT32_MAX, c1 = INT32_MIN;
  for (int32_t t : {tx0, tx1 - 1}) {
    c0 = std::min(c0, wx.first_of(t));
    c1 = std::max(c1, wx.first_of(t) + wx.count(t));
  }
  const size_t span = static_cast<size_t>(c1 - c0) * channels;
  std::vector<uint32_t> column_sums(span);  // at most 255 * Wy <= 255 * 131070: fits 32 bits
  const uint64_t total = uint64_t{wx.total} * wy.total;
  const Divider divide(total);
  const bool narrow = 256 * total < (uint64_t{1} << 32);  // every sum and its rounding fit 32 bits
  const auto accumulate = kernels.accumulate_rows;
  std::vector<const uint8_t*> rows;
  // Sums that fit 32 bits take the gathering pass, vectorised or not.
  std::optional<GatherTable> gather;
  std::vector<uint32_t> gathered;
  if (narrow) {
    gather = MakeGatherTable(wx, tx0, tx1, c0, c1, channels, VectorLanes());
    if (static_cast<size_t>(c1 - c0) < gather->taps)
      gather.reset();
    else
      gathered.resize(gather->n);
  }
  const auto gather_row = kernels.gather_row;
  for (int32_t ty = ty0; ty < ty1; ++ty) {
    std::fill(column_sums.begin(), column_sums.end(), 0u);
    rows.clear();
    for (int32_t k = 0; k < wy.count(ty); ++k) {
      rows.push_back(src.Row(sy + wy.first_of(ty) + k) + static_cast<size_t>(sx + c0) * channels);
    }
    accumulate(rows.data(), wy.weights_of(ty), rows.size(), column_sums.data(), span);
    uint8_t* out = dst.Row(dy + ty) + static_cast<size_t>(dx) * channels;
    if (gather) {
      gather_row(column_sums.data(), gather->index.data(), gather->weights.data(), gather->taps,
                 channels, gather->n, gathered.data());
      uint8_t* row_out = out + static_cast<size_t>(tx0) * channels;
      const size_t used = static_cast<size_t>(tx1 - tx0) * channels;
      for (size_t o = 0; o < used; ++o) row_out[o] = divide(gathered[o]);
      continue;
    }
    if (channels == 3) {
      narrow ? ResampleRow<3, uint32_t>(column_sums.data(), c0, wx, tx0, tx1, out, divide)
             : ResampleRow<3, uint64_t>(column_sums.data(), c0, wx, tx0, tx1, out, divide);
    } else {
      narrow ? ResampleRow<4, uint32_t>(column_sums.data(), c0, wx, tx0, tx1, out, divide)
             : ResampleRow<4, uint64_t>(column_sums.data(), c0, wx, tx0, tx1, out, divide);
    }
  }
}

}  // namespace pictora::gdi::draw
