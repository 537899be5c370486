// Playing an EMF: a chart of 200 bars with outlines, 10 long polylines and 20 lines of text on a
// 1920 x 1080 picture, at its own size and straight at a 240-wide thumbnail's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/picture/metafile.h"
#include "platform/picture/readers.h"

namespace pictora::picture {
namespace {

// Appends each word low byte first, whatever the host's byte order: 0x464D4520 goes out as 20 45
// 4D 46, a space and "EMF".
void Put(std::vector<uint8_t>& out, std::initializer_list<uint32_t> words) {
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
}

// Each record starts with its type and its size in bytes, both words included, so a change to a
// record's fields must change its size too.
std::vector<uint8_t> Chart() {
  const uint32_t w = 1920, h = 1080;
  std::vector<uint8_t> out;
  // The frame is in hundredths of a millimetre: 1920 * 2540 / 96 = 50800, which is 1920 pixels on
  // the 960-pixel, 254 mm device given at the end.
  Put(out, {1,       88, 0, 0, w - 1, h - 1, 0, 0,   w * 2540 / 96, h * 2540 / 96, 0x464D4520,
            0x10000, 0,  0, 8, 0,     0,     0, 960, 960,           254,           254});
  Put(out, {38, 28, 1, 0, 2, 2, 0x202020});  // CREATEPEN 1: 2 pixels, near black
  Put(out, {37, 12, 1});
  for (uint32_t i = 0; i < 200; ++i) {
    Put(out, {39, 24, 2, 0, 0x3070F0 + i * 0x010203, 0});  // CREATEBRUSHINDIRECT 2
    Put(out, {37, 12, 2});
    // Bars are 7 wide at a pitch of 9, so the last spans 1811 to 1818, inside the picture.
    Put(out, {43, 24, 20 + i * 9, 1000 - (i * 37) % 900, 27 + i * 9, 1040});  // RECTANGLE
  }
  for (uint32_t i = 0; i < 10; ++i) {
    Put(out, {4, 28 + 8 * 16, 0, 0, 0, 0, 16});  // POLYLINE of 16 points
    for (uint32_t k = 0; k < 16; ++k) Put(out, {k * 120, 100 + (k * 71 + i * 13) % 800});
  }
  for (uint32_t i = 0; i < 20; ++i) {  // EXTTEXTOUTW "Month 12" without a rectangle
    // 15 words make 60 bytes, where the text starts; its 16 bytes put the 8 advances at 76.
    Put(out, {84, 60 + 16 + 32, 0, 0, 0, 0, 1, 0, 0, 40 + i * 90, 1050, 8, 60, 0x100, 76});
    const char16_t text[8] = {'M', 'o', 'n', 't', 'h', ' ', '1', '2'};
    for (char16_t c : text) out.push_back(static_cast<uint8_t>(c)), out.push_back(0);
    for (int k = 0; k < 8; ++k) Put(out, {12});
  }
  Put(out, {14, 20, 0, 16, 20});
  return out;
}

void BM_PlayAtHeaderSize(benchmark::State& state) {
  const std::vector<uint8_t> bytes = Chart();
  // Checked once here because the timed loop ignores the result.
  if (!DecodeMetafile(bytes, DecodeLimits())) state.SkipWithError("the chart does not play");
  for (auto _ : state) benchmark::DoNotOptimize(DecodeMetafile(bytes, DecodeLimits()));
}
BENCHMARK(BM_PlayAtHeaderSize)->Unit(benchmark::kMillisecond);

void BM_PlayAtThumbnailSize(benchmark::State& state) {
  const std::vector<uint8_t> bytes = Chart();
  const std::optional<MetafileInfo> info = ReadMetafileInfo(bytes);
  // An eighth of 1920 x 1080, allocated outside the loop and drawn over by every iteration.
  std::optional<Image> thumb = NewImage(240, 135, DecodeLimits());
  for (auto _ : state) benchmark::DoNotOptimize(PlayMetafileInto(bytes, *info, thumb->View()));
}
BENCHMARK(BM_PlayAtThumbnailSize)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pictora::picture

BENCHMARK_MAIN();
