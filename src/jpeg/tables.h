// Quantisation tables: the zig-zag order, the base tables of the JPEG standard (Annex K),
// the transform's output scale factors, and the quality scaling that turns the base tables
// into the tables a picture is quantised with and the divisors its quantiser multiplies by.
#pragma once

#include <array>
#include <cstdint>

namespace pictora::jpeg {

// For the natural index n = 8 * row + column of a block, its position 0-63 in zig-zag order.
extern const std::array<int32_t, 64> kZigZagPosition;
// For a zig-zag position, the natural index it stands for (the inverse of kZigZagPosition).
extern const std::array<int32_t, 64> kNaturalOrder;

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
