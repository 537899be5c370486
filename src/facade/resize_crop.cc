// Resize::CropImage: a rectangle of the source, pixel for pixel, written as a JPEG file.
#include "facade/resize.h"
#include "facade/resize_output.h"

namespace pictora::facade {

int32_t Resize::CropImage(const std::string& target_file, int32_t left, int32_t top, int32_t width,
                          int32_t height) {
  ResizeState& s = *state_;
  return RunOnSourcePicture(s, [&] {
    // A rectangle inside the picture is a plain copy of its pixels: sampled straight from
    // the picture's rows where it can be.
    const SourceSize source_size = SourcePictureSize(s);
    if (left >= 0 && top >= 0 && width > 0 && height > 0 &&
        int64_t{left} + width <= source_size.width && int64_t{top} + height <= source_size.height) {
      jpeg::cJpeg* encoder = SampleSourceRowsIntoNewEncoder(
          s, left, top, width, height, FactorSet::kChromaHalved, s.alt_canvas_bitmap);
      if (encoder != nullptr) return SaveJpegFileAndRelease(s, *encoder, target_file);
    }
    const gdi::HDC canvas = MakeWorkingCanvas(s, width, height, s.alt_canvas_bitmap);
    const gdi::HDC source = SelectSourceIntoSourceDC(s);
    // Canvas pixels whose source position lies outside the picture are not written and
    // keep the stretched resource picture the canvas starts with.
    gdi::BitBlt(canvas, 0, 0, width, height, source, left, top, gdi::SRCCOPY);
    if (MakePixels(s.source_picture->Handle())) throw NoSourcePixels{};
    OutputJpegFile(s, canvas, width, height, FactorSet::kChromaHalved, target_file);
  });
}

}  // namespace pictora::facade
