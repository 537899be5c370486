// GetDIBits and SetDIBitsToDevice: rows of caller memory in a layout a BITMAPINFO gives,
// converted from or to the bitmap's own format.
//
// Scan lines are counted from the bottom row of a bottom-up picture and from the top row
// of a top-down one; a band of `lines` rows from scan `start` is transferred.
#include <algorithm>

#include "platform/draw/convert.h"
#include "platform/draw/surface.h"
#include "platform/gdi.h"

namespace pictora::gdi {
using namespace draw;

namespace {

uint32_t Compression(const Bitmap& bitmap) {
  bool standard = bitmap.format() == PixelFormat::kMasked16
                      ? bitmap.layout().masks == ChannelMasks::Default16()
                      : bitmap.format() != PixelFormat::kMasked32;
  return standard ? BI_RGB : BI_BITFIELDS;
}

// The header-only query: the bitmap's own format, or the image size of the asked one.
int32_t Describe(Bitmap& bitmap, BITMAPINFO* info) {
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biBitCount == 0) {
    h.biWidth = bitmap.width();
    h.biHeight = bitmap.layout().top_down ? -bitmap.height() : bitmap.height();
    h.biPlanes = 1;
    h.biBitCount = bitmap.bits_per_pixel();
    h.biCompression = Compression(bitmap);
    h.biSizeImage = static_cast<uint32_t>(bitmap.byte_size());
    h.biXPelsPerMeter = h.biYPelsPerMeter = 0;
    h.biClrUsed = h.biClrImportant = 0;
    return bitmap.height();
  }
  DibFormat format;
  if (!ParseDibFormat(info, &format)) return 0;
  h.biSizeImage = format.row_bytes * static_cast<uint32_t>(format.layout.height);
  return bitmap.height();
}

}  // namespace

// Paletted targets: a bitmap of the same bit count hands over its colour table (written
// into `info`) and its indices; any other maps each colour to the nearest entry of the
// table the caller put in `info`.
int32_t GetDIBits(HDC hdc, HBITMAP handle, uint32_t start, uint32_t lines, void* bits,
                  BITMAPINFO* info, uint32_t usage) {
  if (info == nullptr || usage != DIB_RGB_COLORS || !ReadContext(hdc)) return 0;
  auto bitmap = Find<Bitmap>(handle, Kind::kBitmap);
  if (bitmap == nullptr || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return 0;
  if (bits == nullptr) return Describe(*bitmap, info);

  DibFormat format;
  if (!ParseDibFormat(info, &format)) return 0;
  const int64_t height = bitmap->height();
  if (start >= height) return 0;
  const auto rows =
      static_cast<int32_t>(std::min<int64_t>({lines, height - start, format.layout.height}));
  if (rows <= 0) return 0;
  // The pixels and the colour table are read under the bitmap's lock.
  const PixelAccess pixels(bitmap, PixelAccess::Mode::kRead);
  const ConstPixelView& from = pixels.view();
  if (from.top == nullptr) return 0;
  if (IsIndexed(bitmap->format()) && bitmap->format() == format.layout.format) {
    // Only as many entries as the caller's header has room for.
    const auto& palette = bitmap->palette();
    std::copy_n(palette.begin(), std::min<size_t>(format.colour_count, palette.size()),
                ColourTable(info));
    format.colours = palette.data();
    format.colour_count = static_cast<uint32_t>(palette.size());
  }
  PixelView to = CallerView(format, static_cast<uint8_t*>(bits), rows);
  // View row 0 is the top row of the band: bitmap row height - start - rows.
  const auto top = static_cast<int32_t>(height - start - rows);
  CopyPixels(from, 0, top, to, 0, 0, std::min(from.width, to.width), rows);
  return rows;
}

// Destination pixel (x + i, y + j) takes the picture's column xs + i and, counting rows as
// the picture does, row ys + (h - 1 - j) of a bottom-up picture or ys + j of a top-down
// one; it changes only when that pixel is in the band given and the destination pixel is
// inside the bitmap.
int32_t SetDIBitsToDevice(HDC hdc, int32_t x, int32_t y, uint32_t w, uint32_t h, int32_t xs,
                          int32_t ys, uint32_t start, uint32_t lines, const void* bits,
                          const BITMAPINFO* info, uint32_t usage) {
  DibFormat format;
  if (bits == nullptr || usage != DIB_RGB_COLORS || !ParseDibFormat(info, &format)) return 0;
  std::optional<Surface> target = WriteSurface(hdc);
  if (!target) return 0;
  const int64_t dib_height = format.layout.height;
  if (start >= dib_height) return 0;
  const auto rows = static_cast<int32_t>(std::min<int64_t>(lines, dib_height - start));
  if (rows <= 0) return 0;
  const ConstPixelView band = CallerView(format, static_cast<const uint8_t*>(bits), rows);
  // Band view row r = j + shift for destination row j (both orders run the same way).
  const int64_t shift =
      format.layout.top_down ? int64_t{ys} - start : int64_t{start} + rows - ys - int64_t{h};
  // Offsets (i, j) from (x, y) that land on the target and read the band.
  const Rect offsets = Rect::Sized(0, 0, w, h)
                           .Intersect(target->view.bounds().Moved(-int64_t{x}, -int64_t{y}))
                           .Intersect(band.bounds().Moved(-int64_t{xs}, -shift));
  if (!offsets.empty()) {
    CopyPixels(band, static_cast<int32_t>(xs + offsets.left),
               static_cast<int32_t>(offsets.top + shift), target->view,
               static_cast<int32_t>(x + offsets.left), static_cast<int32_t>(y + offsets.top),
               static_cast<int32_t>(offsets.width()), static_cast<int32_t>(offsets.height()));
  }
  return rows;
}

}  // namespace pictora::gdi
