/*
 * Builds a BMP file wholly in memory, headers then pixels; saving encodes the bitmap's rows first
 * and only then writes to disk.
 */
#include "platform/picture/bitmap_file.h"

#include "base/failure.h"
#include "base/numeric.h"
#include "platform/files.h"

namespace pictora::picture {
namespace {

// Lowest byte first, as BMP stores its fields: 54 in 4 bytes becomes 54, 0, 0, 0.
void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> EncodeBmp24(const pixels::ConstPixelView& rows) {
  const uint32_t stride = PaddedRowBytes(static_cast<uint32_t>(rows.width), 24);
  const uint32_t pixels = stride * static_cast<uint32_t>(rows.height);
  std::vector<uint8_t> out;
  out.reserve(54 + pixels);
  out.push_back('B'), out.push_back('M');
  Put(out, 54 + pixels, 4);
  Put(out, 0, 4);
  Put(out, 54, 4);
  Put(out, 40, 4);
  Put(out, static_cast<uint32_t>(rows.width), 4);
  // A positive height declares bottom-up rows, so the loop below must start from the last.
  Put(out, static_cast<uint32_t>(rows.height), 4);
  Put(out, 1, 2);
  Put(out, 24, 2);
  Put(out, 0, 4);  // BI_RGB
  Put(out, pixels, 4);
  Put(out, 3780, 4);  // 96 dots per inch in dots per metre
  Put(out, 3780, 4);
  Put(out, 0, 4);
  Put(out, 0, 4);
  // Padding is copied too, so every row needs `stride` readable bytes: 12 at width 3.
  for (int32_t y = rows.height - 1; y >= 0; --y)
    out.insert(out.end(), rows.Row(y), rows.Row(y) + stride);
  return out;
}

void SaveBitmapFile(gdi::HBITMAP bitmap, const std::string& path) {
  // Outlives the block below, which ends the pixel access before the file is written.
  std::vector<uint8_t> file;
  {
    const gdi::PixelAccess rows = gdi::PixelAccess::Read(bitmap);
    if (!rows.ok() || rows.view().format != pixels::PixelFormat::kBgr24) {
      throw Failure(FailureCode::kNoObject);
    }
    file = EncodeBmp24(rows.view());
  }
  files::WriteWholeFile(path, file, files::WriteMode::kReplace);
}

}  // namespace pictora::picture
