// Resize's thumbnail outputs: the source scaled by one of four sizing rules onto the
// working canvas, then written as a JPEG file or returned as bytes.
#include <optional>

#include "facade/resize.h"
#include "facade/resize_output.h"
#include "facade/resize_sizing.h"

namespace pictora::facade {
namespace {

// Builds the source picture and stretches the whole of it onto a new working canvas of
// the size `sizing` gives. No value when there is no source picture or its pixels cannot
// be decoded.
//
// The platform this component comes from let the calling thread handle its pending window
// messages while loading and around making the canvas; a process here has no message
// queue, so there is nothing to do at those points.
template <typename Sizing>
std::optional<CanvasSize> DrawThumbnail(ResizeState& state, Sizing&& sizing) {
  if (!BuildSourcePicture(state)) return std::nullopt;
  const SourceSize source_size = SourcePictureSize(state);
  const gdi::HDC source = SelectSourceIntoSourceDC(state);
  const CanvasSize size = sizing(source_size);
  const gdi::HDC canvas = MakeWorkingCanvas(state, size.cx, size.cy, state.canvas_bitmap);
  gdi::StretchBlt(canvas, 0, 0, size.cx, size.cy, source, 0, 0, source_size.width,
                  source_size.height, gdi::SRCCOPY);
  if (MakePixels(state.source_picture->Handle())) return std::nullopt;
  return size;
}

}  // namespace

int32_t Resize::OutputSpic(const std::string& output_pic, float w, float h, int32_t lng_type) {
  ResizeState& s = *state_;
  int32_t result = 0;
  RunFramed(s.error_text, [&] {
    const auto size = DrawThumbnail(s, [&](SourceSize source) {
      return SpicCanvasSize(source.width, source.height, w, h, lng_type);
    });
    if (!size) {
      s.error_text += kNoSourcePictureAppended;
      return;
    }
    OutputJpegFile(s, s.canvas_dc.get(), size->cx, size->cy, FactorSet::kChromaHalved, output_pic);
    result = 1;
  });
  return result;
}

BinaryResult Resize::OutputBinary(int32_t w, int32_t h, int32_t lng_type) {
  ResizeState& s = *state_;
  BinaryResult result;
  const bool completed = RunFramed(s.error_text, [&] {
    const auto size = DrawThumbnail(s, [&](SourceSize source) {
      return BinaryCanvasSize(source.width, source.height, w, h, lng_type);
    });
    if (!size) {
      s.error_text = kNoSourcePicture;
      return;
    }
    result.bytes =
        OutputJpegBytes(s, s.canvas_dc.get(), size->cx, size->cy, FactorSet::kFullChroma);
    result.kind = BinaryResult::Kind::kBytes;
  });
  if (!completed) result = {BinaryResult::Kind::kZero, ByteArray()};
  return result;
}

}  // namespace pictora::facade
