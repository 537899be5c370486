/*
 * Checks the life of drawing handles: how contexts, bitmaps and brushes are made, selected,
 * swapped back and deleted, and what the calls return when that order is broken. Liveness is
 * probed with GetObjectA, which gives 24, the size of BITMAP, for a live bitmap and 0 for a dead
 * handle. Canvas supplies a bitmap already selected into its own context and undoes that in its
 * destructor, so a test that moves the bitmap elsewhere has to bring it back. One test repeats the
 * cycle from eight threads, each on its own objects.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "draw_helpers.h"
#include "platform/gdi.h"

namespace pictora::gdi {
namespace {

using testing::BitmapBits;
using testing::Canvas;

TEST(DrawHandles, NewContextHoldsMonochromeOneByOne) {
  HDC dc = CreateCompatibleDC(0);
  ASSERT_NE(dc, 0u);
  HBITMAP initial = GetCurrentObject(dc, OBJ_BITMAP);
  BITMAP b{};
  ASSERT_EQ(GetObjectA(initial, sizeof b, &b), 24);
  EXPECT_EQ(b.bmWidth, 1);
  EXPECT_EQ(b.bmHeight, 1);
  EXPECT_EQ(b.bmBitsPixel, 1);
  // A compatible bitmap of a fresh context is monochrome too; of the screen 32 bits.
  HBITMAP mono = CreateCompatibleBitmap(dc, 8, 8);
  HBITMAP screen = CreateCompatibleBitmap(0, 8, 8);
  ASSERT_EQ(GetObjectA(mono, sizeof b, &b), 24);
  EXPECT_EQ(b.bmBitsPixel, 1);
  ASSERT_EQ(GetObjectA(screen, sizeof b, &b), 24);
  EXPECT_EQ(b.bmBitsPixel, 32);
  // Eight pixels of 4 bytes each, already a multiple of 4, so no padding.
  EXPECT_EQ(b.bmWidthBytes, 32);
  EXPECT_NE(b.bmBits, 0u);
  EXPECT_TRUE(DeleteObject(mono));
  EXPECT_TRUE(DeleteObject(screen));
  EXPECT_TRUE(DeleteDC(dc));
}

TEST(DrawHandles, SelectionRules) {
  Canvas a(4, 4, 24);
  HDC other = CreateCompatibleDC(0);
  // A bitmap is in one context at a time, and cannot be deleted while selected.
  EXPECT_EQ(SelectObject(other, a.bitmap), 0u);
  EXPECT_FALSE(DeleteObject(a.bitmap));
  // Selecting returns what was there, and putting it back frees the bitmap.
  HBITMAP initial = SelectObject(a.dc, a.previous);
  EXPECT_EQ(initial, a.bitmap);
  // The result equals a.previous although that handle is also selected in a.dc at this moment:
  // both contexts start with the same default bitmap, which is exempt from the one-context rule.
  EXPECT_EQ(SelectObject(other, a.bitmap), a.previous);
  EXPECT_EQ(GetCurrentObject(other, OBJ_BITMAP), a.bitmap);
  // Deleting the context releases its selection.
  EXPECT_TRUE(DeleteDC(other));
  // Succeeds only because deleting the other context freed the bitmap; it also restores the state
  // that the Canvas destructor expects to undo.
  EXPECT_EQ(SelectObject(a.dc, a.bitmap), a.previous);
  // Brushes: select returns the default, which comes back.
  HBRUSH brush = CreateSolidBrush(0x123456);
  HBRUSH white = SelectObject(a.dc, brush);
  EXPECT_NE(white, 0u);
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_EQ(SelectObject(a.dc, white), brush);
  EXPECT_TRUE(DeleteObject(brush));
  // The screen takes no bitmap.
  HDC screen = GetDC(GetDesktopWindow());
  HBITMAP spare = CreateCompatibleBitmap(0, 1, 1);
  EXPECT_EQ(SelectObject(screen, spare), 0u);
  EXPECT_TRUE(DeleteObject(spare));
  EXPECT_EQ(ReleaseDC(GetDesktopWindow(), screen), 1);
}

TEST(DrawHandles, DeleteWhenUnselectedWaitsForTheLastContext) {
  BITMAP b{};
  // The last selection can end in two ways, by selecting something else or by deleting the
  // context, and either must trigger the pending delete.
  for (bool by_deselect : {true, false}) {
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bitmap = CreateCompatibleBitmap(0, 2, 2);
    HBITMAP initial = SelectObject(dc, bitmap);
    // Still selected: the bitmap stays usable until the context lets go of it.
    EXPECT_TRUE(DeleteObjectWhenUnselected(bitmap));
    EXPECT_EQ(GetObjectA(bitmap, sizeof b, &b), 24);
    if (by_deselect) {
      EXPECT_EQ(SelectObject(dc, initial), bitmap);
    } else {
      EXPECT_TRUE(DeleteDC(dc));
    }
    EXPECT_EQ(GetObjectA(bitmap, sizeof b, &b), 0) << "the bitmap outlived its last selection";
    if (by_deselect) {
      // On the other path the context is already gone, so deleting it here again would fail.
      EXPECT_TRUE(DeleteDC(dc));
    }
  }
  // Not selected anywhere: it goes at once.
  HBITMAP loose = CreateCompatibleBitmap(0, 2, 2);
  EXPECT_TRUE(DeleteObjectWhenUnselected(loose));
  EXPECT_EQ(GetObjectA(loose, sizeof b, &b), 0);
}

TEST(DrawHandles, BadHandlesFailQuietly) {
  HBITMAP bitmap = CreateCompatibleBitmap(0, 2, 2);
  HBRUSH brush = CreateSolidBrush(0);
  HDC dc = CreateCompatibleDC(0);
  ASSERT_TRUE(DeleteObject(bitmap));
  HBITMAP reused = CreateCompatibleBitmap(0, 3, 3);  // may take the same slot
  // The first handle is now dead, even if the new bitmap sits in its slot.
  const HANDLE32 stale = bitmap, unknown = 0x7FFFF, zero = 0;
  BITMAP b{};
  for (HANDLE32 bad : {stale, unknown, zero, brush /* wrong kind */}) {
    SCOPED_TRACE(bad);
    // A brush is a valid argument for GetObjectA and SelectObject, so on the brush round the
    // context stands in as the wrong kind for these two calls.
    EXPECT_EQ(GetObjectA(bad == brush ? dc : bad, sizeof b, &b), 0);
    EXPECT_EQ(BitmapBits(bad), nullptr);
    EXPECT_EQ(PixelToken(bad), 0u);
    EXPECT_EQ(SelectObject(dc, bad == brush ? dc : bad), 0u);
    // The source context is valid here and in the next call, so the failure can only come from the
    // destination.
    EXPECT_FALSE(BitBlt(bad, 0, 0, 1, 1, dc, 0, 0, SRCCOPY));
    EXPECT_FALSE(StretchBlt(bad, 0, 0, 1, 1, dc, 0, 0, 1, 1, SRCCOPY));
    EXPECT_FALSE(Rectangle(bad, 0, 0, 1, 1));
    EXPECT_EQ(SetStretchBltMode(bad, HALFTONE), 0);
    EXPECT_EQ(GetDIBColorTable(bad, 0, 1, nullptr), 0u);
    EXPECT_FALSE(DeleteDC(bad));
  }
  EXPECT_FALSE(DeleteObject(stale));
  EXPECT_FALSE(DeleteObject(dc));  // a context is not an object for DeleteObject
  EXPECT_EQ(GetObjectA(reused, sizeof b, &b), 24);
  EXPECT_EQ(b.bmWidth, 3);
  // Holds even when the slot was reused: the handle value must differ, or the stale one would
  // reach the new bitmap.
  EXPECT_NE(reused, stale);
  EXPECT_TRUE(DeleteObject(reused));
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(DeleteDC(dc));
}

