// The pixel view, a bitmap seen through one and the lock that access holds, the memory
// surface and the bitmap header.
#include "platform/pixels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/gdi.h"

namespace pictora::pixels {
namespace {

TEST(PixelView, SubClipsToTheViewAndSharesItsPixels) {
  std::vector<uint8_t> memory(4 * 8 * 6);
  // Bottom-up: the top row is the last one in memory.
  const PixelView view = PixelView::Of(memory.data() + 32 * 5, 8, 6, -32, PixelFormat::kBgrx32);
  struct Case {
    int32_t x, y, w, h;
    int32_t width, height, first_x, first_y;
  };
  const Case cases[] = {
      {2, 1, 3, 2, 3, 2, 2, 1},                      // inside
      {-3, -2, 5, 4, 2, 2, 0, 0},                    // over the top-left corner
      {6, 4, 100, 100, 2, 2, 6, 4},                  // over the bottom-right corner
      {INT32_MAX - 1, 0, INT32_MAX, 1, 0, 0, 0, 0},  // far outside, no overflow
      {2, 2, 0, 3, 0, 0, 0, 0},                      // no width
      {2, 2, -4, 3, 0, 0, 0, 0},                     // negative width
  };
  for (const Case& c : cases) {
    const PixelView sub = view.Sub(c.x, c.y, c.w, c.h);
    EXPECT_EQ(sub.width, c.width) << c.x << "," << c.y;
    EXPECT_EQ(sub.height, c.height) << c.x << "," << c.y;
    if (c.width == 0) {
      EXPECT_TRUE(sub.empty());
      continue;
    }
    EXPECT_EQ(sub.Row<uint32_t>(0), view.Row<uint32_t>(c.first_y) + c.first_x);
    EXPECT_EQ(sub.stride, view.stride);
    EXPECT_EQ(sub.Row(1) - sub.Row(0), -32);
  }
}

// Clips in 64 bits: 32-bit origins, extents and offsets at their extremes never overflow.
TEST(Rect, IntersectsWhatBothHoldWithoutOverflowing) {
  const Rect bitmap = Rect::Sized(0, 0, 100, 50);
  struct Case {
    Rect asked, inside;
  };
  const Case cases[] = {
      {Rect::Sized(10, 5, 20, 10), {10, 5, 30, 15}},                  // inside
      {Rect::Sized(-5, -5, 10, 10), {0, 0, 5, 5}},                    // over a corner
      {Rect::Sized(-10, 0, 500, 500), {0, 0, 100, 50}},               // over all of it
      {Rect::Sized(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX), {}},  // far past it
      {Rect::Sized(INT32_MIN, INT32_MIN, UINT32_MAX, UINT32_MAX), {0, 0, 100, 50}},
      {Rect::Sized(0, 0, 100, 50).Moved(-int64_t{INT32_MIN}, 0), {}},  // moved far away
      {Rect::Sized(20, 20, -5, 10), {}},                               // no width
      {Rect::Sized(100, 0, 1, 1), {}},                                 // just past the edge
  };
  for (const Case& c : cases) {
    const Rect got = c.asked.Intersect(bitmap);
    SCOPED_TRACE(testing::Message() << c.asked.left << "," << c.asked.top);
    EXPECT_EQ(got.empty(), c.inside.empty());
    if (!c.inside.empty()) {
      EXPECT_EQ(got, c.inside);
    }
    EXPECT_EQ(bitmap.Intersect(c.asked).empty(), got.empty());  // either order
  }
  EXPECT_EQ(Rect::Sized(3, 4, 5, 6).width(), 5);
  EXPECT_EQ(Rect::Sized(3, 4, 5, 6).Moved(-3, -4), Rect::Sized(0, 0, 5, 6));
}

TEST(PixelView, SubOfAPackedFormatStartsOnlyOnAByte) {
  std::vector<uint8_t> memory(4 * 3);
  // Twenty 1-bit pixels need three bytes, padded to a stride of 4.
  const PixelView view = PixelView::Of(memory.data(), 20, 3, 4, PixelFormat::kIndex1);
  // Row 1 starts at byte 4 and pixel 8 is the first bit of that row's second byte. Pixel 3 lies
  // inside a byte, where no row pointer can start, so that view is empty.
  EXPECT_EQ(view.Sub(8, 1, 4, 1).Row(0), memory.data() + 4 + 1);
  EXPECT_TRUE(view.Sub(3, 1, 4, 1).empty());
  // With two pixels to a byte, even columns start on a byte and odd ones do not.
  const PixelView nibbles = PixelView::Of(memory.data(), 6, 3, 4, PixelFormat::kIndex4);
  EXPECT_EQ(nibbles.Sub(2, 0, 2, 1).Row(0), memory.data() + 1);
  EXPECT_TRUE(nibbles.Sub(1, 0, 2, 1).empty());
}

// A channel mask as a shift and a width, and its values scaled to 8 bits and back: every
// value of a narrow channel survives the round trip, and the extremes stay extremes.
TEST(Channel, DecodesAMaskAndScalesItsValuesToEightBits) {
  struct Case {
    uint32_t mask;
    bool valid;
    uint8_t shift, bits;
  };
  const Case cases[] = {
      {0x7C00, true, 10, 5},     {0x03E0, true, 5, 5},      {0x0001, true, 0, 1},
      {0xFF000000, true, 24, 8}, {0xFFFFFFFF, true, 0, 32}, {0, true, 0, 0},  // no channel
      {0x0F0F, false, 0, 0},     {0x80000001, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.mask);
    const std::optional<Channel> channel = Channel::Of(c.mask);
    ASSERT_EQ(channel.has_value(), c.valid);
    if (!channel || channel->bits == 0) continue;
    EXPECT_EQ(channel->shift, c.shift);
    EXPECT_EQ(channel->bits, c.bits);
    EXPECT_EQ(channel->Expand(0), 0);
    EXPECT_EQ(channel->Expand(c.mask), 255);
    EXPECT_EQ(channel->Compress(255), c.mask);
    EXPECT_EQ(channel->Compress(0), 0u);
    if (c.bits <= 8) {
      for (uint32_t v = 0; v < (1u << c.bits); ++v) {
        EXPECT_EQ(channel->Compress(channel->Expand(v << c.shift)), v << c.shift) << v;
      }
    }
  }
  // Rounding half up: 16 of 31 is 131.6, 1 of 3 is 85, half of a 32-bit channel is 128.
  EXPECT_EQ(Channel::Of(0x1F)->Expand(16), 132);
  EXPECT_EQ(Channel::Of(0x3)->Expand(1), 85);
  EXPECT_EQ(Channel::Of(0xFFFFFFFF)->Expand(0x80000000u), 128);
  // A bitmap's masks refuse what a file's channel may be: empty, beyond the pixel, all 32 bits.
  ChannelMasks masks;
  EXPECT_TRUE(ChannelMasks::Make(0xF800, 0x07E0, 0x001F, 16, &masks));
  EXPECT_EQ(masks.green.bits, 6);
  EXPECT_FALSE(ChannelMasks::Make(0, 0x07E0, 0x001F, 16, &masks));
  EXPECT_FALSE(ChannelMasks::Make(0x1F0000, 0x07E0, 0x001F, 16, &masks));
  EXPECT_FALSE(ChannelMasks::Make(0xFFFFFFFF, 0, 0, 32, &masks));
  EXPECT_FALSE(ChannelMasks::Make(0xF800, 0x0FE0, 0x001F, 16, &masks));  // overlapping
}

// A view reads as a read-only view of the same pixels; nothing turns one back into a view
// to write through.
static_assert(std::is_convertible_v<PixelView, ConstPixelView>);
static_assert(!std::is_convertible_v<ConstPixelView, PixelView>);
static_assert(std::is_same_v<decltype(ConstPixelView{}.Row<uint32_t>(0)), const uint32_t*>);

TEST(PixelView, ReadsAsAConstViewOfTheSamePixelsAndLayout) {
  std::vector<uint8_t> memory(2 * 8 * 3);
  const gdi::RGBQUAD palette[2] = {};
  PixelView view = PixelView::Of(memory.data() + 32, 8, 3, -16, PixelFormat::kMasked16);
  view.masks = ChannelMasks::Default16();
  view.palette = palette, view.palette_size = 2;
  const ConstPixelView read = view;
  EXPECT_EQ(read.top, view.top);
  EXPECT_EQ(read.width, 8);
  EXPECT_EQ(read.height, 3);
  EXPECT_EQ(read.stride, -16);
  EXPECT_EQ(read.format, PixelFormat::kMasked16);
  EXPECT_TRUE(read.masks == ChannelMasks::Default16());
  EXPECT_EQ(read.palette, palette);
  EXPECT_EQ(read.palette_size, 2u);
  EXPECT_EQ(read.Sub(2, 1, 3, 5).Row(0), view.Sub(2, 1, 3, 5).Row(0));
  EXPECT_EQ(read.Sub(2, 1, 3, 5).height, 2);
}

TEST(BitmapView, SeesTheSectionAsTheLayerStoresItAndRefusesWhatHasNoPixels) {
  for (const int32_t height : {3, -3}) {
    gdi::BITMAPINFO256 info{};
    info.bmiHeader = gdi::MakeBitmapHeader(5, height, 24);
    EXPECT_EQ(info.bmiHeader.biSizeImage, 16u * 3);
    void* bits = nullptr;
    const gdi::HBITMAP bitmap =
        gdi::CreateDIBSection(0, info.info(), gdi::DIB_RGB_COLORS, &bits, 0, 0);
    ASSERT_NE(bitmap, 0u);
    const gdi::PixelAccess pixels = gdi::PixelAccess::Write(bitmap);
    ASSERT_TRUE(pixels.ok());
    const PixelView& view = pixels.writable();
    EXPECT_EQ(view.width, 5);
    EXPECT_EQ(view.height, 3);
    EXPECT_EQ(view.format, PixelFormat::kBgr24);
    EXPECT_EQ(view.bottom_up(), height > 0);
    // The top row is the last in memory for a bottom-up section, the first for a top-down one.
    const uint8_t* base = static_cast<uint8_t*>(bits);
    EXPECT_EQ(view.Row(0), height > 0 ? base + 32 : base);
    EXPECT_EQ(view.Row(2), height > 0 ? base : base + 32);
    gdi::DeleteObject(bitmap);
    EXPECT_FALSE(gdi::PixelAccess::Write(bitmap).ok());
    EXPECT_FALSE(gdi::PixelAccess::Read(bitmap).ok());
  }
  const gdi::HDC dc = gdi::CreateCompatibleDC(0);
  const gdi::HBITMAP stock = gdi::GetCurrentObject(dc, gdi::OBJ_BITMAP);  // the 1x1 one
  EXPECT_FALSE(gdi::PixelAccess::Write(stock).ok());
  EXPECT_FALSE(gdi::PixelAccess::Read(stock).ok());
  EXPECT_FALSE(gdi::PixelAccess::Write(0x7777).ok());
  gdi::DeleteDC(dc);
}

// A thread takes a lock it holds again at once; holding it to read, it cannot write; the
// same bitmap written and read is locked once; another thread waits for the lock.
TEST(PixelAccess, HoldsTheBitmapsLockWhileItLives) {
  const gdi::MemorySurface a = gdi::MemorySurface::Create(4, 3, 24);
  const gdi::MemorySurface b = gdi::MemorySurface::Create(4, 3, 24);
  {
    const auto [write, read] = gdi::PixelAccess::WriteAndRead(a.bitmap(), a.bitmap());
    ASSERT_TRUE(write.ok() && read.ok());
    EXPECT_EQ(write.view().top, read.view().top);
    EXPECT_EQ(write.writable().top, write.view().top);
    EXPECT_EQ(read.writable().top, nullptr);                // shown to read only
    EXPECT_TRUE(gdi::PixelAccess::Write(a.bitmap()).ok());  // this thread's own lock
  }
  {
    const gdi::PixelAccess reading = a.Read();
    ASSERT_TRUE(reading.ok());
    EXPECT_TRUE(a.Read().ok());
    EXPECT_FALSE(a.Write().ok());  // it would wait on its own reader
    // Both orders of two bitmaps, one of them held already.
    const auto [to_b, from_a] = gdi::PixelAccess::WriteAndRead(b.bitmap(), a.bitmap());
    EXPECT_TRUE(to_b.ok() && from_a.ok());
  }
  std::atomic<bool> wrote{false};
  std::thread other;
  {
    const gdi::PixelAccess reading = a.Read();
    other = std::thread([&] {
      const gdi::PixelAccess writing = a.Write();
      wrote = writing.ok();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(wrote.load());
  }
  other.join();
  EXPECT_TRUE(wrote.load());
}

TEST(BitmapHeader, CountsPaddedRowsAndRefusesWhatDoesNotFit) {
  EXPECT_EQ(gdi::MakeBitmapHeader(1, 1, 1).biSizeImage, 4u);
  // Seven 4-byte pixels make 28 bytes a row, and the negative height counts as two rows.
  EXPECT_EQ(gdi::MakeBitmapHeader(7, -2, 32).biSizeImage, 56u);
  // About 17 billion bytes do not fit the 32-bit size field, so the size comes back as 0.
  EXPECT_EQ(gdi::MakeBitmapHeader(65535, 65535, 32).biSizeImage, 0u);
  const gdi::BITMAPINFOHEADER h = gdi::MakeBitmapHeader(3, 2, 24);
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, 24);
  EXPECT_EQ(h.biCompression, gdi::BI_RGB);
}

TEST(MemorySurface, ReleasesContextAndOwnedBitmapOnEveryExit) {
  gdi::HDC dc = 0;
  gdi::HBITMAP bitmap = 0;
  try {
    gdi::MemorySurface surface = gdi::MemorySurface::Create(4, 2, 32);
    ASSERT_TRUE(surface.ok());
    dc = surface.hdc();
    bitmap = surface.bitmap();
    EXPECT_EQ(gdi::GetCurrentObject(dc, gdi::OBJ_BITMAP), bitmap);
    const PixelView view = surface.Write().writable();
    EXPECT_EQ(view.width, 4);
    EXPECT_EQ(view.format, PixelFormat::kBgrx32);
    // Moving hands the context over; the moved-from surface releases nothing.
    gdi::MemorySurface moved = std::move(surface);
    EXPECT_FALSE(surface.ok());  // NOLINT(bugprone-use-after-move): the moved-from state is tested
    EXPECT_EQ(moved.hdc(), dc);
    throw std::runtime_error("leave early");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(gdi::DeleteDC(dc));
  EXPECT_FALSE(gdi::DeleteObject(bitmap));
}

TEST(MemorySurface, AWrappedBitmapIsDeselectedButKept) {
  gdi::MemorySurface owner = gdi::MemorySurface::Create(3, 3, 24);
  const gdi::HBITMAP bitmap = owner.bitmap();
  // A bitmap selected elsewhere cannot be wrapped.
  EXPECT_FALSE(gdi::MemorySurface::Wrap(bitmap).ok());
  gdi::MemorySurface section = gdi::MemorySurface::Create(3, 3, 24);
  const gdi::HBITMAP own = section.bitmap();
  section = gdi::MemorySurface();  // released: the section is gone
  EXPECT_FALSE(gdi::DeleteObject(own));

  gdi::BITMAPINFO256 info{};
  info.bmiHeader = gdi::MakeBitmapHeader(2, 2, 24);
  void* bits = nullptr;
  const gdi::HBITMAP loose =
      gdi::CreateDIBSection(0, info.info(), gdi::DIB_RGB_COLORS, &bits, 0, 0);
  gdi::HDC dc = 0;
  {
    const gdi::MemorySurface wrapped = gdi::MemorySurface::Wrap(loose);
    ASSERT_TRUE(wrapped.ok());
    dc = wrapped.hdc();
    EXPECT_EQ(wrapped.Read().view().Row(0), static_cast<uint8_t*>(bits) + 8);
  }
  EXPECT_FALSE(gdi::DeleteDC(dc));
  EXPECT_TRUE(gdi::DeleteObject(loose));  // kept, and no longer selected
}

TEST(MemorySurface, FailsCleanlyForWhatCannotBeMade) {
  const gdi::MemorySurface surfaces[] = {
      gdi::MemorySurface::Create(0, 5, 24), gdi::MemorySurface::Create(70000, 1, 24),
      gdi::MemorySurface::Wrap(0), gdi::MemorySurface::Adopt(0x7777)};
  for (const gdi::MemorySurface& surface : surfaces) {
    EXPECT_FALSE(surface.ok());
    EXPECT_EQ(surface.hdc(), 0u);
    EXPECT_TRUE(surface.Write().view().empty());
    EXPECT_TRUE(surface.Read().view().empty());
  }
}

}  // namespace
}  // namespace pictora::pixels
