// Resize::RotateImg: the source turned about its centre onto a canvas painted with a
// background colour and framed in black, written as a JPEG file.
#include <algorithm>
#include <vector>

#include "base/numeric.h"
#include "facade/resize.h"
#include "facade/resize_output.h"
#include "facade/resize_sizing.h"
#include "facade/rotate_draw.h"
#include "facade/rotate_quarter.h"

namespace pictora::facade {
namespace {

// Fills the canvas with `colour` inside a one-pixel black frame (the context's own pen).
void PaintBackground(gdi::HDC canvas, CanvasSize size, int32_t colour) {
  const gdi::HBRUSH brush = gdi::CreateSolidBrush(static_cast<gdi::COLORREF>(colour));
  const gdi::HGDIOBJ previous = gdi::SelectObject(canvas, brush);
  gdi::Rectangle(canvas, 0, 0, size.cx, size.cy);
  gdi::SelectObject(canvas, previous);
  gdi::DeleteObject(brush);
}

// Rows of the canvas as PaintBackground paints them: the frame's rows and end columns
// black, the rest `colour` (0x00BBGGRR). Each row is one of two patterns, made once.
class BackgroundRows {
 public:
  BackgroundRows(CanvasSize size, int32_t colour)
      : size_(size), edge_(3 * static_cast<size_t>(size.cx)), inner_(edge_.size()) {
    const auto bits = static_cast<uint32_t>(colour);
    const uint8_t fill[3] = {static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8),
                             static_cast<uint8_t>(bits)};
    for (size_t x = 1; x + 1 < static_cast<size_t>(size.cx); ++x) {
      std::copy_n(fill, 3, inner_.begin() + static_cast<ptrdiff_t>(3 * x));
    }
  }
  // Rows [first, first + out.height) into `out`.
  void Paint(const pixels::PixelView& out, int32_t first) const {
    for (int32_t y = 0; y < out.height; ++y) {
      const int32_t row = first + y;
      const bool edge = row == 0 || row == size_.cy - 1;
      std::copy(edge ? edge_.begin() : inner_.begin(), edge ? edge_.end() : inner_.end(),
                out.Row(y));
    }
  }

 private:
  CanvasSize size_;
  std::vector<uint8_t> edge_, inner_;
};

// The turn made row by row as the encoder samples them, from the source's decoded pixels,
// with no canvas: each band painted as PaintBackground paints it and turned onto as
// RotateDraw turns onto a separate 24-bit canvas. False, with nothing done, when the
// source's pixels are not 24-bit rows (the caller then draws a canvas).
bool TurnIntoNewEncoder(ResizeState& s, gdi::HBITMAP picture, CanvasSize size, int32_t xc,
                        int32_t yc, int32_t angle, int32_t bg_color) {
  if (MakePixels(picture)) throw NoSourcePixels{};
  const gdi::PixelAccess source = gdi::PixelAccess::Read(picture);
  if (!source.ok() || source.view().format != pixels::PixelFormat::kBgr24) return false;
  const pixels::ConstPixelView& from = source.view();
  const int32_t side = WorkingSquareSide(from.width, from.height);
  const int32_t ox = RoundToInt32(xc - side / 2.0);
  const int32_t oy = RoundToInt32(yc - side / 2.0);
  const KeyColour key = KeyColourOf(bg_color, 1);
  const BackgroundRows background(size, bg_color);
  int32_t first = 0;
  SampleRowsIntoNewEncoder(s, size.cx, size.cy, FactorSet::kChromaHalved,
                           [&](const pixels::PixelView& out) {
                             background.Paint(out, first);
                             if (const auto window = WindowOnTarget(out, ox, oy - first, side)) {
                               RotateWindow(from, *window, angle, key);
                             }
                             first += out.height;
                             return true;
                           });
  return true;
}

}  // namespace

int32_t Resize::RotateImg(const std::string& target_file, int32_t angle, int32_t bg_color,
                          int16_t auto_size) {
  ResizeState& s = *state_;
  return RunOnSourcePicture(s, [&] {
    const SourceSize source_size = SourcePictureSize(s);
    const CanvasSize box = RotatedBounds(source_size.width, source_size.height, angle);
    const gdi::HBITMAP picture = s.source_picture->Handle();
    // The slots swap roles here: CanvasDC holds the source, SourceDC the canvas.
    const gdi::HDC source = s.canvas_dc.Renew();
    gdi::SelectObject(source, picture);
    const gdi::HDC canvas = s.source_dc.Renew();
    const CanvasSize size =
        auto_size != 0 ? box : CanvasSize{source_size.width, source_size.height};
    const int32_t xc = RoundToInt32(size.cx / 2.0), yc = RoundToInt32(size.cy / 2.0);
    // The turn is made row by row into the encoder from the decoded source, with no canvas:
    // one picture's size is held.
    if (TurnIntoNewEncoder(s, picture, size, xc, yc, angle, bg_color)) {
      s.SetSourcePicture(nullptr);  // as below
      SaveJpegFileAndRelease(s, *s.jpeg_encoder, target_file);
      return;
    }
    // The rotation canvas bitmap is no slot's: it goes when the method ends, whether the
    // output was written or not, and the canvas context gets its own bitmap back.
    const gdi::MemorySurface canvas_bitmap =
        gdi::MemorySurface::AdoptInto(canvas, MakeResourceCanvas(size.cx, size.cy));
    PaintBackground(canvas, size, bg_color);
    RotateDraw(canvas, xc, yc, source, picture, bg_color, angle, 1);
    if (MakePixels(s.source_picture->Handle())) throw NoSourcePixels{};
    // Nothing reads the source again: its pixels go before the encoder's are made (the
    // output releases the picture anyway, and every method builds it again).
    s.SetSourcePicture(nullptr);
    OutputJpegFile(s, canvas, size.cx, size.cy, FactorSet::kChromaHalved, target_file);
  });
}

}  // namespace pictora::facade
