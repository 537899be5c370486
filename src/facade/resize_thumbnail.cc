// Resize's thumbnail outputs: the source scaled by one of four sizing rules onto the
// working canvas, then written as a JPEG file or returned as bytes.
#include "facade/resize.h"
#include "facade/resize_output.h"
#include "facade/resize_sizing.h"

namespace pictora::facade {
namespace {

// A thumbnail's encoder: the source picture built and sampled at the size `sizing` gives,
// from a new working canvas the whole of it is stretched onto, or straight from its rows
// when that size is its own (the canvas would be a copy). Null when there is no source
// picture or its pixels cannot be decoded.
//
// The platform this component comes from let the calling thread handle its pending window
// messages while loading and around making the canvas; a process here has no message
// queue, so there is nothing to do at those points.
template <typename Sizing>
jpeg::cJpeg* SampleThumbnail(ResizeState& state, Sizing&& sizing, FactorSet factors) {
  if (!BuildSourcePicture(state)) return nullptr;
  const SourceSize source_size = SourcePictureSize(state);
  const CanvasSize size = sizing(source_size);
  if (size.cx == source_size.width && size.cy == source_size.height) {
    try {
      jpeg::cJpeg* encoder = SampleSourceRowsIntoNewEncoder(state, 0, 0, size.cx, size.cy, factors,
                                                            state.canvas_bitmap);
      if (encoder != nullptr) return encoder;
    } catch (const NoSourcePixels&) {
      return nullptr;
    }
  }
  const gdi::HDC source = SelectSourceIntoSourceDC(state);
  const gdi::HDC canvas = MakeWorkingCanvas(state, size.cx, size.cy, state.canvas_bitmap);
  gdi::StretchBlt(canvas, 0, 0, size.cx, size.cy, source, 0, 0, source_size.width,
                  source_size.height, gdi::SRCCOPY);
  if (MakePixels(state.source_picture->Handle())) return nullptr;
  return &SampleIntoNewEncoder(state, canvas, size.cx, size.cy, factors);
}

}  // namespace

int32_t Resize::OutputSpic(const std::string& output_pic, float w, float h, int32_t lng_type) {
  ResizeState& s = *state_;
  int32_t result = 0;
  RunFramed(s.error_text, [&] {
    jpeg::cJpeg* encoder = SampleThumbnail(
        s,
        [&](SourceSize source) {
          return SpicCanvasSize(source.width, source.height, w, h, lng_type);
        },
        FactorSet::kChromaHalved);
    if (encoder == nullptr) {
      s.error_text += kNoSourcePictureAppended;
      return;
    }
    SaveJpegFileAndRelease(s, *encoder, output_pic);
    result = 1;
  });
  return result;
}

BinaryResult Resize::OutputBinary(int32_t w, int32_t h, int32_t lng_type) {
  ResizeState& s = *state_;
  BinaryResult result;
  const bool completed = RunFramed(s.error_text, [&] {
    jpeg::cJpeg* encoder = SampleThumbnail(
        s,
        [&](SourceSize source) {
          return BinaryCanvasSize(source.width, source.height, w, h, lng_type);
        },
        FactorSet::kFullChroma);
    if (encoder == nullptr) {
      s.error_text = kNoSourcePicture;
      return;
    }
    result.bytes = JpegBytesAndRelease(s, *encoder);
    result.kind = BinaryResult::Kind::kBytes;
  });
  if (!completed) result = {BinaryResult::Kind::kZero, ByteArray()};
  return result;
}

}  // namespace pictora::facade
