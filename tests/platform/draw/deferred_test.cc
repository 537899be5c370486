#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "draw_helpers.h"
#include "platform/bitmap_pixels.h"
#include "platform/gdi.h"

namespace pictora::gdi {
namespace {

using testing::BitmapBits;
using testing::Canvas;

// A picture whose pixel (x, y), y from the top, has blue x, green y and red x + y; the
// reduced decode gives the pixel at (d * x, d * y) with red inverted, so its use shows.
struct Calls {
  int full = 0, reduced = 0, region = 0;
  uint32_t denominator = 0;
};
class FakePixels : public DeferredPixels {
 public:
  FakePixels(int32_t w, int32_t h, Calls* calls, bool reduced_works = true)
      : w_(w), h_(h), calls_(calls), reduced_works_(reduced_works) {}
  bool Decode(uint8_t* bits, uint32_t stride) override {
    ++calls_->full;
    Fill(bits, stride, w_, h_, 1, false);
    return true;
  }
  bool DecodeReduced(uint32_t d, int32_t* width, int32_t* height, std::unique_ptr<uint8_t[]>* bits,
                     uint32_t* stride) override {
    ++calls_->reduced;
    calls_->denominator = d;
    if (!reduced_works_) return false;
    *width = static_cast<int32_t>((w_ + d - 1) / d);
    *height = static_cast<int32_t>((h_ + d - 1) / d);
    *stride = (3 * static_cast<uint32_t>(*width) + 3) & ~3u;
    bits->reset(new uint8_t[*stride * static_cast<uint32_t>(*height)]());
    Fill(bits->get(), *stride, *width, *height, static_cast<int32_t>(d), true);
    return true;
  }
  // Decodes parts only when asked to: the pixels the whole decode gives there.
  std::optional<bool> DecodeRegion(int32_t x, int32_t y, const pixels::PixelView& out) override {
    if (!regions_) return std::nullopt;
    ++calls_->region;
    for (int32_t j = 0; j < out.height; ++j) {
      for (int32_t i = 0; i < out.width; ++i) {
        uint8_t* p = out.Row(j) + 3 * i;
        p[0] = static_cast<uint8_t>(x + i), p[1] = static_cast<uint8_t>(y + j),
        p[2] = static_cast<uint8_t>(x + i + y + j);
      }
    }
    return true;
  }
  bool regions_ = false;
  static void Fill(uint8_t* bits, uint32_t stride, int32_t w, int32_t h, int32_t d, bool marked) {
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* row = bits + static_cast<size_t>(h - 1 - y) * stride;  // bottom-up
      for (int32_t x = 0; x < w; ++x) {
        row[3 * x] = static_cast<uint8_t>(d * x);
        row[3 * x + 1] = static_cast<uint8_t>(d * y);
        row[3 * x + 2] = static_cast<uint8_t>(marked ? ~(d * (x + y)) : d * (x + y));
      }
    }
  }

