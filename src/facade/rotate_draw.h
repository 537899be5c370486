// RotateDraw: turns a bitmap about a centre point onto a target context by nearest-pixel
// inverse mapping. The platform only supplies the pixels and takes them back; the mapping
// itself is the kernel RotateRows, which works on 24-bit pixel views.
#pragma once

#include <cstdint>

#include "facade/rotate_kernels.h"
#include "platform/gdi.h"
#include "platform/pixels.h"

namespace pictora::facade {

// A source pixel of exactly these bytes is not copied when `skip` is set.
struct KeyColour {
  uint8_t blue;
  uint8_t green;
  uint8_t red;
  bool skip;
};

// The key of RotateDraw's `colour` (0x00BBGGRR) and `flags`.
KeyColour KeyColourOf(int32_t colour, int32_t flags);

// Side of the square that holds the picture at any angle: R(sqrt(H^2 + W^2) + 2).
int32_t WorkingSquareSide(int32_t width, int32_t height);

// For every pixel of the 24-bit square (width == height == D), the source pixel it maps back
// to at `angle_degrees` (positive turns clockwise on screen) replaces it, unless that lies
// outside the source or is of the key colour. The square's centre is the source's centre.
// The mapping counts rows from the bottom of each picture, as the platform's bitmaps store
// them. The source is only read.
void RotateRows(const pixels::ConstPixelView& source, const pixels::PixelView& square,
                double angle_degrees, KeyColour key);

// The part of a side x side square that is kept: columns [x0, x0 + out.width) and rows
// [y0, y0 + out.height) of it, counted from its top, held in the 24-bit view `out`.
struct SquareWindow {
  pixels::PixelView out;
  int32_t x0;
  int32_t y0;
  int32_t side;
};
// RotateRows for the pixels of the window only; each gets exactly what RotateRows gives
// it, with either table of kernels.
void RotateWindow(const pixels::ConstPixelView& source, const SquareWindow& window,
                  double angle_degrees, KeyColour key,
                  const RotateKernels& kernels = SelectedRotateKernels());

// Draws bitmap `bmp` (selected into `src`) turned by `angle_degrees` about (xc, yc) of
// `dst`. `colour` is 0x00BBGGRR; flags bit 0 skips source pixels of exactly that colour.
// Draws nothing when the platform cannot describe the bitmap; fails with 7 when the
// working square is needed (the target is not a separate 24-bit bitmap) and cannot be made (it
// would otherwise leave the target unturned and report success), with 6 when a rounding or a buffer
// size does not fit 32 bits.
void RotateDraw(gdi::HDC dst, int32_t xc, int32_t yc, gdi::HDC src, gdi::HBITMAP bmp,
                int32_t colour, double angle_degrees, int32_t flags);

}  // namespace pictora::facade
