// The state of one cJpeg object, for the encoder's own files and its tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "jpeg/bit_writer.h"
#include "jpeg/cjpeg.h"
#include "jpeg/components.h"
#include "jpeg/symbol_counts.h"
#include "jpeg/tables.h"

namespace pictora::jpeg {

struct EncoderState {
  ComponentSet set;
  std::array<QuantTable, 4> quant{};  // 0 luminance, 1 chrominance; 2 and 3 stay zero
  HuffmanTables huffman{};
  int32_t sample_precision = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t quality = 75;
  std::string comment;
  OutputBuffer output;
};

struct cJpegInternals {
  static EncoderState& Of(cJpeg& encoder) { return *encoder.state_; }
};

}  // namespace pictora::jpeg
