/*
 * Writes the marker segments around the coded scans as plain bytes, with lengths worked out from
 * the content. Each length counts its own two bytes but not the marker. The functions keep no
 * state beyond the output buffer, so the caller sets the order of the segments. Limits that are
 * checked here are checked before the segment's marker goes out, so such a failure leaves no
 * partial segment.
 */
#include "jpeg/segments.h"

#include "base/failure.h"
#include "base/text.h"
#include "jpeg/symbol_counts.h"

namespace pictora::jpeg {
namespace {

[[noreturn]] void Overflow() { throw Failure(FailureCode::kOverflow); }

}  // namespace

void WriteMarker(OutputBuffer& out, uint8_t marker) {
  out.PutByte(0xFF);
  out.PutByte(marker);
}

void WriteJfifSegment(OutputBuffer& out) {
  // Bytes three and four are the length, 16: the 18 bytes less the marker.
  static constexpr uint8_t kApp0[18] = {0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',  0x00,
                                        0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
  for (uint8_t b : kApp0) out.PutByte(b);
}

void WriteCommentSegment(OutputBuffer& out, std::string_view utf8) {
  const size_t n = CharacterCount(utf8);
  if (n == 0) return;
  // The length counts itself: n + 2 must fit two bytes.
  if (n + 2 > 0xFFFF) Overflow();
  // Converted before the marker is written, because a character outside Latin-1 fails here. One
  // byte per character makes the result match the length n.
  const std::vector<uint8_t> bytes = ToLatin1(utf8);
  WriteMarker(out, 0xFE);
  out.PutWord(static_cast<uint32_t>(n + 2));
  for (uint8_t b : bytes) out.PutByte(b);
}

void WriteQuantTable(OutputBuffer& out, const QuantTable& table, int32_t t) {
  for (int16_t entry : table.entries) {
    if (entry > 255) throw Failure(1, "Illegal precission in Quantization Table");
  }
  WriteMarker(out, 0xDB);
  // 67 is 2 for the length, 1 for the table byte and 64 entries.
  out.PutWord(67);
  // The high four bits stay 0, which declares 8-bit entries.
  out.PutByte(static_cast<uint8_t>(t));
  for (int16_t entry : table.entries) out.PutByte(static_cast<uint8_t>(entry));
}

void WriteFrameHeader(OutputBuffer& out, uint8_t marker, int32_t precision, int32_t width,
                      int32_t height, const std::vector<Component>& components) {
  if (width < 0 || width > 0xFFFF || height < 0 || height > 0xFFFF) Overflow();
  const auto count = static_cast<uint32_t>(components.size());
  WriteMarker(out, marker);
  // 8 covers the length, precision, height, width and component count. Three components give 17.
  out.PutWord(8 + 3 * count);
  out.PutByte(static_cast<uint8_t>(precision));
  out.PutWord(static_cast<uint32_t>(height));
  out.PutWord(static_cast<uint32_t>(width));
  out.PutByte(static_cast<uint8_t>(count));
  for (const Component& c : components) {
    out.PutByte(static_cast<uint8_t>(c.id));
    // Horizontal factor in the high four bits, vertical in the low: 2 by 1 is 0x21.
    out.PutByte(static_cast<uint8_t>(16 * c.h + c.v));
    out.PutByte(static_cast<uint8_t>(c.tq));
  }
}

void WriteHuffmanTable(OutputBuffer& out, const HuffmanTable& table, int32_t t, bool is_ac) {
  const int32_t m = table.value_count();
  WriteMarker(out, 0xC4);
  // 19 is 2 for the length, 1 for the class and table byte and 16 code-length counts. With 12
  // values the length is 31.
  out.PutWord(static_cast<uint32_t>(19 + m));
  out.PutByte(static_cast<uint8_t>(is_ac ? 16 + t : t));
  for (uint8_t b : table.bits) out.PutByte(b);
  for (int32_t k = 0; k < m; ++k) out.PutByte(table.values[k]);
}

void WriteScanHeader(OutputBuffer& out, const std::vector<Component>& components, int32_t first,
                     int32_t last) {
  // Both ends are included, so first equal to last is a scan of one component.
  const auto count = static_cast<uint32_t>(last - first + 1);
  WriteMarker(out, 0xDA);
  out.PutWord(6 + 2 * count);
  out.PutByte(static_cast<uint8_t>(count));
  for (int32_t j = first; j <= last; ++j) {
    out.PutByte(static_cast<uint8_t>(components[j].id));
    // The same TableOf picks the table when the blocks are coded, so the two must stay in step.
    // Table 1 gives 0x11.
    out.PutByte(static_cast<uint8_t>(16 * TableOf(j) + TableOf(j)));
  }
  // Coefficients 0 to 63 at full precision: the scan carries whole blocks, not a progressive part.
  out.PutByte(0x00);
  out.PutByte(0x3F);
  out.PutByte(0x00);
}

}  // namespace pictora::jpeg
