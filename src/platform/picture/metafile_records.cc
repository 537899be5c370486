/*
 * Splits a metafile into records and turns the bitmaps and strings inside them into images and
 * UTF-8. FrameAt is the first step: the size it accepts is what a walker adds to reach the next
 * record. DibFromParts and PackedDib differ in where a record keeps its pixels, and both end in
 * Decode, which charges the canvas before decoding. A bad bitmap gives nullopt, while text simply
 * stops where its bytes do.
 */
#include "platform/picture/metafile_records.h"

#include <uemf.h>

#include <cstdlib>
#include <vector>

#include "base/text.h"
#include "platform/picture/dib_reader.h"

namespace pictora::picture::metafile {

bool FrameAt(const ByteView& b, size_t at, size_t end, bool enhanced, RecordFrame* out) {
  // Testing at against end first keeps end - at, below, from wrapping round.
  if (at > end || !b.Has(at, enhanced ? 8 : 6)) return false;
  if (enhanced) {
    out->type = b.U32LE(at);
    out->size = b.U32LE(at + 4);
    // The size includes the 8 bytes of type and size, so a smaller one is false; a size of 0 would
    // leave a walker on the same record.
    if (out->size < 8 || out->size % 4 != 0) return false;
    out->end_of_file = out->type == U_EMR_EOF;
  } else {
    // A WMF size counts 16-bit words: 5 words are 10 bytes, 6 of them size and function. It is
    // widened before doubling.
    out->size = size_t{b.U32LE(at)} * 2;
    out->type = b.U16LE(at + 4);
    if (out->size < 6) return false;
    out->end_of_file = out->type == 0;
  }
  // The end record must fit as well.
  return out->size <= end - at && b.Has(at, out->size);
}

namespace {

// The DIB's pixels count against the playback's budget before they are decoded: a few
// bytes of run-length codes can describe a large bitmap.
std::optional<Dib> Decode(std::span<const uint8_t> dib, std::optional<size_t> pixel_offset,
                          Canvas& canvas) {
  const ByteView view(dib);
  if (!view.Has(0, 4)) return std::nullopt;
  Dib out;
  const uint32_t header = view.U32LE(0);
  uint64_t pixels = 0;
  // The 12-byte header has unsigned 16-bit sides and no sign to mark top-down rows, so it is
  // bottom-up.
  if (header == 12 && view.Has(4, 4)) {
    out.bottom_up = true;
    pixels = uint64_t{view.U16LE(4)} * view.U16LE(6);
  } else if (view.Has(4, 8)) {
    const int32_t height = static_cast<int32_t>(view.U32LE(8));
    out.bottom_up = height > 0;
    // Widened before abs because -2^31 has no positive 32-bit counterpart.
    pixels = static_cast<uint64_t>(std::abs(int64_t{static_cast<int32_t>(view.U32LE(4))})) *
             static_cast<uint64_t>(std::abs(int64_t{height}));
  } else {
    return std::nullopt;
  }
  if (!canvas.SpendPixels(pixels)) return std::nullopt;
  std::optional<Image> image = DecodeDib(view, pixel_offset, false, DecodeLimits());
  if (!image) return std::nullopt;
  out.image = std::move(*image);
  return out;
}

}  // namespace

std::optional<Dib> DibFromParts(const ByteView& record, uint64_t off_bmi, uint64_t cb_bmi,
                                uint64_t off_bits, uint64_t cb_bits, Canvas& canvas) {
  if (cb_bmi == 0 || !record.Has(off_bmi, cb_bmi) || !record.Has(off_bits, cb_bits))
    return std::nullopt;
  // Header and bits may lie apart in the record, so they are joined: with a cb_bmi of 48 the
  // pixels start at byte 48.
  std::vector<uint8_t> joined(record.data() + off_bmi, record.data() + off_bmi + cb_bmi);
  joined.insert(joined.end(), record.data() + off_bits, record.data() + off_bits + cb_bits);
  return Decode(joined, static_cast<size_t>(cb_bmi), canvas);
}

std::optional<Dib> PackedDib(const ByteView& record, size_t at, Canvas& canvas) {
  // Proves at is within the record, so the subtraction cannot wrap.
  if (!record.Has(at, 0)) return std::nullopt;
  return Decode(record.Sub(at, record.size() - at), std::nullopt, canvas);
}

// Ends at count, a zero byte or the end of the record, whichever comes first. Byte 0xE9 stays
// U+00E9, while 0x80 becomes kHigh[0], U+20AC.
std::string NarrowText(const ByteView& b, size_t at, size_t count) {
  // Windows-1252's characters 0x80 to 0x9F; the rest of the bytes are Latin-1.
  static const char16_t kHigh[32] = {
      0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  std::u32string text;
  for (size_t i = 0; i < count && b.Has(at + i, 1); ++i) {
    const uint8_t c = b.U8(at + i);
    if (c == 0) break;
    text.push_back(c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : c);
  }
  return EncodeUtf8(text);
}

// Here count is in 16-bit units, not bytes; surrogate halves are kept as separate units for
// FromUtf16.
std::string WideText(const ByteView& b, size_t at, size_t count) {
  std::u16string text;
  for (size_t i = 0; i < count && b.Has(at + 2 * i, 2); ++i) {
    const char16_t c = b.U16LE(at + 2 * i);
    if (c == 0) break;
    text.push_back(c);
  }
  return FromUtf16(text);
}

}  // namespace pictora::picture::metafile
