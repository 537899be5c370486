// Quantisation tables: the zig-zag order, the base tables of the JPEG standard (Annex K),
// the transform's output scale factors, and the quality scaling that turns the base tables
// into the tables a picture is quantised with and the divisors its quantiser multiplies by.
#pragma once

#include <array>
#include <cstdint>

namespace pictora::jpeg {

// For a zig-zag position, the natural index n = 8 * row + column it stands for.
inline constexpr std::array<int32_t, 64> kNaturalOrder = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// For the natural index n of a block, its position 0-63 in zig-zag order.
inline constexpr std::array<int32_t, 64> kZigZagPosition = [] {
  std::array<int32_t, 64> inverse{};
  for (int32_t z = 0; z < 64; ++z) inverse[kNaturalOrder[z]] = z;
  return inverse;
}();

// The standard's luminance and chrominance tables (K.1, K.2), in zig-zag order.
extern const std::array<int16_t, 64> kBaseLuminanceQuant;
extern const std::array<int16_t, 64> kBaseChrominanceQuant;

// The transform's output scale factors: 1/sqrt(8) for k = 0 and 4, 1/(4 cos(k pi/16))
// otherwise, as 15-digit decimals (the decimals, not the exact values, fix the divisors).
extern const std::array<double, 8> kDctScale;

struct QuantTable {
  std::array<int16_t, 64> entries{};  // zig-zag order, as the DQT segment writes them
  std::array<float, 64> divisors{};   // zig-zag order: factor applied before rounding
};

// The entries of a base table scaled for quality 1-100 (the caller checks the range).
std::array<int16_t, 64> ScaledQuantEntries(const std::array<int16_t, 64>& base, int32_t quality);

// Fills table.divisors from table.entries; an entry outside 1-255 fails with
// "Bad Quantization Table".
void PrepareDivisors(QuantTable& table);

}  // namespace pictora::jpeg
