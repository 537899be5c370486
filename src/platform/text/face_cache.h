// Loaded faces, shared by every font and every thread. A face is loaded the first time a
// line needs it and stays for the life of the process: its file is mapped once, HarfBuzz
// shapes with it and FreeType gives its outlines, which are kept in font units.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

typedef struct hb_face_t hb_face_t;
typedef struct hb_font_t hb_font_t;
typedef struct hb_blob_t hb_blob_t;
typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

namespace pictora::text {

// A glyph's outline in font units (y up), laid out as FreeType's FT_Outline holds it.
struct GlyphOutline {
  std::vector<int32_t> x, y;
  std::vector<char> tags;
  std::vector<int16_t> contour_ends;
  bool even_odd = false;  // filled by the even-odd rule instead of the non-zero rule
};

// The metrics of a face in font units.
struct FaceMetrics {
  int32_t units_per_em = 0;
  int32_t ascender = 0;   // above the baseline, positive
  int32_t descender = 0;  // below the baseline, negative
  int32_t average_width = 0;
  int32_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;  // the box of every glyph
};

class LoadedFace {
 public:
  // The face at `index` of the file at `path`, loaded on first use and shared; null when
  // the file cannot be read as a face.
  static std::shared_ptr<LoadedFace> Get(const std::string& path, int32_t index);
  ~LoadedFace();
  LoadedFace(const LoadedFace&) = delete;
  LoadedFace& operator=(const LoadedFace&) = delete;

  const FaceMetrics& metrics() const { return metrics_; }
  // A HarfBuzz font of this face at x_scale by y_scale units per em (26.6 pixels),
  // immutable and shared, so shaping with it is safe on any thread.
  std::shared_ptr<hb_font_t> ShapingFont(int32_t x_scale, int32_t y_scale);
  // The glyph's outline in font units, or null for a glyph without one (a space).
  std::shared_ptr<const GlyphOutline> Outline(uint32_t glyph);

 private:
  LoadedFace() = default;
  bool Load(const std::string& path, int32_t index);

  hb_blob_t* blob_ = nullptr;
  hb_face_t* hb_face_ = nullptr;
  FT_Face ft_face_ = nullptr;
  FaceMetrics metrics_;
  std::mutex mutex_;  // guards ft_face_ and the two caches
  std::unordered_map<uint32_t, std::shared_ptr<const GlyphOutline>> outlines_;
  std::map<std::pair<int32_t, int32_t>, std::shared_ptr<hb_font_t>> shaping_fonts_;
};

// The FreeType library every face and every rasterising shares (FreeType allows that as
// long as faces are made and released under a lock, which LoadedFace does).
FT_Library SharedLibrary();

}  // namespace pictora::text
