// The text engine's kernels for code that draws the same line many times (the text
// watermark's shadow passes): the grey levels of a line are made once and blended where
// and as often as needed, exactly as TextOutA would draw them. The drawing calls
// themselves (CreateFontIndirectA, SelectObject of a font, SetTextColor, SetBkMode,
// TextOutA) are declared with the others in platform/gdi.h.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/gdi.h"

namespace pictora::text {

// The grey levels (0 = not covered, 255 = fully covered) of a line of text drawn with its
// reference point (the top-left of its character cell) at (0, 0): `width` x `height`
// levels, row by row, whose top-left pixel is at (left, top) from the reference point.
struct Coverage {
  int32_t left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> levels;
  bool empty() const { return width <= 0 || height <= 0; }
  pixels::Rect bounds() const { return pixels::Rect::Sized(left, top, width, height); }
};

// The coverage of `utf8` in the font `font` (as CreateFontIndirectA made it: face, size,
// escapement), keeping only the pixels inside `clip` (relative to the reference point).
// The levels of a pixel do not depend on `clip`. False for a bad font handle, a font
// larger than the engine draws or a line of more than a million characters.
bool LineCoverage(gdi::HFONT font, std::string_view utf8, const pixels::Rect& clip, Coverage* out);

// The ascent of the font's chosen face at its size, in pixels: how far below the reference
// point the baseline lies. False for a bad font handle.
bool FontAscent(gdi::HFONT font, double* ascent);

// Blends `coverage` with its reference point at (x, y) into the bitmap selected into
// `hdc`, in the context's text colour: each channel becomes
// round((c x text + (255 - c) x pixel) / 255), so only covered pixels change and fully
// covered ones take the text colour exactly. Clipped to the bitmap. This is what TextOutA
// does with the background mode TRANSPARENT.
gdi::BOOL DrawCoverage(gdi::HDC hdc, const Coverage& coverage, int32_t x, int32_t y);

}  // namespace pictora::text
