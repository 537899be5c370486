#include "jpeg/sampling.h"

#include "base/numeric.h"
#include "jpeg/symbol_counts.h"

namespace pictora::jpeg {
namespace {

// One plane from the surface's lowest padded_height rows, block row by block row, and its
// summary for the Huffman passes while each block row is still in cache.
void SamplePlane(const PlaneGeometry& plane, const CaptureSurface& surface,
                 const ColourWeights& weights, const float* divisors, const BlockKernels& kernels,
                 Component& component) {
  const auto width = static_cast<size_t>(plane.padded_width);
  const auto blocks = static_cast<size_t>(plane.blocks_across());
  CoefficientPlane& coefficients = component.coefficients;
  coefficients = CoefficientPlane(static_cast<size_t>(plane.sample_count()));
  StartSummary(coefficients.size() / 64, component.summary);
  std::vector<float> band(8 * width);
  for (int32_t r = 0; r < plane.blocks_down(); ++r) {
    for (int32_t y = 0; y < 8; ++y) {
      // Plane row 8r + y is device row height8 - padded_height + 8r + y; rows are bottom-up.
      const int32_t memory_row = plane.padded_height - 1 - (8 * r + y);
      const uint8_t* pixels = surface.bits + static_cast<size_t>(memory_row) * surface.stride;
      kernels.convert_row(pixels, width, weights, band.data() + y * width);
    }
    kernels.encode_band(band.data(), width, blocks, divisors,
                        coefficients.data() + static_cast<size_t>(r) * blocks * 64);
    SummariseBlocks(coefficients.data(), static_cast<size_t>(r) * blocks, blocks, kernels,
                    component.summary);
  }
}

}  // namespace

CaptureSurface CaptureSurfaceSize(int32_t width, int32_t height) {
  CaptureSurface s;
  s.width8 = CheckedAdd(width, 7) & ~7;
  s.height8 = CheckedAdd(height, 7) & ~7;
  s.stride = CheckedAdd(CheckedMul(3, s.width8), 3) & ~3;
  CheckedMul(s.stride, s.height8);  // the image size must fit as well
  return s;
}

void SamplePlanes(ComponentSet& set, const std::array<QuantTable, 4>& quant, int32_t width,
                  int32_t height, const CaptureSurface& surface, const CaptureFn& capture,
                  const BlockKernels& kernels) {
  int32_t captured_width = 0;
  int32_t captured_height = 0;
  for (size_t i = 0; i < set.components.size(); ++i) {
    Component& c = set.components[i];
    c.id = static_cast<int32_t>(i) + 1;
    const PlaneGeometry plane = PlaneGeometryOf(c, set.max_h, set.max_v, width, height);
    // Planes of the same padded size share one capture, even when their own sizes differ.
    if (plane.padded_width != captured_width || plane.padded_height != captured_height) {
      capture(plane);
      captured_width = plane.padded_width;
      captured_height = plane.padded_height;
    }
    SamplePlane(plane, surface, kColourWeights[i], quant[c.tq].divisors.data(), kernels, c);
  }
}

}  // namespace pictora::jpeg
