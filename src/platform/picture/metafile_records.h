// What the WMF and EMF players share: the record framing, the record cap and the DIBs
// held inside records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/picture/image.h"
#include "platform/picture/metafile_canvas.h"

namespace pictora::picture::metafile {

// Records one metafile may hold; more is no picture.
constexpr uint32_t kMaxRecords = 1'000'000;

struct RecordFrame {
  uint32_t type = 0;  // an EMF's record type, a WMF's function number
  size_t size = 0;    // bytes, the type and size fields included
  bool end_of_file = false;
};
// The record at `at`, which must lie whole before `end` (and inside `b`). False otherwise.
bool FrameAt(const ByteView& b, size_t at, size_t end, bool enhanced, RecordFrame* out);

// A DIB inside a record, as the DIB reader reads it, with whether its rows are stored
// bottom-up (the source rectangles of the records count from its bottom row then).
struct Dib {
  Image image;
  bool bottom_up = true;
};
// EMF: the header and colour table at [off_bmi, off_bmi + cb_bmi) and the pixels at
// [off_bits, off_bits + cb_bits) of the record. Nothing when either part lies outside the
// record, the reader refuses the bitmap (over the pixel limit too), or its pixels would
// pass the playback's budget (they are counted as pixels filled).
std::optional<Dib> DibFromParts(const ByteView& record, uint64_t off_bmi, uint64_t cb_bmi,
                                uint64_t off_bits, uint64_t cb_bits, Canvas& canvas);
// WMF: a packed DIB (header, colour table, pixels) from `at` to the end of the record.
std::optional<Dib> PackedDib(const ByteView& record, size_t at, Canvas& canvas);

// Text of one byte a character (the metafile's narrow text, taken as Windows-1252) and of
// UTF-16 code units, as UTF-8.
std::string NarrowText(const ByteView& b, size_t at, size_t count);
std::string WideText(const ByteView& b, size_t at, size_t count);

}  // namespace pictora::picture::metafile
