// From a font description and a string to glyphs placed along a baseline: the faces a
// font resolves to, the character (em) size, the choice of a face for each character and
// HarfBuzz shaping of each run of characters that share a face.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/face_cache.h"
#include "platform/text/font_config.h"

namespace pictora::text {

// The largest character height or width drawn, in pixels: as large as a bitmap's side.
// Larger fonts draw nothing (coordinates of their outlines would leave the rasteriser's
// range).
constexpr double kMaxEmPixels = 65535.0;

// A face name at a size: the faces it resolves to (the chosen face, then fallback faces,
// each loaded only when a character needs it) and its scales. Shared by every font of the
// same description, and safe on any thread.
class ResolvedFont {
 public:
  // `height` and `width` as a font description gives them: a negative height is the em in
  // pixels, a positive one the cell (ascent plus descent), 0 means 16 pixels; a non-zero
  // width is the average character width. Null when no face loads or the size is beyond
  // kMaxEmPixels.
  static std::shared_ptr<const ResolvedFont> For(const std::string& family, int32_t height,
                                                 int32_t width);

  // 26.6 pixels per em, horizontally and vertically.
  int32_t x_scale() const { return x_scale_; }
  int32_t y_scale() const { return y_scale_; }
  // The chosen face's ascender and descender at this size, in pixels (descent negative).
  double ascent() const { return ascent_; }
  double descent() const { return descent_; }
  // The face at `i` of the chain, loading it on first use; null when it does not load.
  std::shared_ptr<LoadedFace> Face(size_t i) const;
  bool FaceHas(size_t i, char32_t c) const;
  // The first face of the chain that has `c` and loads, or npos.
  size_t FaceWith(char32_t c) const;

  static constexpr size_t npos = static_cast<size_t>(-1);

 private:
  ResolvedFont() = default;

  std::vector<FaceCandidate> candidates_;
  mutable std::vector<std::shared_ptr<LoadedFace>> faces_;
  mutable std::vector<bool> tried_;
  mutable std::mutex mutex_;
  int32_t x_scale_ = 0, y_scale_ = 0;
  double ascent_ = 0, descent_ = 0;
};

// A glyph at its pen position: 26.6 pixels along the baseline (x) and up from it (y).
struct PlacedGlyph {
  std::shared_ptr<LoadedFace> face;
  uint32_t glyph = 0;
  int64_t x = 0;
  int64_t y = 0;
};

struct LineLayout {
  std::vector<PlacedGlyph> glyphs;  // in visual order, left to right along the baseline
  int64_t advance = 0;              // 26.6 pixels
  int32_t x_scale = 0, y_scale = 0;
  double ascent = 0, descent = 0;
};

// Shapes `text` as one line in one direction (the direction of its first strong
// character's script: right to left for Arabic or Hebrew, else left to right). Characters
// the chosen face lacks come from the first fallback face that has them; a combining mark
// stays with its base character's face when that face has it.
LineLayout LayOutLine(const ResolvedFont& font, std::u32string_view text);

}  // namespace pictora::text
