#include "jpeg/tables.h"

#include <algorithm>

#include "base/failure.h"
#include "base/numeric.h"

namespace pictora::jpeg {
namespace {

// The base tables as the standard prints them, row by row.
constexpr std::array<int16_t, 64> kLuminanceRows = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<int16_t, 64> kChrominanceRows = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

constexpr std::array<int16_t, 64> InZigZag(const std::array<int16_t, 64>& rows) {
  std::array<int16_t, 64> out{};
  for (int32_t z = 0; z < 64; ++z) out[z] = rows[kNaturalOrder[z]];
  return out;
}

constexpr int32_t kLargestEntry = 255;  // 8-bit samples; 16-bit entries are never written

}  // namespace

const std::array<int16_t, 64> kBaseLuminanceQuant = InZigZag(kLuminanceRows);
const std::array<int16_t, 64> kBaseChrominanceQuant = InZigZag(kChrominanceRows);
const std::array<double, 8> kDctScale = {0.353553390593273, 0.25489778955208,  0.270598050073098,
                                         0.300672443467523, 0.353553390593273, 0.449988111568207,
                                         0.653281482438186, 1.28145772387074};

std::array<int16_t, 64> ScaledQuantEntries(const std::array<int16_t, 64>& base, int32_t quality) {
  // Below 50 the scale is 5000 / q rounded half to even (16 gives 312); from 50 on it is linear.
  const int32_t scale = quality < 50 ? RoundToInt32(5000.0 / quality) : 200 - 2 * quality;
  std::array<int16_t, 64> entries{};
  for (size_t i = 0; i < 64; ++i) {
    // The + 50 goes before a true division whose quotient is rounded half to even, so
    // quality 50 raises every odd base entry by one.
    const double quotient = (static_cast<double>(base[i]) * scale + 50.0) / 100.0;
    entries[i] = static_cast<int16_t>(std::clamp(RoundToInt32(quotient), 1, 255));
  }
  return entries;
}

void PrepareDivisors(QuantTable& table) {
  for (int32_t row = 0; row < 8; ++row) {
    for (int32_t column = 0; column < 8; ++column) {
      const int32_t z = kZigZagPosition[8 * row + column];
      const int32_t entry = table.entries[z];
      if (entry < 1 || entry > kLargestEntry) throw Failure(1, "Bad Quantization Table");
      table.divisors[z] = ToSingle(kDctScale[row] * kDctScale[column] / entry);
    }
  }
}

}  // namespace pictora::jpeg
