#include "jpeg/sampling.h"

#include <algorithm>

#include "base/numeric.h"

namespace pictora::jpeg {
namespace {

// Block rows [first_row / 8, (first_row + rows) / 8) of a plane, whose row first_row lies
// at device row `device_row` of the surface. Each block row is quantised into `blocks`
// (one row's worth, reused) and added to the component's coded plane while in cache.
void SampleBlockRows(const PlaneGeometry& plane, const CaptureSurface& surface,
                     int32_t device_row, int32_t first_row, int32_t rows,
                     const ColourWeights& weights, const float* divisors,
                     const BlockKernels& kernels, std::vector<float>& band,
                     std::vector<int16_t>& blocks_row, Component& component) {
  const auto width = static_cast<size_t>(plane.padded_width);
  const auto blocks = static_cast<size_t>(plane.blocks_across());
  for (int32_t r = first_row / 8; r < (first_row + rows) / 8; ++r) {
    for (int32_t y = 0; y < 8; ++y) {
      // Rows are bottom-up: device row d is memory row height8 - 1 - d.
      const int32_t device = device_row + 8 * r + y - first_row;
      const int32_t memory_row = surface.height8 - 1 - device;
      const uint8_t* pixels = surface.bits + static_cast<ptrdiff_t>(memory_row) * surface.stride;
      kernels.convert_row(pixels, width, weights, band.data() + y * width);
    }
    kernels.encode_band(band.data(), width, blocks, divisors, blocks_row.data());
    component.plane.AppendRow(blocks_row.data(), kernels.ac_masks);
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

void SamplePlanesInStrips(ComponentSet& set, const std::array<QuantTable, 4>& quant,
                          int32_t width, int32_t height, const CaptureSurface& strip,
                          const StripCaptureFn& capture, const BlockKernels& kernels) {
  const auto count = static_cast<int32_t>(set.components.size());
  for (int32_t i = 0; i < count; ++i) set.components[i].id = i + 1;
  std::vector<float> band;
  std::vector<int16_t> blocks_row;
  for (int32_t first = 0; first < count;) {
    const PlaneGeometry plane =
        PlaneGeometryOf(set.components[first], set.max_h, set.max_v, width, height);
    // Planes of the same padded size share one capture, even when their own sizes differ.
    int32_t last = first;
    while (last + 1 < count) {
      const PlaneGeometry next =
          PlaneGeometryOf(set.components[last + 1], set.max_h, set.max_v, width, height);
      if (next.padded_width != plane.padded_width || next.padded_height != plane.padded_height) break;
      ++last;
    }
    for (int32_t j = first; j <= last; ++j) {
      Component& c = set.components[j];
      c.plane.Start(plane.blocks_across(), plane.blocks_down());
    }
    band.resize(8 * static_cast<size_t>(plane.padded_width));
    blocks_row.resize(band.size());  // 64 coefficients for every 8 x 8 samples
    for (int32_t row = 0; row < plane.padded_height; row += strip.height8) {
      const int32_t rows = std::min(strip.height8, plane.padded_height - row);
      const StripView view = capture(plane, row, rows);
      for (int32_t j = first; j <= last; ++j) {
        Component& c = set.components[j];
        SampleBlockRows(plane, view.surface, view.device_row, row, rows, kColourWeights[j],
                        quant[c.tq].divisors.data(), kernels, band, blocks_row, c);
      }
    }
    first = last + 1;
  }
}

void SamplePlanes(ComponentSet& set, const std::array<QuantTable, 4>& quant, int32_t width,
                  int32_t height, const CaptureSurface& surface, const CaptureFn& capture,
                  const BlockKernels& kernels) {
  // The whole surface is one strip: each plane is captured once, into its lowest rows.
  auto whole = [&](const PlaneGeometry& plane, int32_t, int32_t) {
    capture(plane);
    return StripView{surface, surface.height8 - plane.padded_height};
  };
  SamplePlanesInStrips(set, quant, width, height, surface, whole, kernels);
}

}  // namespace pictora::jpeg
