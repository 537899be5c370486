// Windows Metafiles (with or without the placeable header) and Enhanced Metafiles: their
// size from the header, and their records played back onto a 32-bit surface with cairo.
//
// Reading the header walks the record framing too (each record inside the file, at most
// a million records, an end record, at least one record that draws), so that a cut-short or
// inflated file is no picture before anything is drawn. Playing checks every record's
// counts and sizes against the record and ends as failed ("not a picture") on a record
// that does not hold what it claims, a DIB the DIB reader refuses, saved states nested too
// deep, or pixels filled past the budget: 16 times the surface's pixels plus 64 per byte of
// input, counted by each drawing's bounding box inside the clip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/gdi.h"
#include "platform/picture.h"
#include "platform/picture/image.h"
#include "platform/pixels.h"

namespace pictora::picture {

struct MetafileInfo {
  bool enhanced = false;
  // The picture's size in pixels at 96 dots per inch, and in HIMETRIC.
  int32_t width = 0, height = 0;
  int32_t himetric_width = 0, himetric_height = 0;
  // The picture's rectangle in its device space: reference-device pixels of an EMF's
  // frame; for a WMF, the box in logical units that the picture shows.
  double left = 0, top = 0, right = 0, bottom = 0;
  // Device pixels per millimetre (an EMF's reference device; 96 dots per inch for a WMF).
  double device_per_mm_x = 96 / 25.4, device_per_mm_y = 96 / 25.4;
  size_t first_record = 0;  // offset of the first record after the header
  size_t end = 0;           // bytes the records may occupy
  uint32_t objects = 0;     // a WMF's object table
};

// The header of a WMF or EMF, or nothing for bytes that are neither, declare no usable
// size, or whose records are not framed soundly.
std::optional<MetafileInfo> ReadMetafileInfo(std::span<const uint8_t> bytes);

struct PlaybackResult {
  bool ok = false;       // played whole, and something was drawn
  uint32_t records = 0;  // records read
  uint32_t skipped = 0;  // records of kinds the player does not draw
};

// Plays the metafile over what `surface` holds (32-bit, rows top-down, the memory of the
// bitmap selected into `hdc`), the picture's rectangle (0, 0) - (width, height) in
// full-size pixels placed by x' = scale_x * x + offset_x, y' = scale_y * y + offset_y.
struct Placement {
  double scale_x = 1, scale_y = 1, offset_x = 0, offset_y = 0;
};
PlaybackResult PlayMetafile(std::span<const uint8_t> bytes, const MetafileInfo& info, gdi::HDC hdc,
                            const pixels::PixelView& surface, const Placement& placement);

// The whole picture played at out.width x out.height onto white, into a 24-bit view.
// False (whatever was written) when the playback fails or memory for it runs out.
bool PlayMetafileInto(std::span<const uint8_t> bytes, const MetafileInfo& info,
                      const pixels::PixelView& out);

// The picture object of a metafile: its bitmap plays the records the first time its
// pixels are used (or plays them straight at a thumbnail's size), its Render plays them at
// the size drawn. Nothing for bytes ReadMetafileInfo refuses.
PicturePtr LoadMetafilePicture(SharedBytes bytes);

// DecodeAny's entry: the picture at its own size (or only its size, with size_only).
std::optional<Image> DecodeMetafile(std::span<const uint8_t> bytes, const DecodeLimits& limits);

}  // namespace pictora::picture
