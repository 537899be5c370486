/*
 * Turns a font description and a string into positioned glyphs. ResolvedFont::For settles the
 * chain of candidate faces and the scales, and keeps the outcome for later calls. LayOutLine then
 * finds one direction for the whole line, cuts the text into runs that share a face and shapes
 * them in visual order, each starting where the pen stopped after the one before. Runs name faces
 * by their index in the chain, so they are meaningful only with the font that produced them.
 */
#include "platform/text/line_layout.h"

#include <hb.h>

#include <cmath>
#include <map>
#include <tuple>

namespace pictora::text {
namespace {

constexpr size_t kResolvedFontsKept = 256;

// The em in pixels for a font description's height, given the chosen face's metrics.
double EmHeight(int32_t height, const FaceMetrics& m) {
  if (height == 0) return 16.0;
  if (height < 0) return -static_cast<double>(height);
  // A positive height covers the whole cell, so the em is a share of it: with 1000 units per em,
  // ascender 900 and descender -350, a height of 20 gives 20 x 1000 / 1250 = 16.
  const double cell = static_cast<double>(m.ascender) - m.descender;
  return cell > 0 ? height * static_cast<double>(m.units_per_em) / cell
                  : static_cast<double>(height);
}

// Scales so that the average character gets the width: 10 pixels for an average of 500 units in a
// 1000-unit em gives a horizontal em of 20. The sign is ignored.
double EmWidth(int32_t width, double em, const FaceMetrics& m) {
  if (width == 0) return em;
  return std::fabs(static_cast<double>(width)) * m.units_per_em / m.average_width;
}

bool IsMark(char32_t c) {
  switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
      return true;
    default:
      return false;
  }
}

// A fixed language, so that the locale never changes shaping.
hb_language_t Language() {
  static hb_language_t language = hb_language_from_string("en", -1);
  return language;
}

struct Run {
  size_t face;
  size_t start;
  size_t length;
};

std::vector<Run> RunsByFace(const ResolvedFont& font, std::u32string_view text) {
  std::vector<Run> runs;
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    // A mark stays in the current run even if an earlier face of the chain has it too, since
    // HarfBuzz can attach it to its base only within one run.
    if (!runs.empty() && IsMark(c)) {
      if (font.FaceHas(runs.back().face, c)) {
        ++runs.back().length;
        continue;
      }
    }
    size_t face = font.FaceWith(c);
    if (face == ResolvedFont::npos) face = 0;  // no face has it: the chosen face's box
    if (!runs.empty() && runs.back().face == face) {
      ++runs.back().length;
    } else {
      runs.push_back({face, i, 1});
    }
  }
  return runs;
}

hb_direction_t LineDirection(std::u32string_view text) {
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()),
                      static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
  hb_buffer_set_language(buffer, Language());
  hb_buffer_guess_segment_properties(buffer);
  const hb_direction_t direction = hb_buffer_get_direction(buffer);
  hb_buffer_destroy(buffer);
  return direction == HB_DIRECTION_RTL ? HB_DIRECTION_RTL : HB_DIRECTION_LTR;
}

void ShapeRun(const ResolvedFont& font, std::u32string_view text, const Run& run,
              hb_direction_t direction, LineLayout* line) {
  std::shared_ptr<LoadedFace> face = font.Face(run.face);
  if (face == nullptr) return;
  std::shared_ptr<hb_font_t> shaping = face->ShapingFont(font.x_scale(), font.y_scale());
  hb_buffer_t* buffer = hb_buffer_create();
  // The whole line is the context, so shaping at a run's ends sees its neighbours.
  hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()),
                      static_cast<int>(text.size()), static_cast<unsigned>(run.start),
                      static_cast<int>(run.length));
  // Set before the guess, which fills in only what is still unset: here the script, taken from the
  // run's own characters.
  hb_buffer_set_direction(buffer, direction);
  hb_buffer_set_language(buffer, Language());
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(shaping.get(), buffer, nullptr, 0);
  unsigned int count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &count);
  // After shaping, codepoint holds a glyph index. Offsets shift just the one glyph: with the pen
  // at 640, an offset of -32 and an advance of 512, the glyph lands at 608 and the pen moves to
  // 1152.
  for (unsigned int i = 0; i < count; ++i) {
    line->glyphs.push_back(
        {face, info[i].codepoint, line->advance + position[i].x_offset, position[i].y_offset});
    line->advance += position[i].x_advance;
  }
  hb_buffer_destroy(buffer);
}

}  // namespace

