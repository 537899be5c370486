// Turns by a multiple of 90 degrees as a blocked transpose (or a straight copy) of the
// source into the window, choosing for every pixel exactly the source pixel the general
// mapping chooses.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "facade/rotate_draw.h"
#include "facade/rotate_kernels.h"

namespace pictora::facade {

// The terms RotateWindow makes once per column of the window (`across_x`, `across_y`).
struct ColumnTerms {
  std::vector<double> across_x, across_y;
};

// The mapping of a width x height source onto a side x side square at the angle, and the
// terms of the window's columns: what RotateWindow works with.
Mapping MappingOf(int32_t width, int32_t height, int32_t side, double angle_degrees);
ColumnTerms ColumnTermsOf(const SquareWindow& window, const Mapping& m);
// The part of the side x side square placed at (ox, oy) of `target` that lies on it;
// nothing when none does.
std::optional<SquareWindow> WindowOnTarget(const pixels::PixelView& target, int32_t ox, int32_t oy,
                                           int32_t side);

// True when `angle_degrees` is a whole multiple of 90.
bool IsQuarterTurn(double angle_degrees);

// Writes the window as RotateWindow's general path would and returns true, or returns
// false having written nothing when the rounding of the angle's sine and cosine makes one
// row or column of the window take more than two source positions (never seen; the
// general path then runs).
bool TransposeWindow(const pixels::ConstPixelView& source, const SquareWindow& window,
                     const Mapping& m, const ColumnTerms& columns, KeyColour key);

}  // namespace pictora::facade
