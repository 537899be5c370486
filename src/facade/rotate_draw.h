// RotateDraw: turns a bitmap about a centre point onto a target context by nearest-pixel
// inverse mapping. The platform only supplies the pixels and takes them back; the mapping
// itself is the kernel RotateRows, which works on plain 24-bit rows.
#pragma once

#include <cstdint>

#include "platform/gdi.h"

namespace pictora::facade {

// 24-bit rows, bytes blue, green, red, `stride` bytes apart (a multiple of 4), stored from
// the bottom of the picture upwards: row r is picture row height - 1 - r from the top.
struct Rows24 {
  uint8_t* data;
  int32_t width;
  int32_t height;
  uint32_t stride;
};

struct ConstRows24 {
  const uint8_t* data;
  int32_t width;
  int32_t height;
  uint32_t stride;
};

// A source pixel of exactly these bytes is not copied when `skip` is set.
struct KeyColour {
  uint8_t blue;
  uint8_t green;
  uint8_t red;
  bool skip;
};

// Side of the square that holds the picture at any angle: R(sqrt(H^2 + W^2) + 2).
int32_t WorkingSquareSide(int32_t width, int32_t height);

// For every pixel of the square (width == height == D), the source pixel it maps back to
// at `angle_degrees` (positive turns clockwise on screen) replaces it, unless that lies
// outside the source or is of the key colour. The square's centre is the source's centre.
void RotateRows(ConstRows24 source, Rows24 square, double angle_degrees, KeyColour key);

// The part of a side x side square that is kept: columns [x0, x0 + out.width) and rows
// [y0, y0 + out.height) of it, rows counted from the bottom, held in `out`.
struct SquareWindow {
  Rows24 out;
  int32_t x0;
  int32_t y0;
  int32_t side;
};
// RotateRows for the pixels of the window only; each gets exactly what RotateRows gives
// it. `vectorised` false runs the scalar twin of the mapping.
void RotateWindow(ConstRows24 source, SquareWindow window, double angle_degrees, KeyColour key,
                  bool vectorised = true);

// Draws bitmap `bmp` (selected into `src`) turned by `angle_degrees` about (xc, yc) of
// `dst`. `colour` is 0x00BBGGRR; flags bit 0 skips source pixels of exactly that colour.
// Draws nothing when the platform cannot describe the bitmap or make the working square;
// fails with 6 when a rounding or a buffer size does not fit 32 bits.
void RotateDraw(gdi::HDC dst, int32_t xc, int32_t yc, gdi::HDC src, gdi::HBITMAP bmp,
                int32_t colour, double angle_degrees, int32_t flags);

}  // namespace pictora::facade
