// The per-row step of the rotation mapping, with a scalar definition and a vectorised twin
// that gives the same results.
#pragma once

#include <cstdint>

namespace pictora::facade {

// What the mapping of one rotation needs: cosine and sine of the angle, half the square's
// side, half the source's width and height, and the source's width and height.
struct Mapping {
  double cs, sn, half_side, half_w, half_h, w, h;
};

// The v of a square row counted from the top: the mapping counts rows from the bottom.
inline double SquareRowTerm(int32_t side, int32_t row_from_top, double half_side) {
  return (side - 1 - row_from_top) - half_side;
}

// Source positions of n pixels of one square row: pixel k maps to (x[k], y[k]), or
// x[k] = -1 when its nearest source pixel lies outside the source. The arithmetic per
// pixel is the plain mapping's, ((u cos + W/2) - v sin, (u sin + H/2) + v cos) rounded
// half up, with the terms of u made once per column (`across_x`, `across_y`) and those of
// v once per row: the same operations on the same values, so the same doubles.
// floor(t) >= 0 and floor(t) < W hold exactly when t >= 0 and t < W, so the tests need no
// floor, and truncation then gives floor(t).
void MapRowScalar(const double* across_x, const double* across_y, int32_t n, double v_sin,
                  double v_cos, const Mapping& m, int32_t* x, int32_t* y);
void MapRowVector(const double* across_x, const double* across_y, int32_t n, double v_sin,
                  double v_cos, const Mapping& m, int32_t* x, int32_t* y);

// The mapping's kernels as RotateWindow runs them: the scalar twin or the vectorised one.
// SelectedRotateKernels is chosen once (base/simd_policy.h).
struct RotateKernels {
  decltype(&MapRowScalar) map_row;
};
RotateKernels ScalarRotateKernels();
RotateKernels VectorRotateKernels();
const RotateKernels& SelectedRotateKernels();

}  // namespace pictora::facade
