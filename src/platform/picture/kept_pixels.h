// The rows KeptPixels holds, and the deferred source that reads from it and fills it.
#pragma once

#include <cstdint>
#include <memory>

#include "base/limits.h"
#include "base/zeroed_memory.h"
#include "platform/bitmap_pixels.h"
#include "platform/picture.h"
#include "platform/pixels.h"

namespace pictora::picture {

// One scale of a picture: 24-bit B,G,R rows, bottom-up, `stride` bytes apart (3 * width
// padded to 4, the padding zero), decoded under `limits`.
struct KeptPixels::Rows {
  uint32_t denominator = 1;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t stride = 0;
  ResourceLimits limits;
  ZeroedBytes bits;

  uint64_t bytes() const { return uint64_t{stride} * static_cast<uint64_t>(height); }
  pixels::ConstPixelView View() const;
};

// `inner`, the pixels of the width x height picture of `bytes`, served from `kept` where it
// holds them (the whole picture read where it lies, a reduced decode copied out), and with
// what it decodes whole offered there when `keeping` allows it: the whole picture, decoded
// into memory of its own when something reads it, or a copy of a reduced decode. Every
// decode is counted there. Pixels the inner source already holds in memory (a plain BMP)
// are never kept.
std::unique_ptr<gdi::DeferredPixels> KeepingPixels(std::unique_ptr<gdi::DeferredPixels> inner,
                                                   SharedBytes bytes, int32_t width, int32_t height,
                                                   std::shared_ptr<KeptPixels> kept,
                                                   Keeping keeping);

}  // namespace pictora::picture