TEST(DrawHandles, DibSectionLimitsAndLayouts) {
  struct Case {
    int32_t width, height;
    uint16_t bpp;
    uint32_t compression;
    bool made;
    // Width times depth rounded up to 32 bits: 33 pixels at 24 bits are 99 bytes, stored as 100.
    // Refused cases carry 0, which is not read.
    int32_t row_bytes;
  } cases[] = {
      {1, 1, 1, BI_RGB, true, 4},
      {33, 2, 1, BI_RGB, true, 8},
      {9, -3, 4, BI_RGB, true, 8},
      {9, 2, 8, BI_RGB, true, 12},
      {3, 2, 16, BI_RGB, true, 8},
      {3, 2, 16, BI_BITFIELDS, true, 8},
      {33, 2, 24, BI_RGB, true, 100},
      {3, 2, 32, BI_BITFIELDS, true, 12},
      {3, 2, 2, BI_RGB, false, 0},
      {3, 2, 8, BI_BITFIELDS, false, 0},
      {0, 2, 24, BI_RGB, false, 0},
      {3, 0, 24, BI_RGB, false, 0},
      {65536, 1, 8, BI_RGB, false, 0},
      {65535, 1, 8, BI_RGB, true, 65536},
      {32768, 32768, 8, BI_RGB, true, 32768},
      {32768, 32769, 8, BI_RGB, false, 0},  // 1 GiB is the most
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << "@" << c.bpp);
    BITMAPINFO256 info{};
    info.bmiHeader = {40, c.width, c.height, 1, c.bpp, c.compression, 0, 0, 0, 0, 0};
    // Masks for 5-6-5 pixels, copied to where the colour table starts, since BI_BITFIELDS reads
    // them from there.
    uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
    if (c.bpp == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    std::memcpy(info.bmiColors, masks, sizeof masks);
    void* bits = nullptr;
    HBITMAP h = CreateDIBSection(0, info.info(), DIB_RGB_COLORS, &bits, 0, 0);
    EXPECT_EQ(h != 0, c.made);
    if (!h) continue;
    BITMAP b{};
    ASSERT_EQ(GetObjectA(h, sizeof b, &b), 24);
    EXPECT_EQ(b.bmWidthBytes, c.row_bytes);
    EXPECT_EQ(b.bmHeight, c.height < 0 ? -c.height : c.height);
    EXPECT_NE(b.bmBits, 0u);
    // The product peaks at 32768 * 32768 = 2^30, which still fits an int32_t. Only that case is
    // skipped; the 65536-byte row is checked.
    if (c.row_bytes * b.bmHeight < (1 << 20)) {  // the big ones stay untouched
      auto* p = static_cast<uint8_t*>(bits);
      for (int32_t i = 0; i < c.row_bytes * b.bmHeight; ++i) ASSERT_EQ(p[i], 0) << i;
    }
    EXPECT_TRUE(DeleteObject(h));
  }
}

