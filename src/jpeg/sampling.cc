#include "jpeg/sampling.h"

#include <algorithm>

#include "base/numeric.h"

namespace pictora::jpeg {
namespace {

// Block rows [first_row / 8, (first_row + rows) / 8) of the planes of components
// first..last, which share one plane size and whose row first_row is row 0 of `strip`.
// Each pixel row is converted into every component at once (the pixels read once, `band`
// holds 8 rows per component); then each component's block row is quantised into
// `blocks_row` (reused) and added to its coded plane while in cache.
void SampleBlockRows(const PlaneGeometry& plane, const pixels::ConstPixelView& strip,
                     int32_t first_row, int32_t rows, std::vector<Component>& components,
                     int32_t first, int32_t last, const std::array<QuantTable, 4>& quant,
                     const BlockKernels& kernels, std::vector<float>& band,
                     std::vector<int16_t>& blocks_row) {
  const auto width = static_cast<size_t>(plane.padded_width);
  const auto blocks = static_cast<size_t>(plane.blocks_across());
  const auto count = static_cast<size_t>(last) - static_cast<size_t>(first) + 1;
  for (int32_t r = first_row / 8; r < (first_row + rows) / 8; ++r) {
    for (int32_t y = 0; y < 8; ++y) {
      const uint8_t* pixels = strip.Row(8 * r + y - first_row);
      float* out[3];
      for (size_t c = 0; c < count; ++c)
        out[c] = band.data() + (8 * c + static_cast<size_t>(y)) * width;
      kernels.convert_rows(pixels, width, kColourWeights + first, out, count);
    }
    for (size_t c = 0; c < count; ++c) {
      Component& component = components[static_cast<size_t>(first) + c];
      kernels.encode_band(band.data() + 8 * c * width, width, blocks,
                          quant[component.tq].divisors.data(), blocks_row.data());
      component.plane.AppendRow(blocks_row.data(), kernels.ac_masks);
    }
  }
}

}  // namespace

CaptureSize CaptureSurfaceSize(int32_t width, int32_t height) {
  CaptureSize s;
  s.width8 = CheckedAdd(width, 7) & ~7;
  s.height8 = CheckedAdd(height, 7) & ~7;
  s.stride = CheckedAdd(CheckedMul(3, s.width8), 3) & ~3;
  CheckedMul(s.stride, s.height8);  // the image size must fit as well
  return s;
}

namespace {

// Components first..last whose planes have the same padded size, and the next of its rows
// to sample.
struct PlaneGroup {
  int32_t first = 0;
  int32_t last = 0;
  PlaneGeometry plane;
  int32_t next_row = 0;
};

// Planes of the same padded size share one capture, even when their own sizes differ.
std::vector<PlaneGroup> GroupEqualPlanes(const ComponentSet& set, int32_t width, int32_t height) {
  std::vector<PlaneGroup> groups;
  const auto count = static_cast<int32_t>(set.components.size());
  for (int32_t first = 0; first < count;) {
    PlaneGroup g;
    g.first = g.last = first;
    g.plane = PlaneGeometryOf(set.components[first], set.max_h, set.max_v, width, height);
    while (g.last + 1 < count) {
      const PlaneGeometry next =
          PlaneGeometryOf(set.components[g.last + 1], set.max_h, set.max_v, width, height);
      if (next.padded_width != g.plane.padded_width || next.padded_height != g.plane.padded_height)
        break;
      ++g.last;
    }
    groups.push_back(g);
    first = g.last + 1;
  }
  return groups;
}

// The group whose planes are the least far down (as a share of their height), the first
// of equals; null when every plane is done. Taking strips in this order keeps the groups
// level with each other, so the source rows one group reads are still in cache when the
// others come to them.
PlaneGroup* LeastAdvanced(std::vector<PlaneGroup>& groups) {
  PlaneGroup* pick = nullptr;
  for (PlaneGroup& g : groups) {
    if (g.next_row >= g.plane.padded_height) continue;
    if (pick == nullptr || int64_t{g.next_row} * pick->plane.padded_height <
                               int64_t{pick->next_row} * g.plane.padded_height) {
      pick = &g;
    }
  }
  return pick;
}

}  // namespace

void SamplePlanesInStrips(ComponentSet& set, const std::array<QuantTable, 4>& quant, int32_t width,
                          int32_t height, int32_t strip_rows, const StripCaptureFn& capture,
                          const BlockKernels& kernels) {
  const auto count = static_cast<int32_t>(set.components.size());
  for (int32_t i = 0; i < count; ++i) set.components[i].id = i + 1;
  std::vector<PlaneGroup> groups = GroupEqualPlanes(set, width, height);
  size_t widest = 0;
  for (const PlaneGroup& g : groups) {
    for (int32_t j = g.first; j <= g.last; ++j) {
      set.components[j].plane.Start(g.plane.blocks_across(), g.plane.blocks_down());
    }
    widest = std::max(widest, static_cast<size_t>(g.plane.padded_width));
  }
  std::vector<float> band(3 * 8 * widest);      // 8 rows of up to three components
  std::vector<int16_t> blocks_row(8 * widest);  // 64 coefficients for every 8 x 8 samples
  while (PlaneGroup* g = LeastAdvanced(groups)) {
    const int32_t row = g->next_row;
    const int32_t rows = std::min(strip_rows, g->plane.padded_height - row);
    SampleBlockRows(g->plane, capture(g->plane, row, rows), row, rows, set.components, g->first,
                    g->last, quant, kernels, band, blocks_row);
    g->next_row = row + rows;
  }
}

void SamplePlanes(ComponentSet& set, const std::array<QuantTable, 4>& quant, int32_t width,
                  int32_t height, const pixels::PixelView& surface, const CaptureFn& capture,
                  const BlockKernels& kernels) {
  // The whole surface is one strip: each plane is captured once, into its lowest rows.
  auto whole = [&](const PlaneGeometry& plane, int32_t, int32_t) {
    capture(plane);
    return surface.Sub(0, surface.height - plane.padded_height, plane.padded_width,
                       plane.padded_height);
  };
  SamplePlanesInStrips(set, quant, width, height, surface.height, whole, kernels);
}

}  // namespace pictora::jpeg
