// Resize::RotateImg: the source turned about its centre onto a canvas painted with a
// background colour and framed in black, written as a JPEG file.
#include "base/numeric.h"
#include "facade/resize.h"
#include "facade/resize_output.h"
#include "facade/resize_sizing.h"
#include "facade/rotate_draw.h"
#include "facade/rotate_from_top.h"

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
    // The rotation canvas bitmap is no slot's: it goes when the method ends, whether the
    // output was written or not, and the canvas context gets its own bitmap back.
    const gdi::MemorySurface canvas_bitmap =
        gdi::MemorySurface::AdoptInto(canvas, MakeResourceCanvas(size.cx, size.cy));
    PaintBackground(canvas, size, bg_color);
    const int32_t xc = RoundToInt32(size.cx / 2.0), yc = RoundToInt32(size.cy / 2.0);
    // A source turned by an odd quarter is drawn as its rows decode, where they can be
    // decoded that way, without its whole pixels.
    std::optional<bool> drawn;
    if (TurnsByAnOddQuarter(angle)) {
      if (const auto rows =
              gdi::DecodeRowsOf(picture, 0, 0, source_size.width, source_size.height)) {
        drawn = QuarterTurnFromTop(*rows, source_size.width, source_size.height,
                                   canvas_bitmap.bitmap(), xc, yc, angle, KeyColourOf(bg_color, 1));
      }
    }
    if (drawn == false) throw NoSourcePixels{};
    if (!drawn) {
      RotateDraw(canvas, xc, yc, source, picture, bg_color, angle, 1);
      if (MakePixels(s.source_picture->Handle())) throw NoSourcePixels{};
    }
    // Nothing reads the source again: its pixels go before the encoder's are made (the
    // output releases the picture anyway, and every method builds it again).
    s.SetSourcePicture(nullptr);
    OutputJpegFile(s, canvas, size.cx, size.cy, FactorSet::kChromaHalved, target_file);
  });
}

}  // namespace pictora::facade
