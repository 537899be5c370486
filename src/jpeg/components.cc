/*
 * Turns sampling factors into components, plane sizes and scans. The largest factors gathered
 * while the set is built become the divisors for plane sizes, so a component with the largest
 * factor keeps the picture's full size and the others shrink in proportion. Scan grouping depends
 * on the factors alone.
 */
#include "jpeg/components.h"

#include <algorithm>
#include <cmath>

#include "base/failure.h"
#include "base/numeric.h"

namespace pictora::jpeg {
namespace {

void CheckFactor(int32_t factor) {
  if (factor < 1 || factor > 4) throw Failure(1, "Invalid Sampling Value");
}

// ceil(factor * size / max_factor), with the quotient taken in double precision.
int32_t ScaledSize(int32_t factor, int32_t size, int32_t max_factor) {
  // Negating before and after the floor rounds up: factor 1 of 2 on 17 samples gives -8.5, floored
  // to -9, so 9.
  const double quotient = -static_cast<double>(int64_t{factor} * size) / max_factor;
  return -FloorToInt32(quotient);
}

// Multiples of 8 stay as they are: 9 becomes 16, and 16 stays 16.
int32_t RoundUpToBlock(int32_t size) { return CheckedAdd(size, 7) & ~7; }

}  // namespace

ComponentSet MakeComponents(int32_t h1, int32_t v1, int32_t h2, int32_t v2, int32_t h3,
                            int32_t v3) {
  CheckFactor(h1);
  CheckFactor(v1);
  ComponentSet set;
  // One non-zero factor is enough to require all four, so a partly zero set fails the checks
  // below.
  if ((h2 | v2 | h3 | v3) != 0) {
    CheckFactor(h2);
    CheckFactor(h3);
    CheckFactor(v2);
    CheckFactor(v3);
    set.components.resize(3);
    set.components[0].h = h1;
    set.components[0].v = v1;
    set.components[0].tq = 0;
    set.components[1].h = h2;
    set.components[1].v = v2;
    set.components[1].tq = 1;
    set.components[2].h = h3;
    set.components[2].v = v3;
    set.components[2].tq = 1;
  } else {
    // A grey picture: the first two factors were checked but do not apply.
    set.components.resize(1);
  }
  for (const Component& c : set.components) {
    set.max_h = std::max(set.max_h, c.h);
    set.max_v = std::max(set.max_v, c.v);
  }
  return set;
}

PlaneGeometry PlaneGeometryOf(const Component& c, int32_t max_h, int32_t max_v, int32_t width,
                              int32_t height) {
  PlaneGeometry g;
  g.width = ScaledSize(c.h, width, max_h);
  g.height = ScaledSize(c.v, height, max_v);
  g.padded_width = RoundUpToBlock(g.width);
  g.padded_height = RoundUpToBlock(g.height);
  return g;
}

std::vector<ScanGroup> GroupIntoScans(const std::vector<Component>& components) {
  std::vector<ScanGroup> groups;
  const int32_t count = static_cast<int32_t>(components.size());
  int32_t a = 0;
  while (a < count) {
    int32_t sum = 0;
    int32_t last = a;
    for (int32_t b = a; b < count; ++b) {
      sum += components[b].h * components[b].v;
      if (sum > 10) {
        // The component that overflows the sum starts the next scan, unless it is alone: 4x2, 1x1,
        // 2x2 sums to 8, 9, 13, giving scans 0..1 and 2..2.
        last = b == a ? a : b - 1;
        break;
      }
      last = b;
      if (b - a + 1 == 3) break;
    }
    groups.push_back({a, last});
    a = last + 1;
  }
  return groups;
}

}  // namespace pictora::jpeg
