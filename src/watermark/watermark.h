// Watermarking: mixing pixel words, blending one drawing context's rectangle into
// another's with a key colour, a weight and an optional mask.
//
// A pixel word is a 32-bit pixel as 32-bit bitmaps store it: blue in bits 0 to 7, green in
// 8 to 15, red in 16 to 23, bits 24 to 31 no colour (0x00RRGGBB). Key colours are given in
// this order and compared with a word's low 24 bits.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi.h"
#include "platform/picture.h"

namespace pictora::watermark {

// An opacity percentage as a weight: round(percent x 2.55), with 2.55 the nearest double
// (slightly below 2.55); throws 6 outside 0 to 255.
inline constexpr double kOpacityToWeight = 2.55;
uint8_t OpacityWeight(int32_t percent);

// Destination word d mixed with source word s by weight a (0 keeps d, 255 takes s, each
// whole with bits 24 to 31). In between, with b = 255 - a and t = b * d + a * s per
// channel: red and green are t / 255 truncated, blue t / 255 rounded to nearest, bits 24
// to 31 zero.
uint32_t MixColor(uint32_t d, uint32_t s, uint8_t a);

// The w x h rectangle at (src_x, src_y) of `source` mixed into the rectangle at (dest_x,
// dest_y) of `dest` by `weight`; source pixels whose low 24 bits equal `key` are not drawn
// (a key with any of bits 24 to 31 set matches nothing). Each rectangle is read in one
// piece as pixel words and the result written back in one piece, clipped to the
// destination's bitmap: only the overlap changes. Source pixels outside the source's
// bitmap read as 0. Weight 0 or an empty rectangle does nothing. Throws failure 7 when
// memory for the rectangles cannot be had.
void BlendHDC(gdi::HDC dest, int32_t dest_x, int32_t dest_y, int32_t w, int32_t h, gdi::HDC source,
              int32_t src_x, int32_t src_y, uint8_t weight, uint32_t key);

// BlendHDC with a per-pixel weight from the w x h rectangle at (0, 0) of `mask`: the mask
// word's blue byte m fades the source in first, s' = MixColor(d, s, m), then d =
// MixColor(d, s', weight). The key is tested on the source's own word, before the mask.
// Mask pixels outside the mask's bitmap read as 0, so they leave the destination as it is.
void BlendHDCMasked(gdi::HDC dest, int32_t dest_x, int32_t dest_y, int32_t w, int32_t h,
                    gdi::HDC source, int32_t src_x, int32_t src_y, uint8_t weight, uint32_t key,
                    gdi::HDC mask);

// Draws the PNG file `png_file` onto the bitmap selected into `canvas`, its top-left corner
// at (x, y), clipped at every edge, through the PNG's own alpha a (0 to 255) and an opacity
// percentage op: each channel becomes (d * (25500 - a * op) + s * a * op) / 25500 rounded
// half up, d the canvas value and s the PNG's. Any PNG the picture reader takes is drawn
// (palette with transparency, grey with alpha, 16-bit samples rounded to 8 bits). Throws
// failure 6 for an opacity outside 0 to 100, 52 for an empty name, 53 for a missing file,
// 481 for a file that is no PNG picture we read (or one over the pixel limit), and the
// file failure of a file that cannot be read. Nothing is drawn when it throws.
void DrawPng(const std::string& png_file, gdi::HDC canvas, int32_t x, int32_t y, int32_t opacity);
// DrawPng in two steps, for drawing one PNG onto several bitmaps (bands of a picture): the
// file read and checked with its opacity (DrawPng's failures), then drawn.
struct PngMark {
  picture::AlphaPicture png;
  int32_t opacity;
};
PngMark LoadPngMark(const std::string& png_file, int32_t opacity);
void DrawPngMark(const PngMark& mark, gdi::HDC canvas, int32_t x, int32_t y);

}  // namespace pictora::watermark
