// Resize::CropImage: a rectangle of the source, pixel for pixel, written as a JPEG file.
#include "facade/resize.h"
#include "facade/resize_output.h"

namespace pictora::facade {

int32_t Resize::CropImage(const std::string& target_file, int32_t left, int32_t top, int32_t width,
                          int32_t height) {
  ResizeState& s = *state_;
  return RunOnSourcePicture(s, [&] {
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
