// The colour components of a picture: their sampling factors, the size of their planes,
// and how they are grouped into scans.
#pragma once

#include <cstdint>
#include <vector>

#include "jpeg/coded_plane.h"

namespace pictora::jpeg {

struct Component {
  int32_t id = 0;  // 1, 2, 3 once sampled; 0 before
  int32_t h = 1;
  int32_t v = 1;
  int32_t tq = 0;  // quantisation table: 0 for component 0, 1 for the others
  // The quantised blocks, as the scans code them; empty before sampling.
  CodedPlane plane;
};

struct ComponentSet {
  std::vector<Component> components;
  int32_t max_h = 1;
  int32_t max_v = 1;
};

// Three components (Y, Cb, Cr) from six factors 1-4, or one grey component when the last
// four are all zero. A factor out of range fails with "Invalid Sampling Value".
ComponentSet MakeComponents(int32_t h1, int32_t v1, int32_t h2, int32_t v2, int32_t h3, int32_t v3);

// The size of a component's plane for a picture of width x height: w x h samples, padded
// to whole blocks as padded_width x padded_height.
struct PlaneGeometry {
  int32_t width = 0;
  int32_t height = 0;
  int32_t padded_width = 0;
  int32_t padded_height = 0;
  int32_t blocks_across() const { return padded_width / 8; }
  int32_t blocks_down() const { return padded_height / 8; }
  int64_t sample_count() const { return int64_t{padded_width} * padded_height; }
};
PlaneGeometry PlaneGeometryOf(const Component& c, int32_t max_h, int32_t max_v, int32_t width,
                              int32_t height);

// A run of components first..last coded as one scan (interleaved when it holds several).
struct ScanGroup {
  int32_t first = 0;
  int32_t last = 0;
  bool interleaved() const { return last > first; }
};
// Groups components in order: a scan takes up to three components whose H x V sum to at
// most 10; a component that alone passes 10 is a scan of its own.
std::vector<ScanGroup> GroupIntoScans(const std::vector<Component>& components);

}  // namespace pictora::jpeg
