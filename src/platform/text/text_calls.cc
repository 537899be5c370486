// The drawing layer's font and text calls.
#include <cstring>
#include <mutex>
#include <string>

#include "base/numeric.h"
#include "base/text.h"
#include "platform/draw/objects.h"
#include "platform/draw/surface.h"
#include "platform/gdi.h"
#include "platform/text.h"
#include "platform/text/glyph_blend.h"
#include "platform/text/line_layout.h"
#include "platform/text/rasterise.h"

namespace pictora::gdi {
using namespace draw;

namespace {

// Lines longer than this many characters are refused rather than shaped.
constexpr size_t kMaxLineCharacters = size_t{1} << 20;

// A font object: its description, and the faces and size it resolves to, found the first
// time it draws.
class Font final : public Object {
 public:
  // The face name is held apart from the description because Resolved() looks only at face_name_:
  // a name too long for lfFaceName still counts, and the description's own lfFaceName is not
  // consulted.
  Font(const LOGFONTA& description, std::string face_name)
      : Object(Kind::kFont), description_(description), face_name_(std::move(face_name)) {}

  const LOGFONTA& description() const { return description_; }
  // Threads that draw with a new font at the same time wait in call_once for a single lookup.
  // Afterwards resolved_ is not written again, so it is returned without a lock. A null result is
  // kept too: a font that failed to resolve is not looked up a second time.
  std::shared_ptr<const text::ResolvedFont> Resolved() {
    std::call_once(resolved_once_, [this] {
      resolved_ = text::ResolvedFont::For(face_name_, description_.lfHeight, description_.lfWidth);
    });
    return resolved_;
  }

 private:
  LOGFONTA description_;
  std::string face_name_;
  std::once_flag resolved_once_;
  std::shared_ptr<const text::ResolvedFont> resolved_;
};

// What a context draws with before a font is selected: 16 pixels of the default face.
Font& DefaultFont() {
  // Allocated once and not deleted, so the font outlives static destruction and late calls can
  // still draw with it. The zeroed description also means escapement 0, an upright line.
  static Font* font = new Font(LOGFONTA{}, std::string());
  return *font;
}

// The cast is unchecked, so state.font must hold nothing but Font objects. The reference carries
// no ownership; both callers keep the state it came from alive while they use it.
Font& FontOf(const DcState& state) {
  return state.font != nullptr ? static_cast<Font&>(*state.font) : DefaultFont();
}

// Shared by drawing, measuring and LineCoverage, so all three see the same glyph positions. On
// false, *line is left as it was.
bool Layout(Font& font, std::string_view utf8, text::LineLayout* line) {
  std::shared_ptr<const text::ResolvedFont> resolved = font.Resolved();
  if (resolved == nullptr) return false;
  const std::u32string characters = DecodeUtf8(utf8);
  // The limit counts decoded characters, not UTF-8 bytes: 1,048,576 characters pass and one more
  // is refused, however many bytes they took.
  if (characters.size() > kMaxLineCharacters) return false;
  *line = text::LayOutLine(*resolved, characters);
  return true;
}

}  // namespace

// The explicit name replaces font->lfFaceName altogether; a null name becomes an empty one rather
// than falling back to that field.
HFONT CreateFontIndirectWithFaceA(const LOGFONTA* font, const char* face_name) {
  if (font == nullptr) return 0;
  return AddObject(
      std::make_shared<Font>(*font, face_name != nullptr ? std::string(face_name) : std::string()));
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
  if (font == nullptr) return 0;
  // A name may fill all LF_FACESIZE characters without a terminator, hence the bounded length; the
  // std::string adds the terminator that the call below relies on.
  const size_t length = strnlen(font->lfFaceName, LF_FACESIZE);
  return CreateFontIndirectWithFaceA(font, std::string(font->lfFaceName, length).c_str());
}

// CLR_INVALID comes back when ChangeContext does not run the lambda.
COLORREF SetTextColor(HDC hdc, COLORREF color) {
  COLORREF previous = CLR_INVALID;
  ChangeContext(hdc, [&](Dc& dc) {
    previous = dc.text_colour;
    // Only the low 24 bits are stored: 0x02123456 becomes 0x123456, and that is what the next call
    // returns as the previous colour.
    dc.text_colour = color & 0xFFFFFF;
  });
  return previous;
}

int32_t SetBkMode(HDC hdc, int32_t mode) {
  // An unknown mode is turned away before the context is touched, so 0 stands both for a bad mode
  // and for a context that was not changed.
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  int32_t previous = 0;
  ChangeContext(hdc, [&](Dc& dc) {
    previous = dc.background_mode;
    dc.background_mode = mode;
  });
  return previous;
}

// The clip is the bitmap's rectangle seen from the reference point: with x = 10 on a target 100
// pixels wide it runs from column -10 to 90. The subtraction is done in 64 bits and then
// saturated, so extreme positions do not wrap. Text that lands wholly outside still returns TRUE.
BOOL TextOutA(HDC hdc, int32_t x, int32_t y, const char* text, int32_t length) {
  if (length < 0 || (text == nullptr && length > 0)) return FALSE;
  std::optional<Surface> target = WriteSurface(hdc);
  if (!target) return FALSE;
  Font& font = FontOf(target->state);
  text::LineLayout line;
  if (!Layout(font, std::string_view(text != nullptr ? text : "", static_cast<size_t>(length)),
              &line))
    return FALSE;
  // Only what can land on the bitmap is rasterised.
  const pixels::Rect clip{SaturateToInt32(-int64_t{x}), SaturateToInt32(-int64_t{y}),
                          SaturateToInt32(int64_t{target->view.width} - x),
                          SaturateToInt32(int64_t{target->view.height} - y)};
  const int32_t escapement = font.description().lfEscapement;
  // The cell has to be blended before the glyphs; the other way round it would cover them.
  if (target->state.background_mode == OPAQUE) {
    text::BlendCoverage(target->view, text::RasteriseCell(line, escapement, clip), x, y, 0xFFFFFF);
  }
  text::BlendCoverage(target->view, text::RasteriseLine(line, escapement, clip), x, y,
                      target->state.text_colour);
  return TRUE;
}

// Needs only the context's state, not a surface to write to. Escapement plays no part: the advance
// is measured along the baseline, whatever its angle. On failure *extent is untouched.
BOOL MeasureTextA(HDC hdc, const char* text, int32_t length, TextExtent* extent) {
  if (length < 0 || (text == nullptr && length > 0) || extent == nullptr) return FALSE;
  std::optional<DcState> state = ReadContext(hdc);
  if (!state) return FALSE;
  text::LineLayout line;
  if (!Layout(FontOf(*state),
              std::string_view(text != nullptr ? text : "", static_cast<size_t>(length)), &line))
    return FALSE;
  // Advances are in 64ths of a pixel: 672 gives 10.5.
  extent->advance = static_cast<double>(line.advance) / 64.0;
  extent->ascent = line.ascent;
  // line.descent is measured upwards from the baseline, so it is negative below it; -3.5 is
  // reported as 3.5.
  extent->descent = -line.descent;
  return TRUE;
}

}  // namespace pictora::gdi