 private:
  int32_t w_, h_;
  Calls* calls_;
  bool reduced_works_;
};

struct Deferred {
  HBITMAP bitmap;
  HDC dc;
  HGDIOBJ old;
  Deferred(int32_t w, int32_t h, Calls* calls, bool reduced_works = true)
      : Deferred(w, h, std::make_unique<FakePixels>(w, h, calls, reduced_works)) {}
  Deferred(int32_t w, int32_t h, std::unique_ptr<DeferredPixels> source) {
    bitmap = CreateDeferredBitmap(w, h, std::move(source));
    dc = CreateCompatibleDC(0);
    old = SelectObject(dc, bitmap);
  }
  ~Deferred() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

TEST(DrawDeferred, DescriptionsNeedNoDecodeAndPixelsDecodeOnce) {
  Calls calls;
  Deferred d(30, 20, &calls);
  BITMAP b{};
  ASSERT_EQ(GetObjectA(d.bitmap, sizeof b, &b), 24);
  EXPECT_EQ(b.bmWidth, 30);
  EXPECT_EQ(b.bmBitsPixel, 24);
  EXPECT_NE(PixelToken(d.bitmap), 0u);
  BITMAPINFO info{};
  info.bmiHeader.biSize = 40;
  ASSERT_NE(GetDIBits(d.dc, d.bitmap, 0, 0, nullptr, &info, DIB_RGB_COLORS), 0);
  EXPECT_EQ(info.bmiHeader.biHeight, 20);
  EXPECT_EQ(calls.full, 0);
  Canvas copy(30, 20, 24);
  ASSERT_TRUE(BitBlt(copy.dc, 0, 0, 30, 20, d.dc, 0, 0, SRCCOPY));  // a touch decodes
  EXPECT_EQ(calls.full, 1);
  EXPECT_EQ(copy.Bgr(5, 7), 5u | 7u << 8 | 12u << 16);
  ASSERT_NE(BitmapBits(d.bitmap), nullptr);
  EXPECT_EQ(calls.full, 1);
}

TEST(DrawDeferred, EveryKindOfTouchDecodes) {
  using Touch = bool (*)(HDC dc, HBITMAP bitmap);
  const Touch touches[] = {
      [](HDC, HBITMAP b) { return BitmapBits(b) != nullptr; },
      [](HDC dc, HBITMAP) {
        Canvas c(4, 4, 24);
        return BitBlt(dc, 0, 0, 4, 4, c.dc, 0, 0, SRCCOPY) != 0;  // as destination
      },
      [](HDC dc, HBITMAP) { return Rectangle(dc, 0, 0, 3, 3) != 0; },
      [](HDC dc, HBITMAP b) {
        std::vector<uint8_t> rows(40 * 10);
        BITMAPINFO info{};
        info.bmiHeader = {40, 10, 10, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        return GetDIBits(dc, b, 0, 10, rows.data(), &info, DIB_RGB_COLORS) == 10;
      },
      [](HDC dc, HBITMAP) {
        Canvas c(4, 4, 24);
        SetStretchBltMode(c.dc, COLORONCOLOR);  // only HALFTONE shrinks on load
        return StretchBlt(c.dc, 0, 0, 1, 1, dc, 0, 0, 10, 10, SRCCOPY) != 0;
      },
  };
  for (Touch touch : touches) {
    Calls calls;
    Deferred d(10, 10, &calls);
    EXPECT_TRUE(touch(d.dc, d.bitmap));
    EXPECT_EQ(calls.full, 1);
    EXPECT_EQ(calls.reduced, 0);
  }
}

TEST(DrawDeferred, ShrinkOnLoad) {
  struct Case {
    int32_t w, h;          // the picture
    int32_t tw, th;        // the target
    uint32_t denominator;  // 0: decoded in full
  } cases[] = {
      {800, 600, 100, 75, 4},  {800, 600, 50, 37, 8},   {801, 601, 200, 150, 2},
      {800, 600, 399, 299, 0}, {800, 600, 400, 100, 0}, {64, 64, 1, 1, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " -> " << c.tw << "x" << c.th);
    Calls calls;
    Deferred d(c.w, c.h, &calls);
    Canvas got(c.tw, c.th, 24);
    SetStretchBltMode(got.dc, HALFTONE);
    ASSERT_TRUE(StretchBlt(got.dc, 0, 0, c.tw, c.th, d.dc, 0, 0, c.w, c.h, SRCCOPY));
    EXPECT_EQ(calls.full, c.denominator == 0 ? 1 : 0);
    EXPECT_EQ(calls.denominator, c.denominator);
    // The result is the HALFTONE stretch of what was decoded.
    int32_t d_ = c.denominator ? static_cast<int32_t>(c.denominator) : 1;
    int32_t rw = (c.w + d_ - 1) / d_, rh = (c.h + d_ - 1) / d_;
    Canvas decoded(rw, rh, 24), want(c.tw, c.th, 24);
    FakePixels::Fill(decoded.bits, decoded.stride, rw, rh, d_, c.denominator != 0);
    SetStretchBltMode(want.dc, HALFTONE);
    ASSERT_TRUE(StretchBlt(want.dc, 0, 0, c.tw, c.th, decoded.dc, 0, 0, rw, rh, SRCCOPY));
    EXPECT_EQ(std::memcmp(want.bits, got.bits, want.stride * c.th), 0);
    if (c.denominator) {  // still undecoded; the next touch decodes in full
      ASSERT_NE(BitmapBits(d.bitmap), nullptr);
      EXPECT_EQ(calls.full, 1);
    }
  }
}

TEST(DrawDeferred, OnlyAWholeHalftoneShrinkDecodesReduced) {
  Calls calls;
  Deferred d(800, 600, &calls);
  Canvas got(100, 75, 24);
  SetStretchBltMode(got.dc, HALFTONE);
  ASSERT_TRUE(StretchBlt(got.dc, 0, 0, 100, 75, d.dc, 1, 0, 799, 600, SRCCOPY));  // part of it
  EXPECT_EQ(calls.reduced, 0);
  EXPECT_EQ(calls.full, 1);
}

TEST(DrawDeferred, FailedReducedDecodeFallsBackToTheFullPicture) {
  Calls calls;
  Deferred d(80, 60, &calls, false);
  Canvas got(10, 7, 24), want(10, 7, 24), full(80, 60, 24);
  SetStretchBltMode(got.dc, HALFTONE);
  SetStretchBltMode(want.dc, HALFTONE);
  ASSERT_TRUE(StretchBlt(got.dc, 0, 0, 10, 7, d.dc, 0, 0, 80, 60, SRCCOPY));
  EXPECT_EQ(calls.reduced, 1);
  EXPECT_EQ(calls.full, 1);
  FakePixels::Fill(full.bits, full.stride, 80, 60, 1, false);
  ASSERT_TRUE(StretchBlt(want.dc, 0, 0, 10, 7, full.dc, 0, 0, 80, 60, SRCCOPY));
  EXPECT_EQ(std::memcmp(want.bits, got.bits, want.stride * 7), 0);
}

// A drawing that writes every pixel of a deferred bitmap gives it fresh memory instead of
// making its pixels; anything that leaves a pixel as it was makes them first. Either way
// the result is what the same drawing does on the made pixels.
TEST(DrawDeferred, OnlyWhatIsNotOverwrittenIsMade) {
  using Draw = bool (*)(HDC target, HDC source);
  struct Case {
    const char* name;
    Draw draw;
    bool covers;
  } cases[] = {
      {"copy of the whole",
       [](HDC t, HDC s) { return BitBlt(t, 0, 0, 10, 8, s, 2, 1, SRCCOPY) != 0; }, true},
      {"copy past the edges",
       [](HDC t, HDC s) { return BitBlt(t, -1, -1, 12, 10, s, 0, 0, SRCCOPY) != 0; }, true},
      {"inverted copy",
       [](HDC t, HDC s) { return BitBlt(t, 0, 0, 10, 8, s, 0, 0, NOTSRCCOPY) != 0; }, true},
      {"one to one",
       [](HDC t, HDC s) { return StretchBlt(t, 0, 0, 10, 8, s, 3, 2, 10, 8, SRCCOPY) != 0; }, true},
      {"shrink",
       [](HDC t, HDC s) { return StretchBlt(t, 0, 0, 10, 8, s, 0, 0, 15, 12, SRCCOPY) != 0; },
       true},
      {"mirrored grow",
       [](HDC t, HDC s) { return StretchBlt(t, 9, 0, -10, 8, s, 0, 0, 4, 3, SRCCOPY) != 0; }, true},
      {"copy from outside the source",
       [](HDC t, HDC s) { return BitBlt(t, 0, 0, 10, 8, s, 8, 0, SRCCOPY) != 0; }, false},
      {"copy of a part", [](HDC t, HDC s) { return BitBlt(t, 1, 0, 9, 8, s, 0, 0, SRCCOPY) != 0; },
       false},
      {"operation reading the target",
       [](HDC t, HDC s) { return BitBlt(t, 0, 0, 10, 8, s, 0, 0, SRCPAINT) != 0; }, false},
      {"stretch from outside the source",
       [](HDC t, HDC s) { return StretchBlt(t, 0, 0, 10, 8, s, -1, 0, 10, 8, SRCCOPY) != 0; },
       false},
      {"stretch of a part",
       [](HDC t, HDC s) { return StretchBlt(t, 0, 0, 10, 7, s, 0, 0, 15, 12, SRCCOPY) != 0; },
       false},
      {"rectangle over the whole", [](HDC t, HDC) { return Rectangle(t, 10, 8, 0, 0) != 0; }, true},
      {"rectangle inside", [](HDC t, HDC) { return Rectangle(t, 0, 0, 10, 7) != 0; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas source(16, 12, 24), want(10, 8, 24);
    source.Randomise(9);
    FakePixels::Fill(want.bits, want.stride, 10, 8, 1, false);
    SetStretchBltMode(want.dc, HALFTONE);
    ASSERT_TRUE(c.draw(want.dc, source.dc));

    Calls calls;
    Deferred got(10, 8, &calls);
    SetStretchBltMode(got.dc, HALFTONE);
    ASSERT_TRUE(c.draw(got.dc, source.dc));
    EXPECT_EQ(calls.full, c.covers ? 0 : 1);
    EXPECT_EQ(std::memcmp(BitmapBits(got.bitmap), want.bits, want.stride * 8), 0);
  }
}

// A one-to-one copy of a whole undecoded picture onto a 24-bit bottom-up bitmap of its size
// decodes straight into the target's rows; the picture itself stays undecoded. Other
// targets get a copy of the decoded picture.
TEST(DrawDeferred, WholeOneToOneCopyDecodesIntoTheTarget) {
  struct Case {
    int bpp;
    bool top_down;
    bool straight;
  } cases[] = {{24, false, true}, {24, true, false}, {32, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bpp << (c.top_down ? " top-down" : " bottom-up"));
    Calls calls;
    Deferred d(30, 20, &calls);
    Canvas got(30, 20, c.bpp, c.top_down), want(30, 20, 24);
    got.Randomise(4);
    FakePixels::Fill(want.bits, want.stride, 30, 20, 1, false);
    SetStretchBltMode(got.dc, HALFTONE);
    ASSERT_TRUE(StretchBlt(got.dc, 0, 0, 30, 20, d.dc, 0, 0, 30, 20, SRCCOPY));
    EXPECT_EQ(calls.full, 1);
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 30; ++x) ASSERT_EQ(got.Bgr(x, y), want.Bgr(x, y)) << x << "," << y;
    }
    ASSERT_NE(BitmapBits(d.bitmap), nullptr);
    EXPECT_EQ(calls.full, c.straight ? 2 : 1);
  }
  // Deferred both: the target's own pixels are never made.
  Calls source_calls, target_calls;
  Deferred source(30, 20, &source_calls), target(30, 20, &target_calls);
  ASSERT_TRUE(StretchBlt(target.dc, 0, 0, 30, 20, source.dc, 0, 0, 30, 20, SRCCOPY));
  EXPECT_EQ(target_calls.full, 0);
  EXPECT_EQ(source_calls.full, 1);
}

// A source whose decode fails (false) or runs out of memory (std::bad_alloc), at full size
// or reduced: the bitmap keeps no pixels, every call that needs them fails, and the reason
// is kept.
class FailingPixels : public DeferredPixels {
 public:
  explicit FailingPixels(bool out_of_memory) : out_of_memory_(out_of_memory) {}
  bool Decode(uint8_t* bits, uint32_t) override {
    bits[0] = 99;  // rows written before the failure must never be seen
    return Fail();
  }
  bool DecodeReduced(uint32_t, int32_t*, int32_t*, std::unique_ptr<uint8_t[]>*,
                     uint32_t*) override {
    return Fail();
  }

 private:
  bool Fail() {
    if (out_of_memory_) throw std::bad_alloc();
    return false;
  }
  bool out_of_memory_;
};

TEST(DrawDeferred, FailedDecodeLeavesNoPixelsAndSaysWhy) {
  for (bool out_of_memory : {false, true}) {
    for (bool shrink : {false, true}) {
      SCOPED_TRACE(std::to_string(out_of_memory) + std::to_string(shrink));
      const HBITMAP bitmap =
          CreateDeferredBitmap(40, 40, std::make_unique<FailingPixels>(out_of_memory));
      const HDC dc = CreateCompatibleDC(0);
      const HGDIOBJ old = SelectObject(dc, bitmap);
      EXPECT_EQ(PixelsFailureOf(bitmap), PixelsFailure::kNone);
      Canvas target(40, 40, 24);
      SetStretchBltMode(target.dc, HALFTONE);
      const int32_t side = shrink ? 8 : 40;
      EXPECT_FALSE(StretchBlt(target.dc, 0, 0, side, side, dc, 0, 0, 40, 40, SRCCOPY));
      EXPECT_EQ(PixelsFailureOf(bitmap),
                out_of_memory ? PixelsFailure::kOutOfMemory : PixelsFailure::kUnreadable);
      EXPECT_EQ(BitmapBits(bitmap), nullptr);
      EXPECT_FALSE(BitBlt(target.dc, 0, 0, 4, 4, dc, 0, 0, SRCCOPY));
      SelectObject(dc, old);
      DeleteObject(bitmap);
      DeleteDC(dc);
    }
  }
}

// A copy, not stretched, of an undecoded picture into a 24-bit bitmap decodes only the part
// that lands, where the picture can; the picture itself stays undecoded.
TEST(DrawDeferred, CopyDecodesOnlyThePartThatLands) {
  struct Case {
    int x, y, w, h, xs, ys;
    int bpp;
    bool region;
  } cases[] = {{0, 0, 12, 9, 5, 4, 24, true},
               {-3, 2, 12, 9, 0, 0, 24, true},
               {2, 1, 30, 30, 20, 15, 24, true},
               {0, 0, 12, 9, -4, -2, 24, true},
               {0, 0, 12, 9, 5, 4, 32, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " from " << c.xs << "," << c.ys
                                      << " at " << c.x << "," << c.y << ", " << c.bpp << " bits");
    Calls calls;
    auto fake = std::make_unique<FakePixels>(30, 20, &calls);
    fake->regions_ = true;
    const HBITMAP picture = CreateDeferredBitmap(30, 20, std::move(fake));
    const HDC dc = CreateCompatibleDC(0);
    const HGDIOBJ old = SelectObject(dc, picture);
    Canvas got(12, 9, c.bpp), decoded(30, 20, 24), want(12, 9, c.bpp);
    got.Fill(0x5A), want.Fill(0x5A);
    FakePixels::Fill(decoded.bits, decoded.stride, 30, 20, 1, false);
    ASSERT_TRUE(BitBlt(want.dc, c.x, c.y, c.w, c.h, decoded.dc, c.xs, c.ys, SRCCOPY));
    ASSERT_TRUE(BitBlt(got.dc, c.x, c.y, c.w, c.h, dc, c.xs, c.ys, SRCCOPY));
    EXPECT_EQ(calls.region, c.region ? 1 : 0);
    EXPECT_EQ(calls.full, c.region ? 0 : 1);
    EXPECT_EQ(std::memcmp(got.bits, want.bits, want.stride * 9), 0);
    SelectObject(dc, old);
    DeleteObject(picture);
    DeleteDC(dc);
  }
}

// Pixels held in a bitmap's layout, as a plain BMP file holds them (rows padded with zeros,
// in either order): read where they lie. The rows and the count of full decodes (each a
// copy into the decoding bitmap's own memory) belong to the test, which outlives every
// bitmap holding the source.
struct ResidentState {
  std::vector<uint8_t> rows;
  std::atomic<int> decodes{0};
  bool resident = true, fail = false;
  bool Holds(const uint8_t* p) const { return p >= rows.data() && p < rows.data() + rows.size(); }
};
class ResidentRows : public DeferredPixels {
 public:
  ResidentRows(int32_t w, int32_t h, bool top_down, ResidentState* state)
      : w_(w),
        h_(h),
        top_down_(top_down),
        stride_((3 * static_cast<uint32_t>(w) + 3) & ~3u),
        state_(state) {
    state_->rows.assign(size_t{stride_} * h, 0);
    const pixels::PixelView view = View();
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t c = Colour(x, y);
        uint8_t* p = view.Row(y) + 3 * x;
        p[0] = static_cast<uint8_t>(c), p[1] = static_cast<uint8_t>(c >> 8),
        p[2] = static_cast<uint8_t>(c >> 16);
      }
    }
  }
  static uint32_t Colour(int32_t x, int32_t y) {
    return ((x * 37 + y * 11) & 0xFF) | ((x * y * 5) & 0xFF) << 8 |
           static_cast<uint32_t>((200 - x - 3 * y) & 0xFF) << 16;
  }
  bool Decode(uint8_t* bits, uint32_t stride) override {
    state_->decodes.fetch_add(1);
    if (state_->fail) return false;
    const pixels::PixelView view = View();
    for (int32_t y = 0; y < h_; ++y)
      std::memcpy(bits + size_t{stride} * (h_ - 1 - y), view.Row(y), stride_);
    return true;
  }
  std::optional<pixels::ConstPixelView> ResidentView() const override {
    if (!state_->resident) return std::nullopt;
    return View();
  }

