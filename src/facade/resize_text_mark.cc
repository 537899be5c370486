// Resize::AddTxtMark: the source copied onto a working canvas of its own size, the shadow
// passes and the text blended onto it, written as a JPEG file.
#include <cstdlib>
#include <optional>
#include <utility>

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
    // A throw here skips the destructor, which is right because there is no font to delete.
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
  return RunOnSourcePicture(
      s,
      [&] {
        const SourceSize size = SourcePictureSize(s);
        // The mark, made before the picture is decoded; when that fails, a damaged source is
        // reported first, as when the picture was decoded before the mark was made.
        std::optional<FontObject> font;
        watermark::TextMark mark;
        std::pair<int32_t, int32_t> rows;
        try {
          const watermark::ShadowGeometry geometry =
              watermark::ShadowGeometryOf(shade_angle, shade_distance, shade_blur);
          if (s.txt_mark_font.empty()) s.txt_mark_font = kDefaultFace;
          font.emplace(watermark::TextMarkFont(s.txt_mark_height, s.txt_mark_width, s.mark_rotate,
                                               gdi::ScreenTwipsPerPixelY(), s.txt_mark_font),
                       s.txt_mark_font);
          mark.text = text;
          mark.text_colour = static_cast<gdi::COLORREF>(text_color);
          mark.shade_colour = static_cast<gdi::COLORREF>(shade_color);
          mark.x = left;
          mark.y = top;
          mark.passes = watermark::ShadowPasses(geometry, shade_opacity);
          mark.text_weight = watermark::OpacityWeight(txt_opacity);
          rows = watermark::TextMarkRows(size.width, size.height, font->get(), mark);
        } catch (...) {
          if (MakePixels(s.source_picture->Handle())) throw NoSourcePixels{};
          throw;
        }
        // The source's rows straight into the encoder, the mark drawn on the bands it crosses;
        // places far out in 32 bits keep the whole canvas, where moving them up could overflow.
        const bool bands = std::abs(int64_t{top}) < (int64_t{1} << 30);
        jpeg::cJpeg* encoder = bands ? SampleMarkedSourceRowsIntoNewEncoder(
                                           s, FactorSet::kChromaHalved, rows.first, rows.second,
                                           [&](gdi::HDC band, int32_t first) {
                                             watermark::TextMark moved = mark;
                                             moved.y = top - first;
                                             watermark::DrawTextMark(band, font->get(), moved);
                                           },
                                           &s.alt_canvas_bitmap)
                                     : nullptr;
        if (encoder != nullptr) {
          SaveEncoderFile(*encoder, target_file);
          return;
        }
        const gdi::HDC canvas = MakeWorkingCanvas(s, size.width, size.height, s.alt_canvas_bitmap);
        const gdi::HDC source = s.source_dc.Renew();
        gdi::SelectObject(source, s.source_picture->Handle());
        gdi::BitBlt(canvas, 0, 0, size.width, size.height, source, 0, 0, gdi::SRCCOPY);
        if (MakePixels(s.source_picture->Handle())) throw NoSourcePixels{};
        watermark::DrawTextMark(canvas, font->get(), mark);
        OutputJpegFileKeepingPictures(s, canvas, size.width, size.height, FactorSet::kChromaHalved,
                                      target_file);
      },
      // The text is drawn on a copy of the source (its rows on their way to the encoder, or a
      // canvas): like the watermarks, it reuses kept pixels and keeps none.
      picture::Keeping::kReuseOnly);
}

}  // namespace pictora::facade
