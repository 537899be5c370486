// Resize::AddImgMark and Resize::AddImgMarkByPng: a watermark picture or a PNG laid over
// the decoded source picture itself (each call starts again from SourceBytes, so earlier
// watermarks never accumulate), written at the source's size as a JPEG file.
#include "facade/picture_loading.h"
#include "facade/resize.h"
#include "facade/resize_output.h"
#include "watermark/watermark.h"

namespace pictora::facade {
namespace {

// The source picture's own bitmap selected into a new CanvasDC: the canvas of both methods.
gdi::HDC SelectSourceIntoNewCanvas(ResizeState& state) {
  const gdi::HDC canvas = state.canvas_dc.Renew();
  gdi::SelectObject(canvas, state.source_picture->Handle());
  return canvas;
}

// The mask picture read and decoded now; a missing or undecodable file (corrupt data
// included) leaves no picture, and using it fails as a missing object.
picture::PicturePtr LoadMask(const std::string& mask_file) {
  picture::PicturePtr mask = PictureFromBytes(ReadFileBytes(mask_file));
  if (mask == nullptr || MakePixels(mask->Handle())) {
    throw Failure(FailureCode::kNoObject);
  }
  return mask;
}

}  // namespace

int32_t Resize::AddImgMark(const std::string& target_file, int32_t top, int32_t left,
                           int32_t trans_color, int32_t opacity, const std::string& mask_file) {
  ResizeState& s = *state_;
  int32_t result = 0;
  RunFramed(s.error_text, [&] {
    // Pictures whose data proves corrupt when decoded count as no picture.
    if (!BuildSourcePicture(s, picture::Keeping::kReuseOnly) ||
        MakePixels(s.source_picture->Handle())) {
      s.error_text = kNoSourcePicture;
      return;
    }
    s.SetMarkPicture(PictureFromBytes(s.mark_bytes));
    if (s.mark_picture == nullptr || MakePixels(s.mark_picture->Handle())) {
      s.error_text = kNoMarkPicture;
      return;
    }
    const SourceSize size = SourcePictureSize(s);
    const SourceSize mark = BitmapSize(s.mark_picture->Handle());
    const gdi::HDC canvas = SelectSourceIntoNewCanvas(s);
    const gdi::HDC watermark = s.source_dc.Renew();
    gdi::SelectObject(watermark, s.mark_picture->Handle());
    const auto key = static_cast<uint32_t>(trans_color);
    if (!mask_file.empty()) {
      const picture::PicturePtr mask = LoadMask(mask_file);
      const gdi::MemorySurface mask_dc = gdi::MemorySurface::Wrap(mask->Handle());
      const uint8_t weight = watermark::OpacityWeight(opacity);
      watermark::BlendHDCMasked(canvas, top, left, mark.width, mark.height, watermark, 0, 0, weight,
                                key, mask_dc.hdc());
    } else {
      watermark::BlendHDC(canvas, top, left, mark.width, mark.height, watermark, 0, 0,
                          watermark::OpacityWeight(opacity), key);
    }
    OutputJpegFileKeepingPictures(s, canvas, size.width, size.height, FactorSet::kFullChroma,
                                  target_file);
    result = 1;
  });
  return result;
}

int32_t Resize::AddImgMarkByPng(const std::string& target_file, const std::string& png_file,
                                int32_t top, int32_t left, int32_t opacity) {
  ResizeState& s = *state_;
  return RunOnSourcePicture(
      s,
      [&] {
        if (MakePixels(s.source_picture->Handle())) throw NoSourcePixels{};
        const SourceSize size = SourcePictureSize(s);
        const gdi::HDC canvas = SelectSourceIntoNewCanvas(s);
        watermark::DrawPng(png_file, canvas, top, left, opacity);
        OutputJpegFileKeepingPictures(s, canvas, size.width, size.height, FactorSet::kFullChroma,
                                      target_file);
      },
      picture::Keeping::kReuseOnly);
}

}  // namespace pictora::facade