 private:
  pixels::PixelView View() const {
    uint8_t* first = state_->rows.data();
    return top_down_
               ? pixels::PixelView::Of(first, w_, h_, stride_, pixels::PixelFormat::kBgr24)
               : pixels::PixelView::BottomUp(first, w_, h_, stride_, pixels::PixelFormat::kBgr24);
  }
  int32_t w_, h_;
  bool top_down_;
  uint32_t stride_;
  ResidentState* state_;
};

// A bitmap of ResidentRows, and a DIB section with the same pixels to compare with.
struct SharedSource {
  static constexpr int32_t kW = 7, kH = 5;  // 21 bytes a row: every row is padded
  ResidentState state;
  Deferred source;
  Canvas same;
  explicit SharedSource(bool top_down = false)
      : source(kW, kH, std::make_unique<ResidentRows>(kW, kH, top_down, &state)), same(kW, kH, 24) {
    for (int32_t y = 0; y < kH; ++y) {
      for (int32_t x = 0; x < kW; ++x) same.SetBgr(x, y, ResidentRows::Colour(x, y));
    }
  }
  // The whole source one to one over the whole of `target`, an undecoded bitmap.
  bool ShareInto(const Deferred& target) const {
    SetStretchBltMode(target.dc, HALFTONE);
    return StretchBlt(target.dc, 0, 0, kW, kH, source.dc, 0, 0, kW, kH, SRCCOPY) != 0;
  }
  bool ReadInPlace(HBITMAP bitmap) const {
    const PixelAccess pixels = PixelAccess::Read(bitmap);
    return pixels.ok() && state.Holds(pixels.view().top);
  }
};

// What each reading call gives, as bytes, from a context and its bitmap.
using Read = std::vector<uint8_t> (*)(HDC dc, HBITMAP bitmap);
std::vector<uint8_t> ReadThroughView(HDC, HBITMAP bitmap) {
  const PixelAccess pixels = PixelAccess::Read(bitmap);
  if (!pixels.ok()) return {};
  const pixels::ConstPixelView& view = pixels.view();
  std::vector<uint8_t> bytes;
  const size_t row = (3 * static_cast<size_t>(view.width) + 3) & ~size_t{3};  // with its padding
  for (int32_t y = 0; y < view.height; ++y)
    bytes.insert(bytes.end(), view.Row(y), view.Row(y) + row);
  return bytes;
}
const struct {
  const char* name;
  Read read;
} kReads[] = {
    {"copy of a part, clipped, to 32 bits",
     [](HDC dc, HBITMAP) {
       Canvas out(5, 4, 32);
       out.Fill(0x11);
       EXPECT_TRUE(BitBlt(out.dc, -1, 1, 6, 4, dc, 2, 0, SRCCOPY));
       return out.Bytes();
     }},
    {"halftone shrink",
     [](HDC dc, HBITMAP) {
       Canvas out(3, 2, 24);
       SetStretchBltMode(out.dc, HALFTONE);
       EXPECT_TRUE(StretchBlt(out.dc, 0, 0, 3, 2, dc, 0, 0, 7, 5, SRCCOPY));
       return out.Bytes();
     }},
    {"mirrored grow",
     [](HDC dc, HBITMAP) {
       Canvas out(9, 6, 24, true);
       SetStretchBltMode(out.dc, COLORONCOLOR);
       EXPECT_TRUE(StretchBlt(out.dc, 8, 0, -9, 6, dc, 0, 0, 7, 5, SRCCOPY));
       return out.Bytes();
     }},
    {"parallelogram",
     [](HDC dc, HBITMAP) {
       Canvas out(8, 8, 24);
       const POINT points[3] = {{1, 0}, {7, 2}, {0, 6}};
       EXPECT_TRUE(PlgBlt(out.dc, points, dc, 0, 0, 7, 5, 0, 0, 0));
       return out.Bytes();
     }},
    {"rows handed out at 32 bits, top-down",
     [](HDC dc, HBITMAP bitmap) {
       std::vector<uint8_t> rows(4 * 7 * 4, 0x33);
       BITMAPINFO info{};
       info.bmiHeader = MakeBitmapHeader(7, -4, 32);
       EXPECT_EQ(GetDIBits(dc, bitmap, 1, 4, rows.data(), &info, DIB_RGB_COLORS), 4);
       return rows;
     }},
    {"read-only view", ReadThroughView},
};

// A bitmap covered one to one by the whole of a picture whose pixels lie in memory reads
// them there, as does the next bitmap covered by it: every reading call gives what it
// gives on a copy, and nothing is decoded or copied.
TEST(DrawShared, ACoveringCopyOfPixelsInMemoryReadsThemWhereTheyLie) {
  for (bool top_down : {false, true}) {
    SCOPED_TRACE(top_down ? "top-down rows" : "bottom-up rows");
    SharedSource s(top_down);
    Calls first_calls, second_calls;
    Deferred first(SharedSource::kW, SharedSource::kH, &first_calls);
    Deferred second(SharedSource::kW, SharedSource::kH, &second_calls);
    ASSERT_TRUE(s.ShareInto(first));
    SetStretchBltMode(second.dc, COLORONCOLOR);
    ASSERT_TRUE(StretchBlt(second.dc, 0, 0, 7, 5, first.dc, 0, 0, 7, 5, SRCCOPY));
    for (const auto& r : kReads) {
      SCOPED_TRACE(r.name);
      const std::vector<uint8_t> want = r.read(s.same.dc, s.same.bitmap);
      ASSERT_FALSE(want.empty());
      EXPECT_EQ(r.read(s.source.dc, s.source.bitmap), want);
      EXPECT_EQ(r.read(first.dc, first.bitmap), want);
      EXPECT_EQ(r.read(second.dc, second.bitmap), want);
    }
    EXPECT_EQ(s.state.decodes, 0);
    EXPECT_EQ(first_calls.full + second_calls.full, 0);
    EXPECT_TRUE(s.ReadInPlace(first.bitmap));
    EXPECT_TRUE(s.ReadInPlace(second.bitmap));
  }
  // Anything but the whole, one to one, over the whole of an undecoded bitmap is drawn as
  // before: from the rows where they lie, or decoded straight into a target's own memory.
  SharedSource s;
  Calls calls;
  Deferred part(SharedSource::kW, SharedSource::kH, &calls);
  ASSERT_TRUE(StretchBlt(part.dc, 0, 0, 7, 5, s.source.dc, 0, 0, 7, 4, SRCCOPY));
  EXPECT_FALSE(s.ReadInPlace(part.bitmap));
  EXPECT_EQ(s.state.decodes, 0);
  Canvas made(7, 5, 24);
  ASSERT_TRUE(StretchBlt(made.dc, 0, 0, 7, 5, s.source.dc, 0, 0, 7, 5, SRCCOPY));
  EXPECT_EQ(made.Bytes(), s.same.Bytes());
  EXPECT_EQ(s.state.decodes, 1);
  EXPECT_TRUE(s.ReadInPlace(s.source.bitmap));
}

// Anything that writes to a bitmap sharing the pixels, or hands its memory out, gives it a
// copy of its own first (none when the write covers it whole); the source is left as it
// was, and the result is the same drawing on a copy.
TEST(DrawShared, WritingGivesTheBitmapItsOwnCopyFirst) {
  using Write = bool (*)(HDC dc, HBITMAP bitmap);
  const struct {
    const char* name;
    Write write;
    int copies;
  } cases[] = {
      {"copy into a part",
       [](HDC dc, HBITMAP) {
         Canvas from(3, 3, 24);
         from.Randomise(3);
         return BitBlt(dc, 2, 1, 3, 3, from.dc, 0, 0, SRCCOPY) != 0;
       },
       1},
      {"copy over the whole",
       [](HDC dc, HBITMAP) {
         Canvas from(7, 5, 24);
         from.Randomise(4);
         return BitBlt(dc, 0, 0, 7, 5, from.dc, 0, 0, SRCCOPY) != 0;
       },
       0},
      {"inverting the whole",
       [](HDC dc, HBITMAP) { return BitBlt(dc, 0, 0, 7, 5, 0, 0, 0, DSTINVERT) != 0; }, 1},
      {"rectangle", [](HDC dc, HBITMAP) { return Rectangle(dc, 1, 1, 5, 4) != 0; }, 1},
      {"copy within itself",
       [](HDC dc, HBITMAP) { return BitBlt(dc, 1, 0, 6, 5, dc, 0, 0, SRCCOPY) != 0; }, 1},
      {"stretch within itself",
       [](HDC dc, HBITMAP) { return StretchBlt(dc, 0, 0, 7, 5, dc, 1, 1, 3, 2, SRCCOPY) != 0; }, 1},
      {"memory handed out",
       [](HDC, HBITMAP bitmap) {
         auto* bits = static_cast<uint8_t*>(BitmapBits(bitmap));
         if (bits != nullptr) bits[4] ^= 0xFF;
         return bits != nullptr;
       },
       1},
      {"view to write through",
       [](HDC, HBITMAP bitmap) {
         const PixelAccess pixels = PixelAccess::Write(bitmap);
         if (!pixels.ok()) return false;
         pixels.writable().Row(3)[7] = 1;
         return true;
       },
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SharedSource s;
    const std::vector<uint8_t> rows_before = s.state.rows;
    Calls calls;
    Deferred shared(SharedSource::kW, SharedSource::kH, &calls);
    ASSERT_TRUE(s.ShareInto(shared));
    SetStretchBltMode(s.same.dc, HALFTONE);
    ASSERT_TRUE(c.write(s.same.dc, s.same.bitmap));
    ASSERT_TRUE(c.write(shared.dc, shared.bitmap));
    EXPECT_EQ(s.state.decodes, c.copies);
    EXPECT_EQ(calls.full, 0);
    EXPECT_FALSE(s.ReadInPlace(shared.bitmap));
    EXPECT_EQ(ReadThroughView(shared.dc, shared.bitmap), ReadThroughView(s.same.dc, s.same.bitmap));
    EXPECT_EQ(s.state.rows, rows_before);
    EXPECT_TRUE(s.ReadInPlace(s.source.bitmap));
  }
}

// Pixels that can no longer be read in place and do not decode fail every bitmap sharing
// them, with the reason; none of them shows anything as a success.
TEST(DrawShared, ASourceThatCannotBeMadeFailsEveryBitmapSharingIt) {
  SharedSource s;
  Calls calls;
  Deferred shared(SharedSource::kW, SharedSource::kH, &calls);
  ASSERT_TRUE(s.ShareInto(shared));
  s.state.resident = false;
  s.state.fail = true;
  Canvas out(7, 5, 24);
  for (const Deferred* d : {&shared, &s.source}) {
    EXPECT_FALSE(BitBlt(out.dc, 0, 0, 7, 5, d->dc, 0, 0, SRCCOPY));
    EXPECT_EQ(PixelsFailureOf(d->bitmap), PixelsFailure::kUnreadable);
    EXPECT_FALSE(PixelAccess::Read(d->bitmap).ok());
    EXPECT_EQ(BitmapBits(d->bitmap), nullptr);
  }
  EXPECT_EQ(out.Bytes(), std::vector<uint8_t>(out.Bytes().size(), 0));
}

// Bitmaps sharing one source, each in a thread of its own, share it, read it in place and
// copy it while another thread reads the source itself and, halfway, gives it memory of
// its own.
TEST(DrawShared, BitmapsSharingOneSourceWorkInParallel) {
  SharedSource s;
  Canvas want(SharedSource::kW, SharedSource::kH, 24);
  ASSERT_TRUE(BitBlt(want.dc, 0, 0, 7, 5, s.same.dc, 0, 0, SRCCOPY));
  ASSERT_TRUE(Rectangle(want.dc, 1, 1, 5, 4));
  constexpr int kThreads = 4, kRounds = 20;
  std::vector<int> good(kThreads + 1, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        Calls calls;
        Deferred mine(SharedSource::kW, SharedSource::kH, &calls);
        Canvas read(7, 5, 24);
        const bool ok = s.ShareInto(mine) && BitBlt(read.dc, 0, 0, 7, 5, mine.dc, 0, 0, SRCCOPY) &&
                        read.Bytes() == s.same.Bytes() && Rectangle(mine.dc, 1, 1, 5, 4) &&
                        std::memcmp(BitmapBits(mine.bitmap), want.bits, want.stride * 5) == 0;
        good[t] += ok ? 1 : 0;
      }
    });
  }
  threads.emplace_back([&] {
    for (int round = 0; round < kRounds; ++round) {
      Canvas read(7, 5, 24);
      if (round == kRounds / 2 && BitmapBits(s.source.bitmap) == nullptr) break;
      good[kThreads] +=
          BitBlt(read.dc, 0, 0, 7, 5, s.source.dc, 0, 0, SRCCOPY) && read.Bytes() == s.same.Bytes();
    }
  });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(good, std::vector<int>(kThreads + 1, kRounds));
  // Each bitmap copied the pixels once, into its own memory, until the source did.
  EXPECT_GE(s.state.decodes, 1);
  EXPECT_LE(s.state.decodes, kThreads * kRounds + 1);
}

}  // namespace
}  // namespace pictora::gdi