// Threads making, drawing and deleting their own objects at once, racing on the table.
TEST(DrawHandles, ThreadsWithSeparateObjects) {
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // The thread number is captured by value because the loop goes on changing it.
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 200; ++i) {
        Canvas src(16, 12, 24), dst(8, 6, 24);
        // Gives each thread its own byte, from 1 to 113, so pixels from another thread's bitmap
        // would show. With a uniform source, HALFTONE averaging must return the same colour.
        src.Fill(static_cast<uint8_t>(t * 16 + 1));
        SetStretchBltMode(dst.dc, HALFTONE);
        HBRUSH brush = CreateSolidBrush(0x00FF00);
        HBRUSH old = SelectObject(src.dc, brush);
        // The order matters: the brush has to be deselected before DeleteObject accepts it.
        bool ok = StretchBlt(dst.dc, 0, 0, 8, 6, src.dc, 0, 0, 16, 12, SRCCOPY) &&
                  dst.Bgr(3, 3) == src.Bgr(0, 0) && SelectObject(src.dc, old) == brush &&
                  DeleteObject(brush);
        if (!ok) ++failures;
      }
    });
  }
  // Joining first makes the count final before it is read.
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST(DrawHandles, ScreenAndModes) {
  HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(display, 0u);
  EXPECT_EQ(CreateDCA("PRINTER", nullptr, nullptr, nullptr), 0u);
  HDC memory = CreateCompatibleDC(display);
  EXPECT_NE(memory, 0u);
  EXPECT_EQ(GetDeviceCaps(display, BITSPIXEL), 32);
  EXPECT_EQ(ReleaseDC(GetDesktopWindow(), memory), 0);  // not a window's context
  // The memory context made from this one must outlive it, as the calls below rely on.
  EXPECT_TRUE(DeleteDC(display));
  // Every mode is accepted and the previous one comes back, never 0.
  EXPECT_EQ(SetStretchBltMode(memory, HALFTONE), BLACKONWHITE);
  EXPECT_EQ(SetStretchBltMode(memory, COLORONCOLOR), HALFTONE);
  EXPECT_EQ(GetStretchBltMode(memory), COLORONCOLOR);
  EXPECT_TRUE(DeleteDC(memory));
}

}  // namespace
}  // namespace pictora::gdi