namespace pictora::text {

bool LineCoverage(gdi::HFONT font, std::string_view utf8, const pixels::Rect& clip, Coverage* out) {
  // The shared pointer keeps the font alive through layout and rasterising, even if its handle is
  // deleted meanwhile.
  std::shared_ptr<gdi::Font> object = gdi::draw::Find<gdi::Font>(font, gdi::draw::Kind::kFont);
  if (object == nullptr) return false;
  LineLayout line;
  if (!gdi::Layout(*object, utf8, &line)) return false;
  *out = RasteriseLine(line, object->description().lfEscapement, clip);
  return true;
}

// Resolves the font if nothing has drawn with it yet, so the first call may carry the cost of the
// lookup.
bool FontAscent(gdi::HFONT font, double* ascent) {
  std::shared_ptr<gdi::Font> object = gdi::draw::Find<gdi::Font>(font, gdi::draw::Kind::kFont);
  if (object == nullptr) return false;
  const std::shared_ptr<const ResolvedFont> resolved = object->Resolved();
  if (resolved == nullptr) return false;
  *ascent = resolved->ascent();
  return true;
}

// The colour is read from the context at this point, so one coverage can be drawn in several
// colours. The background mode is not consulted.
gdi::BOOL DrawCoverage(gdi::HDC hdc, const Coverage& coverage, int32_t x, int32_t y) {
  std::optional<gdi::draw::Surface> target = gdi::draw::WriteSurface(hdc);
  if (!target) return gdi::FALSE;
  BlendCoverage(target->view, coverage, x, y, target->state.text_colour);
  return gdi::TRUE;
}

}  // namespace pictora::text
