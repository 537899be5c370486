// Fuzz target: the text path. The input chooses a size, an angle, a place and shadow
// passes, then gives the text, read either as UTF-16 code units (lone surrogates
// included, as a script's string can hold them) or as raw bytes (invalid UTF-8 and
// control characters included). The line is drawn with TextOutA and as a text watermark
// with its shadow, onto a small canvas whose every byte is then read.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/text.h"
#include "fuzz_input.h"
#include "platform/gdi.h"
#include "watermark/text_mark.h"

namespace {

const char* const kFaces[] = {"", "宋体", "DejaVu Sans", "DejaVu Serif", "No Such Face"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pictora;
  fuzz::Input in(data, size);
  const uint32_t flags = in.U32(1);
  gdi::LOGFONTA description{};
  description.lfHeight = -static_cast<int32_t>(in.U32(2) % 600) + 300;  // both signs and 0
  description.lfWidth = static_cast<int32_t>(in.U32(1)) - 128;
  description.lfEscapement = static_cast<int32_t>(in.U32(2)) - 20000;
  const int32_t x = static_cast<int32_t>(in.U32(2) % 700) - 350;
  const int32_t y = static_cast<int32_t>(in.U32(2) % 500) - 250;
  const uint32_t shadow = in.U32(2);
  std::string text;
  if (flags & 1) {
    std::u16string units;
    while (in.size() >= 2) units.push_back(static_cast<char16_t>(in.U32(2)));
    text = FromUtf16(units);
  } else {
    while (!in.empty()) text.push_back(static_cast<char>(in.U8()));
  }
  if (text.size() > 4096) text.resize(4096);

  gdi::MemorySurface canvas = gdi::MemorySurface::Create(96, 64, (flags & 2) ? 32 : 24);
  if (!canvas.ok()) return 0;
  const gdi::HFONT font = gdi::CreateFontIndirectWithFaceA(&description, kFaces[(flags >> 2) % 5]);
  const gdi::HGDIOBJ previous = gdi::SelectObject(canvas.hdc(), font);
  gdi::SetTextColor(canvas.hdc(), 0x336699);
  gdi::SetBkMode(canvas.hdc(), (flags & 32) ? gdi::OPAQUE : gdi::TRANSPARENT);
  gdi::TextOutA(canvas.hdc(), x, y, text.data(), static_cast<int32_t>(text.size()));
  try {
    watermark::TextMark mark;
    mark.text = text;
    mark.x = x;
    mark.y = y;
    mark.text_colour = 0xF0F0F0;
    mark.passes = watermark::ShadowPasses(
        watermark::ShadowGeometryOf(static_cast<int32_t>(shadow >> 8),
                                    static_cast<int32_t>(shadow & 15),
                                    static_cast<int32_t>((shadow >> 4) & 7)),
        60);
    watermark::DrawTextMark(canvas.hdc(), font, mark);
  } catch (const Failure&) {
    // A font beyond the engine's sizes: refused, nothing drawn.
  }
  gdi::SelectObject(canvas.hdc(), previous);
  gdi::DeleteObject(font);
  const pictora::gdi::PixelAccess pixels = canvas.Read();
  const pictora::pixels::ConstPixelView& view = pixels.view();
  uint32_t sum = 0;
  for (int32_t row = 0; row < view.height; ++row) {
    const uint8_t* p = view.Row(row);
    for (size_t i = 0; i < view.RowBytes(); ++i) sum += p[i];
  }
  volatile uint32_t sink = sum;
  (void)sink;
  return 0;
}
