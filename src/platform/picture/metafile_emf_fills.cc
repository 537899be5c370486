// The EMF player's gradients and alpha blends.
#include <uemf.h>

#include "platform/picture/metafile_players.h"
#include "platform/picture/metafile_records.h"

namespace pictora::picture::metafile {

// rclBounds, then the vertex count, the count of rectangles or triangles and the mode;
// then the vertices (x, y, then 16-bit red, green, blue and alpha) and the shapes'
// vertex indices.
bool PlayGradientFill(const ByteView& r, Canvas& canvas) {
  if (!r.Has(0, 36)) return false;
  const uint64_t count = r.U32LE(24), shapes = r.U32LE(28);
  const uint32_t mode = r.U32LE(32);
  const uint64_t index_bytes = mode == U_GRADIENT_FILL_TRIANGLE ? 12 : 8;
  if (count > r.size() / 16 || shapes > r.size() / index_bytes || !r.Has(36, count * 16) ||
      !r.Has(36 + count * 16, shapes * index_bytes))
    return false;
  std::vector<Canvas::Vertex> vertices(count);
  for (uint64_t i = 0; i < count; ++i) {
    const size_t at = 36 + i * 16;
    vertices[i].at = {double(static_cast<int32_t>(r.U32LE(at))),
                      double(static_cast<int32_t>(r.U32LE(at + 4)))};
    vertices[i].red = r.U16LE(at + 8) / 65535.0;
    vertices[i].green = r.U16LE(at + 10) / 65535.0;
    vertices[i].blue = r.U16LE(at + 12) / 65535.0;
  }
  const size_t first = 36 + count * 16;
  if (mode == U_GRADIENT_FILL_TRIANGLE) {
    std::vector<std::array<uint32_t, 3>> triangles(shapes);
    for (uint64_t i = 0; i < shapes; ++i)
      for (size_t k = 0; k < 3; ++k) triangles[i][k] = r.U32LE(first + i * 12 + 4 * k);
    canvas.GradientTriangles(vertices, triangles);
  } else if (mode == U_GRADIENT_FILL_RECT_H || mode == U_GRADIENT_FILL_RECT_V) {
    std::vector<std::array<uint32_t, 2>> rects(shapes);
    for (uint64_t i = 0; i < shapes; ++i)
      rects[i] = {r.U32LE(first + i * 8), r.U32LE(first + i * 8 + 4)};
    canvas.GradientRects(vertices, rects, mode == U_GRADIENT_FILL_RECT_V);
  }
  return true;
}

// A STRETCHBLT's layout with the blend function in place of the raster operation.
bool PlayAlphaBlend(const ByteView& r, Canvas& canvas) {
  if (!r.Has(0, 108)) return false;
  auto s32 = [&](size_t at) { return double(static_cast<int32_t>(r.U32LE(at))); };
  if (r.U32LE(80) != U_DIB_RGB_COLORS) return true;
  const std::optional<Dib> dib =
      DibFromParts(r, r.U32LE(84), r.U32LE(88), r.U32LE(92), r.U32LE(96), canvas);
  if (!dib) return false;
  const double opacity = r.U8(42) / 255.0;  // the blend's SourceConstantAlpha
  canvas.DrawBitmap(dib->image, s32(44), s32(48), s32(100), s32(104), {s32(24), s32(28)},
                    {s32(32), s32(36)}, gdi::SRCCOPY, opacity);
  return true;
}

}  // namespace pictora::picture::metafile