std::shared_ptr<const ResolvedFont> ResolvedFont::For(const std::string& family, int32_t height,
                                                      int32_t width) {
  static std::mutex mutex;
  static auto* fonts = new std::map<std::tuple<std::string, int32_t, int32_t>,
                                    std::shared_ptr<const ResolvedFont>>();
  auto key = std::make_tuple(family, height, width);
  {
    // Not held while resolving, so two threads may build the same font at once; the later result
    // then replaces the earlier one.
    std::lock_guard lock(mutex);
    auto found = fonts->find(key);
    if (found != fonts->end()) return found->second;
  }
  std::shared_ptr<ResolvedFont> font(new ResolvedFont());
  font->candidates_ = FacesFor(family);
  font->faces_.resize(font->candidates_.size());
  font->tried_.resize(font->candidates_.size());
  std::shared_ptr<LoadedFace> chosen;
  for (size_t i = 0; i < font->candidates_.size() && chosen == nullptr; ++i) chosen = font->Face(i);
  std::shared_ptr<const ResolvedFont> result;
  if (chosen != nullptr) {
    const FaceMetrics& m = chosen->metrics();
    const double em = EmHeight(height, m);
    const double em_x = EmWidth(width, em, m);
    if (em > 0 && em <= kMaxEmPixels && em_x > 0 && em_x <= kMaxEmPixels) {
      font->x_scale_ = static_cast<int32_t>(std::nearbyint(em_x * 64));
      font->y_scale_ = static_cast<int32_t>(std::nearbyint(em * 64));
      // An em below 1/128 pixel rounds to a scale of 0 and gives no font.
      if (font->x_scale_ > 0 && font->y_scale_ > 0) {
        const double pixels_per_unit = font->y_scale_ / 64.0 / m.units_per_em;
        font->ascent_ = m.ascender * pixels_per_unit;
        font->descent_ = m.descender * pixels_per_unit;
        result = font;
      }
    }
  }
  std::lock_guard lock(mutex);
  // Clearing the map leaves fonts in use alive with their holders. Null results are stored too, so
  // a failed description is not resolved again while its entry lasts.
  if (fonts->size() >= kResolvedFontsKept) fonts->clear();
  (*fonts)[key] = result;
  return result;
}

std::shared_ptr<LoadedFace> ResolvedFont::Face(size_t i) const {
  std::lock_guard lock(mutex_);
  if (i >= candidates_.size()) return nullptr;
  if (!tried_[i]) {
    tried_[i] = true;
    faces_[i] = LoadedFace::Get(candidates_[i].path(), candidates_[i].index());
  }
  return faces_[i];
}

bool ResolvedFont::FaceHas(size_t i, char32_t c) const {
  return i < candidates_.size() && candidates_[i].HasCharacter(c);
}

size_t ResolvedFont::FaceWith(char32_t c) const {
  for (size_t i = 0; i < candidates_.size(); ++i) {
    // The character set is checked first, so a face is loaded only if it could supply the
    // character.
    if (candidates_[i].HasCharacter(c) && Face(i) != nullptr) return i;
  }
  return npos;
}

LineLayout LayOutLine(const ResolvedFont& font, std::u32string_view text) {
  LineLayout line;
  line.x_scale = font.x_scale();
  line.y_scale = font.y_scale();
  line.ascent = font.ascent();
  line.descent = font.descent();
  if (text.empty()) return line;
  const hb_direction_t direction = LineDirection(text);
  std::vector<Run> runs = RunsByFace(font, text);
  // HarfBuzz returns a run's glyphs left to right even for right-to-left text, so the runs must be
  // taken backwards: the last run of the text gets the left end.
  if (direction == HB_DIRECTION_RTL) {
    for (auto run = runs.rbegin(); run != runs.rend(); ++run)
      ShapeRun(font, text, *run, direction, &line);
  } else {
    for (const Run& run : runs) ShapeRun(font, text, run, direction, &line);
  }
  return line;
}

}  // namespace pictora::text
