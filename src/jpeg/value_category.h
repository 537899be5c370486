// The category and extra bits of a value, as the symbol counting and the coding of
// blocks use them.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace pictora::jpeg {

// The number of significant bits of |v| (0 for 0), taken as the highest set bit of
// 2|v| + 1: that is never 0, so the count of leading zeros needs no branch for 0, a common
// and unpredictable DC difference.
constexpr int32_t Category(int32_t v) {
  const uint32_t magnitude = static_cast<uint32_t>(v < 0 ? -v : v);
  return 31 - std::countl_zero(2 * magnitude + 1);
}
// The bits sent after a symbol of category s: v itself when positive, v - 1 when negative
// (the caller keeps the low s bits).
constexpr uint32_t ExtraBits(int32_t v) { return static_cast<uint32_t>(v < 0 ? v - 1 : v); }

// For a value v of -255 to 255, its category in the low 4 bits and its extra bits in the
// high byte: the AC token of v after no zeros (adding 16 x run gives the token after run
// zeros), and what the DC coder needs of a difference.
inline constexpr int32_t kSmallValueLimit = 256;
inline constexpr auto kSmallValueTokens = [] {
  std::array<uint16_t, 2 * kSmallValueLimit - 1> tokens{};
  for (int32_t v = 1 - kSmallValueLimit; v < kSmallValueLimit; ++v) {
    const int32_t category = Category(v);
    const uint32_t extra = ExtraBits(v) & ((1u << category) - 1);
    tokens[static_cast<size_t>(v + kSmallValueLimit - 1)] =
        static_cast<uint16_t>(category | (extra << 8));
  }
  return tokens;
}();
// The entry of kSmallValueTokens for v, or null when v is not that small.
inline const uint16_t* SmallValueToken(int32_t v) {
  const auto index = static_cast<uint32_t>(v + kSmallValueLimit - 1);
  return index < kSmallValueTokens.size() ? &kSmallValueTokens[index] : nullptr;
}

}  // namespace pictora::jpeg
