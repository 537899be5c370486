// Resize::AddTxtMark: the source copied onto a working canvas of its own size, the shadow
// passes and the text blended onto it, written as a JPEG file.
#include "facade/resize.h"
#include "facade/resize_output.h"
#include "watermark/text_mark.h"
#include "watermark/watermark.h"

namespace pictora::facade {
namespace {

constexpr char kDefaultFace[] = "宋体";

// A font released on every exit path.
class FontObject {
 public:
  FontObject(const gdi::LOGFONTA& description, const std::string& face)
      : font_(gdi::CreateFontIndirectWithFaceA(&description, face.c_str())) {
    if (font_ == 0) throw Failure(FailureCode::kOutOfMemory);
  }
  ~FontObject() { gdi::DeleteObject(font_); }
  FontObject(const FontObject&) = delete;
  FontObject& operator=(const FontObject&) = delete;
  gdi::HFONT get() const { return font_; }

 private:
  gdi::HFONT font_;
};

}  // namespace

int32_t Resize::AddTxtMark(const std::string& target_file, const std::string& text,
                           int32_t text_color, int32_t top, int32_t left, int32_t txt_opacity,
                           int32_t shade_color, int32_t shade_opacity, int32_t shade_angle,
                           int32_t shade_distance, int32_t shade_blur) {
  ResizeState& s = *state_;
  return RunOnSourcePicture(s, [&] {
    const SourceSize size = SourcePictureSize(s);
    const gdi::HDC canvas = MakeWorkingCanvas(s, size.width, size.height, s.alt_canvas_bitmap);
    const gdi::HDC source = s.source_dc.Renew();
    gdi::SelectObject(source, s.source_picture->Handle());
    gdi::BitBlt(canvas, 0, 0, size.width, size.height, source, 0, 0, gdi::SRCCOPY);
    if (MakePixels(s.source_picture->Handle())) throw NoSourcePixels{};

    const watermark::ShadowGeometry geometry =
        watermark::ShadowGeometryOf(shade_angle, shade_distance, shade_blur);
    if (s.txt_mark_font.empty()) s.txt_mark_font = kDefaultFace;
    const FontObject font(
        watermark::TextMarkFont(s.txt_mark_height, s.txt_mark_width, s.mark_rotate,
                                gdi::ScreenTwipsPerPixelY(), s.txt_mark_font),
        s.txt_mark_font);
    watermark::TextMark mark;
    mark.text = text;
    mark.text_colour = static_cast<gdi::COLORREF>(text_color);
    mark.shade_colour = static_cast<gdi::COLORREF>(shade_color);
    mark.x = left;
    mark.y = top;
    mark.passes = watermark::ShadowPasses(geometry, shade_opacity);
    mark.text_weight = watermark::OpacityWeight(txt_opacity);
    watermark::DrawTextMark(canvas, font.get(), mark);

    OutputJpegFileKeepingPictures(s, canvas, size.width, size.height, FactorSet::kChromaHalved,
                                  target_file);
  });
}

}  // namespace pictora::facade
