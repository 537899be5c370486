// Fuzz target: the encoder. The input chooses the sampling factors (any values: refused
// sets must leave the encoder as it was), the quality, a comment of any bytes, a canvas
// of any size up to 600 x 600 and what it holds, and the rectangle sampled from it. Every
// stream the encoder gives whose factor set libjpeg reads must decode, through libjpeg, to
// the size it was made for.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/failure.h"
#include "fuzz_input.h"
#include "jpeg/cjpeg.h"
#include "platform/gdi.h"
#include "platform/picture/readers.h"

using namespace pictora;

namespace {

// libjpeg reads only sampling factors that divide the largest ones ("Fractional sampling
// not implemented yet"); streams of other factor sets are valid JPEG it does not read.
bool LibjpegReads(std::span<const uint8_t> stream) {
  for (size_t i = 2; i + 10 < stream.size(); ++i) {
    if (stream[i] != 0xFF || stream[i + 1] != 0xC0) continue;
    const size_t count = stream[i + 9];
    if (i + 10 + 3 * count > stream.size()) return false;
    int max_h = 1, max_v = 1;
    for (size_t c = 0; c < count; ++c) {
      max_h = std::max(max_h, stream[i + 11 + 3 * c] >> 4),
      max_v = std::max(max_v, stream[i + 11 + 3 * c] & 15);
    }
    for (size_t c = 0; c < count; ++c) {
      const int h = stream[i + 11 + 3 * c] >> 4, v = stream[i + 11 + 3 * c] & 15;
      if (h == 0 || v == 0 || max_h % h != 0 || max_v % v != 0) return false;
    }
    return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  jpeg::cJpeg encoder;
  auto factor = [&] {
    return in.Choice(8) == 0 ? in.Number() : static_cast<int32_t>(in.Choice(4)) + 1;
  };
  try {
    const int32_t f[6] = {factor(), factor(), factor(), factor(), factor(), factor()};
    encoder.SetSamplingFrequencies(f[0], f[1], f[2], f[3], f[4], f[5]);
  } catch (const Failure&) {
  }
  encoder.SetQuality(in.Choice(4) == 0 ? in.Number() : static_cast<int32_t>(in.Choice(100)) + 1);
  try {
    encoder.SetComment(in.Bytes(300));
  } catch (const Failure&) {
  }

  const int32_t width = static_cast<int32_t>(in.Choice(600)) + 1,
                height = static_cast<int32_t>(in.Choice(600)) + 1;
  gdi::BITMAPINFO info{};
  info.bmiHeader = {
      sizeof(gdi::BITMAPINFOHEADER), width, height, 1, 24, gdi::BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const gdi::HBITMAP bitmap = gdi::CreateDIBSection(0, &info, gdi::DIB_RGB_COLORS, &bits, 0, 0);
  if (bitmap == 0 || bits == nullptr) std::abort();
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  const std::string pixels = in.Bytes(4096);
  for (size_t i = 0; i < stride * height && !pixels.empty(); ++i) {
    static_cast<uint8_t*>(bits)[i] =
        static_cast<uint8_t>(pixels[i % pixels.size()] + i / pixels.size());
  }
  const gdi::HDC dc = gdi::CreateCompatibleDC(0);
  const gdi::HGDIOBJ previous = gdi::SelectObject(dc, bitmap);

  // Mostly the canvas itself, sometimes a part of it or more than it holds.
  const bool whole = in.Choice(3) != 0;
  const int32_t w = whole ? width : static_cast<int32_t>(in.Choice(700)) + 1;
  const int32_t h = whole ? height : static_cast<int32_t>(in.Choice(700)) + 1;
  const int32_t left = whole ? 0 : static_cast<int32_t>(in.U8()) - 64,
                top = whole ? 0 : static_cast<int32_t>(in.U8()) - 64;
  try {
    if (encoder.SampleHDC(dc, w, h, left, top) == 0) {
      const ByteArray stream = encoder.SaveBinary();
      const std::span<const uint8_t> bytes(stream.data(), stream.size() - 2);  // less the two zeros
      const std::optional<picture::Image> decoded = picture::DecodeJpeg(bytes);
      if (LibjpegReads(bytes) && (!decoded || decoded->width != w || decoded->height != h))
        std::abort();
    }
  } catch (const Failure&) {
  }
  gdi::SelectObject(dc, previous);
  gdi::DeleteDC(dc);
  gdi::DeleteObject(bitmap);
  return 0;
}
