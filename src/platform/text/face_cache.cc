#include "platform/text/face_cache.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <hb.h>

namespace pictora::text {
namespace {

std::mutex& LibraryMutex() {
  static std::mutex mutex;
  return mutex;
}

// Shaping fonts kept per face; a size beyond this many starts the cache afresh (fonts in
// use stay alive with their users).
constexpr size_t kShapingFontsPerFace = 64;
// Outlines kept per face before the cache starts afresh: a long line of distinct
// characters costs memory in proportion to itself, never more.
constexpr size_t kOutlinesPerFace = 8192;

}  // namespace

FT_Library SharedLibrary() {
  static FT_Library library = [] {
    FT_Library made = nullptr;
    if (FT_Init_FreeType(&made) != 0) made = nullptr;
    return made;
  }();
  return library;
}

std::shared_ptr<LoadedFace> LoadedFace::Get(const std::string& path, int32_t index) {
  static std::mutex mutex;
  static auto* faces = new std::map<std::pair<std::string, int32_t>, std::shared_ptr<LoadedFace>>();
  std::lock_guard lock(mutex);
  auto key = std::make_pair(path, index);
  auto found = faces->find(key);
  if (found != faces->end()) return found->second;
  std::shared_ptr<LoadedFace> face(new LoadedFace());
  if (!face->Load(path, index)) face = nullptr;
  (*faces)[key] = face;  // a face that did not load is not tried again
  return face;
}

bool LoadedFace::Load(const std::string& path, int32_t index) {
  FT_Library library = SharedLibrary();
  if (library == nullptr) return false;
  blob_ = hb_blob_create_from_file_or_fail(path.c_str());
  if (blob_ == nullptr) return false;
  unsigned int length = 0;
  const char* data = hb_blob_get_data(blob_, &length);
  {
    std::lock_guard lock(LibraryMutex());
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(data),
                           static_cast<FT_Long>(length), index, &ft_face_) != 0) {
      ft_face_ = nullptr;
      return false;
    }
  }
  if (!FT_IS_SCALABLE(ft_face_) || ft_face_->units_per_EM == 0) return false;
  hb_face_ = hb_face_create(blob_, static_cast<unsigned int>(index));
  hb_face_make_immutable(hb_face_);
  metrics_.units_per_em = ft_face_->units_per_EM;
  metrics_.ascender = ft_face_->ascender;
  metrics_.descender = ft_face_->descender;
  metrics_.x_min = static_cast<int32_t>(ft_face_->bbox.xMin);
  metrics_.y_min = static_cast<int32_t>(ft_face_->bbox.yMin);
  metrics_.x_max = static_cast<int32_t>(ft_face_->bbox.xMax);
  metrics_.y_max = static_cast<int32_t>(ft_face_->bbox.yMax);
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft_face_, FT_SFNT_OS2));
  metrics_.average_width =
      os2 != nullptr && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : metrics_.units_per_em / 2;
  return true;
}

LoadedFace::~LoadedFace() {
  shaping_fonts_.clear();
  if (hb_face_ != nullptr) hb_face_destroy(hb_face_);
  if (ft_face_ != nullptr) {
    std::lock_guard lock(LibraryMutex());
    FT_Done_Face(ft_face_);
  }
  if (blob_ != nullptr) hb_blob_destroy(blob_);
}

std::shared_ptr<hb_font_t> LoadedFace::ShapingFont(int32_t x_scale, int32_t y_scale) {
  std::lock_guard lock(mutex_);
  auto key = std::make_pair(x_scale, y_scale);
  auto found = shaping_fonts_.find(key);
  if (found != shaping_fonts_.end()) return found->second;
  if (shaping_fonts_.size() >= kShapingFontsPerFace) shaping_fonts_.clear();
  // HarfBuzz's own OpenType functions, unhinted: positions scale exactly with the size.
  hb_font_t* font = hb_font_create(hb_face_);
  hb_font_set_scale(font, x_scale, y_scale);
  hb_font_make_immutable(font);
  std::shared_ptr<hb_font_t> shared(font, hb_font_destroy);
  shaping_fonts_[key] = shared;
  return shared;
}

std::shared_ptr<const GlyphOutline> LoadedFace::Outline(uint32_t glyph) {
  std::lock_guard lock(mutex_);
  auto found = outlines_.find(glyph);
  if (found != outlines_.end()) return found->second;
  if (outlines_.size() >= kOutlinesPerFace) outlines_.clear();
  std::shared_ptr<GlyphOutline> outline;
  // Unscaled and unhinted: the outline as the font stores it, scaled and turned later in
  // one step, so every size and angle is the same shape.
  if (FT_Load_Glyph(ft_face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) ==
          0 &&
      ft_face_->glyph->format == FT_GLYPH_FORMAT_OUTLINE && ft_face_->glyph->outline.n_points > 0) {
    const FT_Outline& source = ft_face_->glyph->outline;
    outline = std::make_shared<GlyphOutline>();
    const auto points = static_cast<size_t>(source.n_points);
    outline->x.resize(points);
    outline->y.resize(points);
    outline->tags.assign(source.tags, source.tags + points);
    for (size_t i = 0; i < points; ++i) {
      outline->x[i] = static_cast<int32_t>(source.points[i].x);
      outline->y[i] = static_cast<int32_t>(source.points[i].y);
    }
    outline->contour_ends.assign(source.contours, source.contours + source.n_contours);
    outline->even_odd = (source.flags & FT_OUTLINE_EVEN_ODD_FILL) != 0;
  }
  outlines_[glyph] = outline;
  return outline;
}

}  // namespace pictora::text
