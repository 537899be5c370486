// CheckPixels: a deferred bitmap nothing has read yet is decoded (or its resident rows
// checked) when asked; one a draw already read from, reduced or whole, is not decoded again.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "base/numeric.h"
#include "draw_helpers.h"
#include "platform/bitmap_pixels.h"
#include "platform/gdi.h"

namespace pictora::gdi {
namespace {

using testing::Canvas;

constexpr int32_t kSide = 64;

enum class Kind { kDecodes, kResident, kBroken };
struct Counts {
  int full = 0, reduced = 0;
};

// A grey picture that decodes whole or at 1/d, keeps its rows resident, or is corrupt.
class Source : public DeferredPixels {
 public:
  Source(Kind kind, Counts* counts) : kind_(kind), counts_(counts) {
    rows_.assign(size_t{Stride(kSide)} * kSide, 0x80);
  }
  bool Decode(uint8_t* bits, uint32_t stride) override {
    ++counts_->full;
    if (kind_ == Kind::kBroken) return false;
    std::fill_n(bits, size_t{stride} * kSide, uint8_t{0x80});
    return true;
  }
  bool DecodeReduced(uint32_t d, int32_t* width, int32_t* height, std::unique_ptr<uint8_t[]>* bits,
                     uint32_t* stride) override {
    ++counts_->reduced;
    if (kind_ == Kind::kBroken) return false;
    *width = *height = static_cast<int32_t>((kSide + d - 1) / d);
    *stride = Stride(*width);
    const size_t bytes = size_t{*stride} * static_cast<size_t>(*height);
    bits->reset(new uint8_t[bytes]);
    std::fill_n(bits->get(), bytes, uint8_t{0x80});
    return true;
  }
  std::optional<pixels::ConstPixelView> ResidentView() const override {
    if (kind_ != Kind::kResident) return std::nullopt;
    return pixels::ConstPixelView::BottomUp(rows_.data(), kSide, kSide, Stride(kSide),
                                            pixels::PixelFormat::kBgr24);
  }

 private:
  static uint32_t Stride(int32_t width) { return PaddedRowBytes(static_cast<uint32_t>(width), 24); }
  Kind kind_;
  Counts* counts_;
  std::vector<uint8_t> rows_;
};

TEST(CheckPixels, DecodesOnlyWhatNoDrawHasReadYet) {
  struct Case {
    const char* name;
    Kind kind;
    bool shrink_first;  // a HALFTONE StretchBlt to an eighth reads it first
    PixelsFailure failure;
    int full_decodes;  // by the draw and both questions together
  };
  const Case cases[] = {
      {"never read", Kind::kDecodes, false, PixelsFailure::kNone, 1},
      {"never read, corrupt", Kind::kBroken, false, PixelsFailure::kUnreadable, 1},
      {"never read, resident", Kind::kResident, false, PixelsFailure::kNone, 0},
      {"read reduced", Kind::kDecodes, true, PixelsFailure::kNone, 0},
      {"read, corrupt (the draw fell back to the whole)", Kind::kBroken, true,
       PixelsFailure::kUnreadable, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Counts counts;
    const HBITMAP bitmap =
        CreateDeferredBitmap(kSide, kSide, std::make_unique<Source>(c.kind, &counts));
    ASSERT_NE(bitmap, 0u);
    if (c.shrink_first) {
      const HDC source = CreateCompatibleDC(0);
      const HGDIOBJ previous = SelectObject(source, bitmap);
      const Canvas target(kSide / 8, kSide / 8, 24);
      SetStretchBltMode(target.dc, HALFTONE);
      StretchBlt(target.dc, 0, 0, kSide / 8, kSide / 8, source, 0, 0, kSide, kSide, SRCCOPY);
      SelectObject(source, previous);
      DeleteDC(source);
    }
    EXPECT_EQ(CheckPixels(bitmap), c.failure);
    EXPECT_EQ(CheckPixels(bitmap), c.failure);
    EXPECT_EQ(PixelsFailureOf(bitmap), c.failure);
    EXPECT_EQ(counts.full, c.full_decodes);
    EXPECT_EQ(counts.reduced, c.shrink_first ? 1 : 0);
    DeleteObject(bitmap);
  }
  EXPECT_EQ(CheckPixels(0x7777), PixelsFailure::kNone);  // no such bitmap
}

}  // namespace
}  // namespace pictora::gdi
