#include "platform/draw/stretch.h"

#include <algorithm>
#include <bit>
#include <numeric>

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
      r, 1,
      [&](int64_t t, int64_t* s0, int64_t* s1) { *s0 = *s1 = (2 * t + 1) * n / (2 * m); },
      [](int64_t, int64_t, int64_t, std::vector<uint32_t>* out) { out->push_back(1); });
}

void AccumulateRowScalar(const uint8_t* src, uint32_t weight, uint32_t* acc, size_t n) {
  for (size_t i = 0; i < n; ++i) acc[i] += weight * src[i];
}

void Resample(const PixelView& src, int32_t sx, int32_t sy, const AxisWeights& wx,
              const AxisWeights& wy, int32_t tx0, int32_t tx1, int32_t ty0, int32_t ty1,
              const PixelView& dst, int32_t dx, int32_t dy, bool vectorised) {
  if (tx0 >= tx1 || ty0 >= ty1) return;
  const size_t channels = src.format == PixelFormat::kBgr24 ? 3 : 4;
  // The source columns the targets need; windows move monotonically in one direction.
  int32_t c0 = INT32_MAX, c1 = INT32_MIN;
  for (int32_t t : {tx0, tx1 - 1}) {
    c0 = std::min(c0, wx.first_of(t));
    c1 = std::max(c1, wx.first_of(t) + wx.count(t));
  }
  const size_t span = static_cast<size_t>(c1 - c0) * channels;
  std::vector<uint32_t> column_sums(span);  // at most 255 * Wy <= 255 * 131070: fits 32 bits
  const Divider divide(uint64_t{wx.total} * wy.total);
  auto accumulate = vectorised ? AccumulateRowVector : AccumulateRowScalar;
  for (int32_t ty = ty0; ty < ty1; ++ty) {
    std::fill(column_sums.begin(), column_sums.end(), 0u);
    const uint32_t* w = wy.weights_of(ty);
    for (int32_t k = 0; k < wy.count(ty); ++k) {
      const uint8_t* row = src.Row(sy + wy.first_of(ty) + k) + static_cast<size_t>(sx + c0) * channels;
      accumulate(row, w[k], column_sums.data(), span);
    }
    uint8_t* out = dst.Row(dy + ty) + static_cast<size_t>(dx) * channels;
    for (int32_t tx = tx0; tx < tx1; ++tx) {
      const uint32_t* v = column_sums.data() + static_cast<size_t>(wx.first_of(tx) - c0) * channels;
      const uint32_t* wxs = wx.weights_of(tx);
      const int32_t count = wx.count(tx);
      for (size_t c = 0; c < channels; ++c) {
        uint64_t sum = 0;
        for (int32_t k = 0; k < count; ++k) sum += uint64_t{wxs[k]} * v[k * channels + c];
        out[static_cast<size_t>(tx) * channels + c] = divide(sum);
      }
    }
  }
}

}  // namespace pictora::gdi::draw
