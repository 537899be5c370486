// Resize::AddImgMark and Resize::AddImgMarkByPng: a watermark picture or a PNG laid over
// the decoded source picture itself (each call starts again from SourceBytes, so earlier
// watermarks never accumulate), written at the source's size as a JPEG file.
#include <algorithm>
#include <climits>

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

// Runs `prepare` (loading the marks) and gives what it gives; when it fails, the source's
// own damage is reported first, as when the source was decoded before anything else.
template <typename Prepare>
auto SourceFirst(ResizeState& s, Prepare&& prepare) {
  try {
    return prepare();
  } catch (...) {
    if (MakePixels(s.source_picture->Handle())) throw NoSourcePixels{};
    throw;
  }
}

// The marked picture to the file: where the source's rows can be decoded from the top, they
// go straight to the encoder, marked band by band, so the picture is never held whole;
// otherwise `draw` marks the decoded picture itself, which is then encoded.
void OutputMarked(ResizeState& s, int32_t marked_top, int32_t marked_bottom, const BandDraw& draw,
                  const std::string& target_file) {
  if (jpeg::cJpeg* encoder = SampleMarkedSourceRowsIntoNewEncoder(
          s, FactorSet::kFullChroma, marked_top, marked_bottom, draw)) {
    SaveEncoderFile(*encoder, target_file);
    return;
  }
  if (MakePixels(s.source_picture->Handle())) throw NoSourcePixels{};
  draw(s.canvas_dc.get(), 0);
  const SourceSize size = SourcePictureSize(s);
  OutputJpegFileKeepingPictures(s, s.canvas_dc.get(), size.width, size.height,
                                FactorSet::kFullChroma, target_file);
}

}  // namespace

int32_t Resize::AddImgMark(const std::string& target_file, int32_t top, int32_t left,
                           int32_t trans_color, int32_t opacity, const std::string& mask_file) {
  ResizeState& s = *state_;
  int32_t result = 0;
  RunFramed(s.error_text, [&] {
    try {
      if (!BuildSourcePicture(s, picture::Keeping::kReuseOnly)) throw NoSourcePixels{};
      s.SetMarkPicture(PictureFromBytes(s.mark_bytes));
      if (s.mark_picture == nullptr || MakePixels(s.mark_picture->Handle())) {
        if (MakePixels(s.source_picture->Handle())) throw NoSourcePixels{};
        s.error_text = kNoMarkPicture;
        return;
      }
      const SourceSize mark = BitmapSize(s.mark_picture->Handle());
      SelectSourceIntoNewCanvas(s);
      const gdi::HDC watermark = s.source_dc.Renew();
      gdi::SelectObject(watermark, s.mark_picture->Handle());
      const auto key = static_cast<uint32_t>(trans_color);
      const picture::PicturePtr mask =
          SourceFirst(s, [&] { return mask_file.empty() ? nullptr : LoadMask(mask_file); });
      const gdi::MemorySurface mask_dc =
          mask ? gdi::MemorySurface::Wrap(mask->Handle()) : gdi::MemorySurface();
      const uint8_t weight = SourceFirst(s, [&] { return watermark::OpacityWeight(opacity); });
      // BlendHDC takes `top` across and `left` down.
      OutputMarked(
          s, left, static_cast<int32_t>(std::min<int64_t>(INT32_MAX, int64_t{left} + mark.height)),
          [&](gdi::HDC canvas, int32_t first) {
            const int32_t y = static_cast<int32_t>(int64_t{left} - first);
            if (mask) {
              watermark::BlendHDCMasked(canvas, top, y, mark.width, mark.height, watermark, 0, 0,
                                        weight, key, mask_dc.hdc());
            } else {
              watermark::BlendHDC(canvas, top, y, mark.width, mark.height, watermark, 0, 0, weight,
                                  key);
            }
          },
          target_file);
      result = 1;
    } catch (const NoSourcePixels&) {
      s.error_text = kNoSourcePicture;
    }
  });
  return result;
}

int32_t Resize::AddImgMarkByPng(const std::string& target_file, const std::string& png_file,
                                int32_t top, int32_t left, int32_t opacity) {
  ResizeState& s = *state_;
  return RunOnSourcePicture(
      s,
      [&] {
        SelectSourceIntoNewCanvas(s);
        const watermark::PngMark png =
            SourceFirst(s, [&] { return watermark::LoadPngMark(png_file, opacity); });
        // DrawPng takes `top` across and `left` down.
        OutputMarked(
            s, left,
            static_cast<int32_t>(std::min<int64_t>(INT32_MAX, int64_t{left} + png.png.height)),
            [&](gdi::HDC canvas, int32_t first) {
              watermark::DrawPngMark(png, canvas, top, static_cast<int32_t>(int64_t{left} - first));
            },
            target_file);
      },
      picture::Keeping::kReuseOnly);
}

}  // namespace pictora::facade
