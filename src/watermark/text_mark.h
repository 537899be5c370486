// The text watermark: the font description, the shadow passes with their offsets and
// weights, and the drawing of the shadow and the text onto a canvas, all blended with
// BlendHDC keyed on white.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gdi.h"

namespace pictora::watermark {

// The font description for the object's settings: height and average width as
// round(setting x (-20) x 3 / twips_per_pixel) when positive (else 0), the escapement in
// tenths of a degree when `rotate` is positive, DEFAULT_CHARSET, the face name cut to
// the 31 bytes the field holds (at a character boundary; CreateFontIndirectWithFaceA
// takes the whole name). Every other field 0. Throws 6 when a value does not fit.
gdi::LOGFONTA TextMarkFont(int32_t height, int32_t width, int32_t rotate, int32_t twips_per_pixel,
                           std::string_view face_name);

// N = blur + 1 passes and the offset (dx, dy) they count down from: dx = round(distance x
// cos(angle) + N), dy = round(distance x sin(angle) + N), with pi taken as 3.1415926.
struct ShadowGeometry {
  int32_t passes = 0;
  int32_t dx = 0, dy = 0;
};
// Throws 6 when N or an offset does not fit 32 bits.
ShadowGeometry ShadowGeometryOf(int32_t angle, int32_t distance, int32_t blur);

// Pass i (1 to N) at offset (dx - i, dy - i) with weight w(i): step = round(100 / N) and
// h = step x i as 16-bit integers, p = round(h x 2.55) as a 16-bit integer, w =
// round((opacity / 100) x p). Throws 6 when N is 32767 or more (the pass counter is 16
// bits) or any weight leaves 0 to 255. No passes when N < 1.
struct ShadowPass {
  int32_t dx = 0, dy = 0;
  uint8_t weight = 0;
  // i. The pass's place is summed as (x + (dx + i)) - i, the reference point plus the
  // geometry's offset first: a sum that leaves 32 bits there fails even when the pass's
  // own offset would bring it back.
  int32_t number = 0;
};
std::vector<ShadowPass> ShadowPasses(const ShadowGeometry& geometry, int32_t opacity);

// What is drawn: `text` with its reference point at (x, y), under it each pass in order
// at (x + pass.dx, y + pass.dy) in `shade_colour` on a white shadow layer blended onto the
// text layer by the pass weight, then the text layer blended onto the canvas by
// `text_weight`. Colours 0x00BBGGRR.
struct TextMark {
  std::string_view text;
  gdi::COLORREF text_colour = 0;
  gdi::COLORREF shade_colour = 0;
  int32_t x = 0, y = 0;
  uint8_t text_weight = 255;
  std::vector<ShadowPass> passes;
};

// Draws `mark` in `font` onto the bitmap of `canvas`. The result is byte for byte what
// full-size layers would give (a text layer copied from the whole canvas, a shadow layer
// cleared to white for every pass, every blend over the whole canvas), but only the
// rectangle the text and its passes can reach is copied, drawn and blended: pixels a
// layer leaves white are never blended and a pixel mixed with itself stays itself. The
// line is rasterised once; a pass of weight 0 is skipped. Throws 6 for a font larger than
// the text engine draws, 7 when memory runs out.
void DrawTextMark(gdi::HDC canvas, gdi::HFONT font, const TextMark& mark);
// The rows [first, second) of a width x height canvas that DrawTextMark can change (none
// when first == second), with DrawTextMark's failures. DrawTextMark onto a bitmap holding
// some of those rows, `mark` moved up by as many, changes them exactly as it changes them
// on the whole canvas: what a pixel becomes depends only on it and the line's coverage.
std::pair<int32_t, int32_t> TextMarkRows(int32_t width, int32_t height, gdi::HFONT font,
                                         const TextMark& mark);

}  // namespace pictora::watermark
