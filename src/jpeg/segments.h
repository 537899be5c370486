// The marker segments of a JFIF stream, each written at the buffer's position.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "jpeg/bit_writer.h"
#include "jpeg/components.h"
#include "jpeg/huffman_table.h"
#include "jpeg/tables.h"

namespace pictora::jpeg {

constexpr uint8_t kSOI = 0xD8;
constexpr uint8_t kEOI = 0xD9;
constexpr uint8_t kSOF0 = 0xC0;

void WriteMarker(OutputBuffer& out, uint8_t marker);
// APP0: JFIF 1.01, aspect ratio 1:1, no thumbnail.
void WriteJfifSegment(OutputBuffer& out);
// COM with one byte per character; nothing for an empty text. A text of 65,534 or more
// characters, or a character above U+00FF, is the overflow failure 6.
void WriteCommentSegment(OutputBuffer& out, std::string_view utf8);
// DQT for table t (8-bit entries); an entry above 255 fails with
// "Illegal precission in Quantization Table".
void WriteQuantTable(OutputBuffer& out, const QuantTable& table, int32_t t);
// SOF with the given marker; a dimension above 65,535 is the overflow failure 6.
void WriteFrameHeader(OutputBuffer& out, uint8_t marker, int32_t precision, int32_t width,
                      int32_t height, const std::vector<Component>& components);
// DHT for DC (class 0) or AC (class 1) table t.
void WriteHuffmanTable(OutputBuffer& out, const HuffmanTable& table, int32_t t, bool is_ac);
// SOS over components first..last, each with its own DC and AC table selectors.
void WriteScanHeader(OutputBuffer& out, const std::vector<Component>& components, int32_t first,
                     int32_t last);

}  // namespace pictora::jpeg
