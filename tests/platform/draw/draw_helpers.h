// Small fixtures for the drawing layer tests: DIB sections selected into contexts, and
// pixel access that knows the layout independently of the code under test.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "platform/gdi.h"

namespace pictora::gdi::testing {

// The first byte of a bitmap's pixel memory, made first as for a write, or nullptr without
// pixels: for a test that inspects or sets pixels from its one thread, after the access
// (and its lock) has gone.
inline uint8_t* BitmapBits(HBITMAP bitmap) {
  const PixelAccess pixels = PixelAccess::Write(bitmap);
  if (!pixels.ok()) return nullptr;
  const pixels::PixelView& v = pixels.writable();
  return v.stride < 0 ? v.Row(v.height - 1) : v.top;
}

// A DIB section of w x h at `bpp`, selected into its own memory context.
struct Canvas {
  HDC dc = 0;
  HBITMAP bitmap = 0;
  HGDIOBJ previous = 0;
  uint8_t* bits = nullptr;
  int32_t width = 0, height = 0, bpp = 0;
  bool top_down = false;
  uint32_t stride = 0;

  Canvas(int32_t w, int32_t h, int32_t bits_per_pixel, bool top = false,
         const std::vector<RGBQUAD>& palette = {}, const uint32_t* masks = nullptr)
      : width(w), height(h), bpp(bits_per_pixel), top_down(top) {
    BITMAPINFO256 info{};
    info.bmiHeader = MakeBitmapHeader(w, top ? -h : h, static_cast<uint16_t>(bits_per_pixel));
    info.bmiHeader.biCompression = masks ? BI_BITFIELDS : BI_RGB;
    if (masks) std::memcpy(info.bmiColors, masks, 12);
    for (size_t i = 0; i < palette.size(); ++i) info.bmiColors[i] = palette[i];
    info.bmiHeader.biClrUsed = static_cast<uint32_t>(palette.size());
    void* p = nullptr;
    bitmap = CreateDIBSection(0, info.info(), DIB_RGB_COLORS, &p, 0, 0);
    bits = static_cast<uint8_t*>(p);
    dc = CreateCompatibleDC(0);
    previous = SelectObject(dc, bitmap);
    stride = ((static_cast<uint32_t>(w) * static_cast<uint32_t>(bits_per_pixel) + 31) / 32) * 4;
  }
  ~Canvas() {
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Address of pixel (x, y), y counted from the top.
  uint8_t* At(int32_t x, int32_t y) const {
    int32_t row = top_down ? y : height - 1 - y;
    return bits + static_cast<size_t>(row) * stride + static_cast<size_t>(x) * bpp / 8;
  }
  // B | G << 8 | R << 16 for 24/32-bit canvases.
  uint32_t Bgr(int32_t x, int32_t y) const {
    const uint8_t* p = At(x, y);
    return p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16;
  }
  void SetBgr(int32_t x, int32_t y, uint32_t bgr) const {
    uint8_t* p = At(x, y);
    p[0] = static_cast<uint8_t>(bgr), p[1] = static_cast<uint8_t>(bgr >> 8),
    p[2] = static_cast<uint8_t>(bgr >> 16);
  }
  uint32_t Index(int32_t x, int32_t y) const {  // 1/4/8-bit canvases
    const uint8_t* row = At(0, y);
    if (bpp == 8) return row[x];
    if (bpp == 4) return (row[x / 2] >> ((x & 1) ? 0 : 4)) & 15;
    return (row[x / 8] >> (7 - (x & 7))) & 1;
  }
  void Randomise(uint32_t seed) const {
    std::mt19937 rng(seed);
    for (size_t i = 0; i < static_cast<size_t>(stride) * height; ++i)
      bits[i] = static_cast<uint8_t>(rng());
  }
  void Fill(uint8_t value) const { std::memset(bits, value, static_cast<size_t>(stride) * height); }
  // Every byte of the bitmap, row padding included.
  std::vector<uint8_t> Bytes() const { return {bits, bits + static_cast<size_t>(stride) * height}; }
};

inline std::vector<RGBQUAD> GreyTable(int entries) {
  std::vector<RGBQUAD> table(entries);
  for (int i = 0; i < entries; ++i) {
    auto v = static_cast<uint8_t>(entries == 1 ? 0 : i * 255 / (entries - 1));
    table[i] = RGBQUAD{v, v, v, 0};
  }
  return table;
}

}  // namespace pictora::gdi::testing
