// Playback onto a surface: the cairo surface over a 32-bit bitmap's memory, the mapping
// from the picture's device space onto it, and the budget of pixels it may fill.
#include <cstring>
#include <vector>

#include "platform/picture/metafile.h"
#include "platform/picture/metafile_canvas.h"
#include "platform/picture/metafile_players.h"

namespace pictora::picture {

// Draws over what the surface already holds, so callers paint it white first. The cairo surface
// borrows that memory, so the pixels must outlive the call.
PlaybackResult PlayMetafile(std::span<const uint8_t> bytes, const MetafileInfo& info, gdi::HDC hdc,
                            const pixels::PixelView& surface, const Placement& placement) {
  PlaybackResult result;
  if (surface.empty() || surface.stride <= 0 || surface.format != pixels::PixelFormat::kBgrx32)
    return result;
  // The records are read as 32-bit words where they lie; bytes that are not aligned so
  // (a caller's own buffer) are copied first.
  std::vector<uint8_t> aligned;
  if (reinterpret_cast<uintptr_t>(bytes.data()) % 4 != 0) {
    aligned.assign(bytes.begin(), bytes.end());
    // From here bytes views the copy, which is why aligned is declared outside the if: it has to
    // last until the records are played.
    bytes = aligned;
  }
  cairo_surface_t* cairo =
      cairo_image_surface_create_for_data(surface.top, CAIRO_FORMAT_RGB24, surface.width,
                                          surface.height, static_cast<int>(surface.stride));
  // On failure cairo returns an error surface, not null, and that still has to be destroyed.
  if (cairo_surface_status(cairo) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(cairo);
    return result;
  }
  metafile::Target target;
  target.surface = cairo;
  target.hdc = hdc;
  target.width = surface.width, target.height = surface.height;
  target.device_per_mm_x = info.device_per_mm_x, target.device_per_mm_y = info.device_per_mm_y;
  // Device space -> the picture's pixels -> the surface.
  metafile::Affine to_picture;
  // An EMF's box is in device units. A frame 2540 wide from 0 at 10 units a millimetre gives right
  // = 254 and width = 96, so m11 is about 0.378 and device x 127 lands on pixel 48. ReadEmf
  // refuses an empty frame, so neither division is by zero.
  if (info.enhanced) {
    to_picture.m11 = info.width / (info.right - info.left);
    to_picture.m22 = info.height / (info.bottom - info.top);
    to_picture.dx = -info.left * to_picture.m11, to_picture.dy = -info.top * to_picture.m22;
  }
  metafile::Affine place;
  place.m11 = placement.scale_x, place.m22 = placement.scale_y;
  place.dx = placement.offset_x, place.dy = placement.offset_y;
  target.device_to_surface = place.After(to_picture);
  // Sixteen fills of the surface plus 64 pixels for each byte of input: 100 by 100 with 1000 bytes
  // allows 224000. The casts come before the products to keep them in 64 bits.
  target.pixel_budget = 16 * static_cast<uint64_t>(surface.width) * surface.height +
                        64 * static_cast<uint64_t>(bytes.size());
  {
    // The inner block ends the canvas before its surface is flushed and destroyed.
    metafile::Canvas canvas(target);
    const ByteView view(bytes);
    const bool played = info.enhanced ? metafile::PlayEmf(view, info, canvas, &result)
                                      : metafile::PlayWmf(view, info, canvas, &result);
    // Records that play without drawing anything count as a failure.
    result.ok = played && canvas.ok() && canvas.drew();
  }
  cairo_surface_flush(cairo);
  cairo_surface_destroy(cairo);
  return result;
}

// Plays into a 32-bit surface of out's size, since PlayMetafile takes no other format, then copies
// down to 24 bits. Nothing is written to out unless the playback succeeds.
bool PlayMetafileInto(std::span<const uint8_t> bytes, const MetafileInfo& info,
                      const pixels::PixelView& out) {
  if (out.empty() || out.format != pixels::PixelFormat::kBgr24) return false;
  gdi::MemorySurface surface = gdi::MemorySurface::Create(out.width, -out.height, 32);
  const gdi::PixelAccess access = surface.Write();
  const pixels::PixelView& view = access.writable();
  if (!surface.ok() || view.empty()) throw std::bad_alloc();
  for (int32_t y = 0; y < view.height; ++y) std::memset(view.Row(y), 0xFF, size_t{4} * view.width);
  Placement placement;
  // A picture 96 pixels wide played into a 48-pixel thumbnail gets scale_x 0.5.
  placement.scale_x = static_cast<double>(out.width) / info.width;
  placement.scale_y = static_cast<double>(out.height) / info.height;
  if (!PlayMetafile(bytes, info, surface.hdc(), view, placement).ok) return false;
  for (int32_t y = 0; y < out.height; ++y) {
    const uint8_t* in = view.Row(y);
    uint8_t* row = out.Row(y);
    for (int32_t x = 0; x < out.width; ++x, in += 4, row += 3) {
      // Both formats start with blue, green and red; the fourth source byte is dropped.
      row[0] = in[0], row[1] = in[1], row[2] = in[2];
    }
  }
  return true;
}

std::optional<Image> DecodeMetafile(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
  const std::optional<MetafileInfo> info = ReadMetafileInfo(bytes);
  if (!info) return std::nullopt;
  std::optional<Image> image = NewImage(info->width, info->height, limits);
  // With size_only the framing has been checked but no record played, so an image returned here
  // may still fail to play.
  if (!image || limits.size_only) return image;
  if (!PlayMetafileInto(bytes, *info, image->View())) return std::nullopt;
  return image;
}

}  // namespace pictora::picture
