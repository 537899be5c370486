#include "base/limits.h"

#include <gtest/gtest.h>

namespace pictora {
namespace {

// Limits may be lowered and set back up to the defaults, never past them or to nothing; a
// refused setting changes nothing at all.
TEST(ResourceLimits, LoweredNeverRaisedPastTheDefaults) {
  const ResourceLimits d = kDefaultLimits;
  EXPECT_EQ(d.max_pixels, 256'000'000u);
  EXPECT_EQ(d.max_bitmap_bytes, uint64_t{1} << 30);
  EXPECT_EQ(d.max_scans, 100u);
  const ResourceLimits lowered{1000, 4096, 3};
  const struct {
    ResourceLimits limits;
    bool accepted;
  } cases[] = {
      {lowered, true},
      {d, true},
      {{1, 1, 1}, true},
      {{d.max_pixels + 1, 4096, 3}, false},
      {{1000, d.max_bitmap_bytes + 1, 3}, false},
      {{1000, 4096, 101}, false},
      {{0, 4096, 3}, false},
      {{1000, 0, 3}, false},
      {{1000, 4096, 0}, false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(SetLimits(lowered));
    EXPECT_EQ(SetLimits(c.limits), c.accepted);
    const ResourceLimits now = CurrentLimits();
    const ResourceLimits& expected = c.accepted ? c.limits : lowered;
    EXPECT_EQ(now.max_pixels, expected.max_pixels);
    EXPECT_EQ(now.max_bitmap_bytes, expected.max_bitmap_bytes);
    EXPECT_EQ(now.max_scans, expected.max_scans);
  }
  // Hosts hand over 64-bit numbers: a scan count that narrowing would turn into 3 is refused.
  ASSERT_TRUE(SetLimits(lowered));
  EXPECT_FALSE(SetLimits(uint64_t{1000}, uint64_t{4096}, (uint64_t{1} << 32) + 3));
  EXPECT_EQ(CurrentLimits().max_scans, 3u);
  EXPECT_TRUE(SetLimits(uint64_t{1000}, uint64_t{4096}, uint64_t{100}));
  EXPECT_EQ(CurrentLimits().max_scans, 100u);
  SetLimits(d);
}

}  // namespace
}  // namespace pictora
