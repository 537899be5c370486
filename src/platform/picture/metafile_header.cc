// The headers of WMF and EMF files and the framing of their records.
#include <uemf.h>
#include <uwmf.h>

#include <cmath>

#include "base/numeric.h"
#include "platform/picture.h"
#include "platform/picture/metafile.h"
#include "platform/picture/metafile_records.h"

namespace pictora::picture {
namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr size_t kPlaceableBytes = 22;
constexpr size_t kWmfHeaderBytes = 18;
constexpr size_t kEmfHeaderBytes = 88;

// Pixels from a length in some unit at `per_inch` units an inch; 0 when none fit.
int32_t PixelsOf(double length, double per_inch) {
  const double pixels = std::round(std::fabs(length) * 96.0 / per_inch);
  return pixels >= 1 && pixels <= 1e9 ? static_cast<int32_t>(pixels) : 0;
}

bool IsDrawingEmf(uint32_t type) {
  switch (type) {
    case U_EMR_POLYBEZIER:
    case U_EMR_POLYGON:
    case U_EMR_POLYLINE:
    case U_EMR_POLYBEZIERTO:
    case U_EMR_POLYLINETO:
    case U_EMR_POLYPOLYLINE:
    case U_EMR_POLYPOLYGON:
    case U_EMR_SETPIXELV:
    case U_EMR_ANGLEARC:
    case U_EMR_ELLIPSE:
    case U_EMR_RECTANGLE:
    case U_EMR_ROUNDRECT:
    case U_EMR_ARC:
    case U_EMR_CHORD:
    case U_EMR_PIE:
    case U_EMR_LINETO:
    case U_EMR_ARCTO:
    case U_EMR_POLYDRAW:
    case U_EMR_FILLPATH:
    case U_EMR_STROKEANDFILLPATH:
    case U_EMR_STROKEPATH:
    case U_EMR_FILLRGN:
    case U_EMR_PAINTRGN:
    case U_EMR_BITBLT:
    case U_EMR_STRETCHBLT:
    case U_EMR_SETDIBITSTODEVICE:
    case U_EMR_STRETCHDIBITS:
    case U_EMR_EXTTEXTOUTA:
    case U_EMR_EXTTEXTOUTW:
    case U_EMR_POLYBEZIER16:
    case U_EMR_POLYGON16:
    case U_EMR_POLYLINE16:
    case U_EMR_POLYBEZIERTO16:
    case U_EMR_POLYLINETO16:
    case U_EMR_POLYPOLYLINE16:
    case U_EMR_POLYPOLYGON16:
    case U_EMR_POLYDRAW16:
    case U_EMR_GRADIENTFILL:
    case U_EMR_ALPHABLEND:
      return true;
    default:
      return false;
  }
}

bool IsDrawingWmf(uint16_t function) {
  switch (function & 0xFF) {
    case U_WMR_LINETO:
    case U_WMR_ARC:
    case U_WMR_ELLIPSE:
    case U_WMR_PIE:
    case U_WMR_RECTANGLE:
    case U_WMR_ROUNDRECT:
    case U_WMR_PATBLT:
    case U_WMR_SETPIXEL:
    case U_WMR_TEXTOUT:
    case U_WMR_BITBLT:
    case U_WMR_STRETCHBLT:
    case U_WMR_POLYGON:
    case U_WMR_POLYLINE:
    case U_WMR_FILLREGION:
    case U_WMR_PAINTREGION:
    case U_WMR_CHORD:
    case U_WMR_EXTTEXTOUT:
    case U_WMR_SETDIBTODEV:
    case U_WMR_POLYPOLYGON:
    case U_WMR_DIBBITBLT:
    case U_WMR_DIBSTRETCHBLT:
    case U_WMR_STRETCHDIB:
      return true;
    default:
      return false;
  }
}

// An EMF: its frame (0.01 mm) is the picture; the description string is never read, so a
// bad offset or count in it does not matter.
std::optional<MetafileInfo> ReadEmf(const ByteView& b) {
  if (!b.Has(0, kEmfHeaderBytes)) return std::nullopt;
  const uint32_t header_size = b.U32LE(4);
  if (header_size < kEmfHeaderBytes || header_size % 4 != 0 || !b.Has(0, header_size))
    return std::nullopt;
  auto s32 = [&](size_t at) { return static_cast<int32_t>(b.U32LE(at)); };
  const double left = s32(24), top = s32(28), right = s32(32), bottom = s32(36);
  MetafileInfo info;
  info.enhanced = true;
  info.width = PixelsOf(right - left, 2540);
  info.height = PixelsOf(bottom - top, 2540);
  if (right <= left || bottom <= top || info.width == 0 || info.height == 0) return std::nullopt;
  if (right - left > INT32_MAX || bottom - top > INT32_MAX) return std::nullopt;
  info.himetric_width = static_cast<int32_t>(right - left);
  info.himetric_height = static_cast<int32_t>(bottom - top);
  const double device_x = s32(72), device_y = s32(76), mm_x = s32(80), mm_y = s32(84);
  auto per_mm = [](double device, double mm) {
    const double r = device > 0 && mm > 0 ? device / mm : 0;
    return r >= 0.01 && r <= 10000 ? r : 96 / 25.4;
  };
  info.device_per_mm_x = per_mm(device_x, mm_x);
  info.device_per_mm_y = per_mm(device_y, mm_y);
  info.left = left / 100 * info.device_per_mm_x, info.right = right / 100 * info.device_per_mm_x;
  info.top = top / 100 * info.device_per_mm_y, info.bottom = bottom / 100 * info.device_per_mm_y;
  info.first_record = 0;  // the header is the first record
  // The header's own byte count is not relied on: the records end at their end record.
  info.end = b.size();
  return info;
}

// A WMF: the placeable header's box at its units per inch, or else the window that the
// records set before they draw, taken as pixels.
std::optional<MetafileInfo> ReadWmf(const ByteView& b) {
  MetafileInfo info;
  size_t at = 0;
  const bool placeable = b.Has(0, 4) && b.U32LE(0) == kPlaceableKey;
  if (placeable) {
    if (!b.Has(0, kPlaceableBytes)) return std::nullopt;
    auto s16 = [&](size_t o) { return static_cast<int16_t>(b.U16LE(o)); };
    info.left = s16(6), info.top = s16(8), info.right = s16(10), info.bottom = s16(12);
    const uint16_t per_inch = b.U16LE(14);
    if (per_inch == 0 || info.right == info.left || info.bottom == info.top) return std::nullopt;
    info.width = PixelsOf(info.right - info.left, per_inch);
    info.height = PixelsOf(info.bottom - info.top, per_inch);
    if (info.width == 0 || info.height == 0) return std::nullopt;
    at = kPlaceableBytes;
  }
  if (!b.Has(at, kWmfHeaderBytes)) return std::nullopt;
  const uint16_t type = b.U16LE(at), header_words = b.U16LE(at + 2), version = b.U16LE(at + 4);
  if ((type != 1 && type != 2) || header_words != 9 || (version != 0x100 && version != 0x300))
    return std::nullopt;
  info.objects = b.U16LE(at + 10);
  info.first_record = at + kWmfHeaderBytes;
  info.end = b.size();
  return info;
}

// Walks the records: each inside the file, an end record, no more than the record cap, one
// that draws. A WMF without the placeable header takes its size from its window here.
bool CheckFraming(const ByteView& b, MetafileInfo* info) {
  bool draws = false, sized = info->width > 0;
  metafile::Point origin;
  uint32_t count = 0;
  for (size_t at = info->first_record;;) {
    if (++count > metafile::kMaxRecords) return false;
    metafile::RecordFrame frame;
    if (!metafile::FrameAt(b, at, info->end, info->enhanced, &frame)) return false;
    if (frame.end_of_file) break;
    if (info->enhanced) {
      draws = draws || IsDrawingEmf(frame.type);
    } else {
      draws = draws || IsDrawingWmf(static_cast<uint16_t>(frame.type));
      const uint16_t low = frame.type & 0xFF;
      if (!sized && (low == U_WMR_SETWINDOWORG || low == U_WMR_SETWINDOWEXT) && frame.size >= 10) {
        const double y = static_cast<int16_t>(b.U16LE(at + 6));
        const double x = static_cast<int16_t>(b.U16LE(at + 8));
        if (low == U_WMR_SETWINDOWORG) {
          origin = {x, y};
        } else if (x != 0 && y != 0) {
          info->left = origin.x, info->top = origin.y;
          info->right = origin.x + x, info->bottom = origin.y + y;
          info->width = PixelsOf(x, 96), info->height = PixelsOf(y, 96);
          sized = info->width > 0 && info->height > 0;
        }
      }
    }
    at += frame.size;
  }
  if (!info->enhanced && sized) {
    info->himetric_width = PixelsToHiMetric(info->width);
    info->himetric_height = PixelsToHiMetric(info->height);
  }
  return draws && sized;
}

}  // namespace

std::optional<MetafileInfo> ReadMetafileInfo(std::span<const uint8_t> bytes) {
  const ByteView b(bytes);
  std::optional<MetafileInfo> info;
  if (b.Has(0, 44) && b.U32LE(0) == U_EMR_HEADER && b.U32LE(40) == kEmfSignature) {
    info = ReadEmf(b);
  } else {
    info = ReadWmf(b);
  }
  if (!info || !CheckFraming(b, &*info)) return std::nullopt;
  return info;
}

}  // namespace pictora::picture
