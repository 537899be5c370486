/*
 * Checks the bitmap copying calls BitBlt, SetDIBitsToDevice and GetDIBits against results worked
 * out one pixel at a time. A test typically builds Canvas bitmaps, fills them with seeded noise or
 * a known pattern, makes one call, then recomputes what each destination pixel should hold from
 * the plain definition of the operation and compares. Pixels the call must leave alone are checked
 * as well, against a fill value or a twin bitmap made from the same seed. The last test differs:
 * it throws extreme arguments at the drawing calls, ignores their results and looks only at memory
 * that must not change. No test depends on another, since each one builds its own bitmaps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "draw_helpers.h"
#include "platform/gdi.h"

namespace pictora::gdi {
namespace {

using testing::Canvas;

// What Bgr gives for a pixel whose three colour bytes are all 0x5A, so it matches a canvas after
// Fill(0x5A) and marks pixels that no copy reached.
constexpr uint32_t kSentinel = 0x5A5A5A;

// One copy: x and y are the destination corner, w and h the extent, xs and ys the source corner.
// Any corner may lie outside its bitmap.
struct Rect {
  int x, y, w, h, xs, ys;
};

// Chosen for a 10x8 source and a 9x7 destination. The set includes a copy wholly left of the
// destination (columns -20 to -16), one starting at source column 10, just past the last, one
// joining the two bottom right corner pixels, and one of zero width.
const Rect kClipCases[] = {
    {0, 0, 9, 7, 0, 0}, {-2, -3, 9, 7, 0, 0},   {3, 2, 9, 7, 0, 0},   {0, 0, 9, 7, -4, -1},
    {0, 0, 9, 7, 5, 4}, {-3, 2, 20, 20, 4, -2}, {-20, 0, 5, 5, 0, 0}, {0, 0, 5, 5, 10, 0},
    {8, 6, 1, 1, 9, 7}, {2, 2, 0, 3, 0, 0},
};

TEST(DrawBlit, CopiesOnlyWhereBothPixelsExist) {
  for (const Rect& c : kClipCases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h << " from "
                                      << c.xs << "," << c.ys);
    Canvas src(10, 8, 24), dst(9, 7, 24);
    src.Randomise(2);
    dst.Fill(0x5A);
    // The call must succeed even where clipping leaves nothing to copy, as with the zero width
    // case.
    ASSERT_TRUE(BitBlt(dst.dc, c.x, c.y, c.w, c.h, src.dc, c.xs, c.ys, SRCCOPY));
    for (int y = 0; y < dst.height; ++y) {
      for (int x = 0; x < dst.width; ++x) {
        // Maps a destination pixel back to its source pixel. For {-3, 2, 20, 20, 4, -2},
        // destination (0, 4) gives i = 3, j = 2 and source (7, 0), which exists; destination (0,
        // 2) gives source row -2, so it must keep the sentinel.
        int i = x - c.x, j = y - c.y, sx = c.xs + i, sy = c.ys + j;
        bool copied =
            i >= 0 && j >= 0 && i < c.w && j < c.h && sx >= 0 && sy >= 0 && sx < 10 && sy < 8;
        ASSERT_EQ(dst.Bgr(x, y), copied ? src.Bgr(sx, sy) : kSentinel) << x << "," << y;
      }
    }
  }
}

// Each raster operation is paired with its formula on whole 24-bit values. That works because the
// operations are bitwise, so no channel affects another.
TEST(DrawBlit, RasterOperations) {
  struct Case {
    uint32_t rop;
    uint32_t (*f)(uint32_t s, uint32_t d);
  } cases[] = {
      {SRCCOPY, [](uint32_t s, uint32_t) { return s; }},
      {SRCPAINT, [](uint32_t s, uint32_t d) { return s | d; }},
      {SRCAND, [](uint32_t s, uint32_t d) { return s & d; }},
      {SRCINVERT, [](uint32_t s, uint32_t d) { return s ^ d; }},
      {SRCERASE, [](uint32_t s, uint32_t d) { return s & ~d; }},
      {NOTSRCCOPY, [](uint32_t s, uint32_t) { return ~s; }},
      {NOTSRCERASE, [](uint32_t s, uint32_t d) { return ~(s | d); }},
      {MERGEPAINT, [](uint32_t s, uint32_t d) { return ~s | d; }},
      {DSTINVERT, [](uint32_t, uint32_t d) { return ~d; }},
      {BLACKNESS, [](uint32_t, uint32_t) { return 0u; }},
      {WHITENESS, [](uint32_t, uint32_t) { return 0xFFFFFFu; }},
  };
  for (int bpp : {24, 32}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << bpp << " rop " << std::hex << c.rop);
      Canvas src(6, 5, 24), dst(6, 5, bpp), before(6, 5, bpp);
      src.Randomise(4);
      dst.Randomise(8);
      // The same seed as dst, so this canvas holds the destination as it was before the drawing.
      // The formulas need that old value, and so do the pixels outside the copied area.
      before.Randomise(8);
      // Operations without a source work without a source context.
      HDC from = (c.rop == DSTINVERT || c.rop == BLACKNESS || c.rop == WHITENESS) ? 0 : src.dc;
      // The offset (-1, 1) clips on the left and at the bottom: columns 0 to 4 and rows 1 to 4 are
      // drawn, and destination (0, 1) comes from source (1, 0).
      ASSERT_TRUE(BitBlt(dst.dc, -1, 1, 6, 5, from, 0, 0, c.rop));
      for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
          // The mask drops the top byte, which the formulas with a complement set to ones although
          // a pixel has only 24 bits of colour.
          uint32_t want = y >= 1 && x < 5 ? c.f(src.Bgr(x + 1, y - 1), before.Bgr(x, y)) & 0xFFFFFF
                                          : before.Bgr(x, y);
          ASSERT_EQ(dst.Bgr(x, y), want) << x << "," << y;
        }
      }
    }
  }
}

// Within one bitmap the copy behaves like memmove, in every direction.
TEST(DrawBlit, OverlappingCopyInOneBitmap) {
  // Offsets of the destination from the source. The first pair names its type so that the element
  // type of the list can be deduced; the bare braces convert to it.
  for (auto [dx, dy] : {std::pair{1, 1}, {-1, -1}, {2, -1}, {-2, 2}, {0, 1}, {1, 0}}) {
    SCOPED_TRACE(::testing::Message() << dx << "," << dy);
    Canvas c(12, 10, 24), copy(12, 10, 24);
    c.Randomise(6);
    // A snapshot taken before the copy, because the overlap destroys part of the source area.
    std::memcpy(copy.bits, c.bits, c.stride * 10);
    // The 7x6 block starts at (2, 2), so the largest offsets still fit the 12x10 bitmap: dx = 2
    // ends at column 10 and dy = 2 at row 9. Nothing is clipped, and only the order of copying can
    // spoil the result.
    ASSERT_TRUE(BitBlt(c.dc, 2 + dx, 2 + dy, 7, 6, c.dc, 2, 2, SRCCOPY));
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 7; ++x) ASSERT_EQ(c.Bgr(2 + dx + x, 2 + dy + y), copy.Bgr(2 + x, 2 + y));
    }
  }
}

TEST(DrawBlit, NothingIsDrawnIntoAFreshContext) {
  Canvas src(2, 2, 24);
  HDC fresh = CreateCompatibleDC(0);
  EXPECT_FALSE(BitBlt(fresh, 0, 0, 1, 1, src.dc, 0, 0, SRCCOPY));
  // The counterpart of the failure above: the same 1x1 copy succeeds once the destination context
  // has a real bitmap.
  EXPECT_FALSE(BitBlt(src.dc, 0, 0, 1, 1, src.dc, 0, 0, SRCCOPY) == FALSE);
  // A negative width is an error for BitBlt, unlike the zero width among the clip cases, which
  // succeeds.
  EXPECT_FALSE(BitBlt(src.dc, 0, 0, -1, 1, src.dc, 0, 0, SRCCOPY));
  DeleteDC(fresh);
}

// SetDIBitsToDevice: the band of rows given, placed as a bottom-up or top-down picture.
TEST(DrawBlit, SetDIBitsToDeviceClips) {
  // The first six fields place the picture as in Rect; start is the number of the first row held
  // in the buffer and lines is how many rows the caller claims to pass.
  struct Case {
    int x, y, w, h, xs, ys, start, lines;
  } cases[] = {
      {0, 0, 8, 6, 0, 0, 0, 6}, {-2, -1, 8, 6, 0, 0, 0, 6}, {3, 4, 8, 6, 0, 0, 0, 6},
      {0, 0, 8, 6, 2, 1, 0, 6}, {0, 0, 8, 6, -2, -1, 0, 6}, {0, 0, 8, 6, 0, 0, 2, 3},
      {1, 1, 4, 4, 1, 1, 1, 9}, {-9, 0, 8, 6, 0, 0, 0, 6},
  };
  const int W = 8, H = 6;
  for (bool top_down : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << top_down << ": " << c.x << "," << c.y << " src " << c.xs
                                        << "," << c.ys << " band " << c.start << "+" << c.lines);
      // The picture: pixel value encodes its column and its row counted as the picture counts.
      const uint32_t stride = 24;
      std::vector<uint8_t> band(stride * H);
      int rows = std::min(c.lines, H - c.start);
      for (int k = 0; k < rows; ++k) {
        for (int i = 0; i < W; ++i) {
          uint8_t* p = band.data() + k * stride + 3 * i;
          // Blue holds the column, green the row number and red is 1, so a misplaced pixel shows
          // where it came from and cannot be mistaken for the sentinel.
          p[0] = static_cast<uint8_t>(i), p[1] = static_cast<uint8_t>(c.start + k), p[2] = 1;
        }
      }
      BITMAPINFO info{};
      // A negative height marks a top-down picture. The buffer is the same in both passes; only
      // the meaning of its row numbers changes.
      info.bmiHeader = {40, W, top_down ? -H : H, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
      Canvas dst(7, 5, 24);
      dst.Fill(0x5A);
      // The return value counts the rows taken from the band, not the rows that became visible:
      // the case at x = -9 draws nothing and still gives 6.
      EXPECT_EQ(SetDIBitsToDevice(dst.dc, c.x, c.y, c.w, c.h, c.xs, c.ys, c.start, c.lines,
                                  band.data(), &info, DIB_RGB_COLORS),
                rows);
      for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
          int i = x - c.x, j = y - c.y;
          // In a bottom-up picture ys and the row numbers count from the bottom. With h = 6, ys =
          // 0 and a band of rows 2 to 4, destination row 1 shows picture row 0 + (6 - 1 - 1) = 4
          // and is drawn, while row 0 would need row 5 and keeps the sentinel. Top-down,
          // destination row 1 needs picture row 1, which is not in the band.
          int column = c.xs + i, row = top_down ? c.ys + j : c.ys + (c.h - 1 - j);
          bool set = i >= 0 && j >= 0 && i < c.w && j < c.h && column >= 0 && column < W &&
                     row >= c.start && row < c.start + rows;
          uint32_t want = set ? (static_cast<uint32_t>(column) | row << 8 | 1 << 16) : kSentinel;
          ASSERT_EQ(dst.Bgr(x, y), want) << x << "," << y;
        }
      }
    }
  }
}

TEST(DrawBlit, HeaderOnlyQuery) {
  Canvas c(13, 7, 24);
  BITMAPINFO info{};
  // With no buffer and a bit count of 0, the call only describes the bitmap, and the size field is
  // all the caller has to fill in.
  info.bmiHeader.biSize = 40;
  ASSERT_NE(GetDIBits(c.dc, c.bitmap, 0, 0, nullptr, &info, DIB_RGB_COLORS), 0);
  EXPECT_EQ(info.bmiHeader.biWidth, 13);
  EXPECT_EQ(info.bmiHeader.biHeight, 7);
  EXPECT_EQ(info.bmiHeader.biBitCount, 24);
  EXPECT_EQ(info.bmiHeader.biCompression, BI_RGB);
  // 13 pixels of 3 bytes make 39 bytes, padded to a multiple of 4, hence 40 for each of the 7
  // rows.
  EXPECT_EQ(info.bmiHeader.biSizeImage, 40u * 7);
  EXPECT_EQ(info.bmiHeader.biPlanes, 1);
  BITMAPINFO bad{};
  EXPECT_EQ(GetDIBits(c.dc, c.bitmap, 0, 0, nullptr, &bad, DIB_RGB_COLORS), 0);  // biSize 0
  EXPECT_EQ(GetDIBits(c.dc, 0x12345, 0, 0, nullptr, &info, DIB_RGB_COLORS), 0);
}

// Every format read out as 24 bits and written back gives the same pixels.
TEST(DrawBlit, FormatsRoundTripThroughRgb) {
  // The masks stand in the order red, green, blue, so m_rgba puts red in the lowest byte, the
  // reverse of the usual 32-bit layout.
  const uint32_t m565[3] = {0xF800, 0x07E0, 0x001F},
                 m_rgba[3] = {0x000000FF, 0x0000FF00, 0x00FF0000};
  struct Case {
    int bpp;
    bool top_down;
    const uint32_t* masks;
    int palette;
  } cases[] = {{1, false, nullptr, 2},  {4, true, nullptr, 16}, {8, false, nullptr, 256},
               {16, false, nullptr, 0}, {16, true, m565, 0},    {24, true, nullptr, 0},
               {32, false, nullptr, 0}, {32, false, m_rgba, 0}};
  std::mt19937 rng(12);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.bpp << (c.masks ? " bit fields" : "") << (c.top_down ? " top-down" : ""));
    std::vector<RGBQUAD> palette(c.palette);
    for (int i = 0; i < c.palette; ++i) {  // distinct entries
      // Blue and green alone make every entry unique. A repeated colour could come back as the
      // index of its twin, and the comparison of indices would fail.
      palette[i] = RGBQUAD{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                           static_cast<uint8_t>(rng()), 0};
    }
    const int W = 19, H = 5;
    // The second bitmap has the opposite row order, so the round trip also covers turning the rows
    // over.
    Canvas original(W, H, c.bpp, c.top_down, palette, c.masks),
        back(W, H, c.bpp, !c.top_down, palette, c.masks);
    original.Randomise(uint32_t(rng()));
    for (int y = 0; y < H; ++y) {  // the unused top bit of 5-5-5 pixels reads as nothing
      // Byte 1 is the high byte of a little-endian 16-bit pixel. Its top bit cannot survive the
      // trip through 24 bits and would make the byte comparison fail.
      for (int x = 0; x < W && c.bpp == 16 && !c.masks; ++x) original.At(x, y)[1] &= 0x7F;
    }
    BITMAPINFO info{};
    info.bmiHeader = {40, W, H, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // 19 pixels take 57 bytes, padded to 60 a row.
    std::vector<uint8_t> rgb(60 * H);
    ASSERT_EQ(GetDIBits(original.dc, original.bitmap, 0, H, rgb.data(), &info, DIB_RGB_COLORS), H);
    ASSERT_EQ(SetDIBitsToDevice(back.dc, 0, 0, W, H, 0, 0, 0, H, rgb.data(), &info, DIB_RGB_COLORS),
              H);
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        // Below 8 bits several pixels share a byte, so they are compared by index and not by
        // address.
        if (c.bpp < 8) {
          ASSERT_EQ(back.Index(x, y), original.Index(x, y)) << x << "," << y;
        } else {
          int bytes = c.bpp == 32 ? 3 : c.bpp / 8;  // the top byte is no colour
          ASSERT_EQ(std::memcmp(back.At(x, y), original.At(x, y), bytes), 0) << x << "," << y;
        }
      }
    }
  }
}

// Writing into indexed bitmaps picks the nearest entry, the lowest index on ties.
TEST(DrawBlit, NearestColourIntoIndexedBitmaps) {
  // RGBQUAD lists blue first: entries 1 and 2 are both red and entry 3 is blue. Entries 4 and 5
  // differ only by 2 in blue, which sets up the tie.
  std::vector<RGBQUAD> table = {{0, 0, 0, 0},      {0, 0, 255, 0},     {0, 0, 255, 0},
                                {255, 0, 0, 0},    {100, 100, 100, 0}, {102, 100, 100, 0},
                                {255, 255, 255, 0}};
  // The filler repeats the white of entry 6, so light colours must still choose 6 over any later
  // copy.
  table.resize(16, RGBQUAD{255, 255, 255, 0});
  // The last case, red 128, is close to even: its squared distance is 127 * 127 = 16129 to red but
  // 128 * 128 = 16384 to black, so entry 1 wins.
  struct Case {
    uint32_t bgr;
    uint32_t index;
  } cases[] = {
      {0x000000, 0},
      {0xFF0000, 1} /* red: first of two equal entries */,
      {0x0000FF, 3},
      {0x646464, 4},
      {0x646465, 4} /* blue 101: equally near 100 and 102 */,
      {0x646467, 5},
      {0xF0F0F0, 6},
      {0x800000, 1},
  };
  Canvas src(8, 1, 24), dst4(8, 1, 4, false, table), dst8(8, 1, 8, false, table);
  for (int x = 0; x < 8; ++x) src.SetBgr(x, 0, cases[x].bgr);
  ASSERT_TRUE(BitBlt(dst4.dc, 0, 0, 8, 1, src.dc, 0, 0, SRCCOPY));
  ASSERT_TRUE(BitBlt(dst8.dc, 0, 0, 8, 1, src.dc, 0, 0, SRCCOPY));
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(dst4.Index(x, 0), cases[x].index) << x;
    EXPECT_EQ(dst8.Index(x, 0), cases[x].index) << x;
  }
  // One bit: black and white by distance.
  Canvas mono(8, 1, 1, false, {{0, 0, 0, 0}, {255, 255, 255, 0}});
  ASSERT_TRUE(BitBlt(mono.dc, 0, 0, 8, 1, src.dc, 0, 0, SRCCOPY));
  // Only 0xF0F0F0 is nearer to white. Grey 100 has squared distance 30000 to black and 72075 to
  // white, and pure red 65025 against 130050.
  const uint32_t want[8] = {0, 0, 0, 0, 0, 0, 1, 0};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(mono.Index(x, 0), want[x]) << x;
}

// A whole picture into a 256-entry table: the candidate grid must agree with a full search.
TEST(DrawBlit, NearestColourOnAWholePicture) {
  std::mt19937 rng(21);
  std::vector<RGBQUAD> table(256);
  for (auto& e : table) e = RGBQUAD{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 0};
  table[77] = table[12];  // a duplicate: the lower index wins
  Canvas src(128, 64, 24), dst(128, 64, 8, false, table);
  src.Randomise(99);
  // Puts the duplicated colour into the picture, so that the tie between entries 12 and 77 is sure
  // to occur.
  src.SetBgr(0, 0, table[12].rgbBlue | table[12].rgbGreen << 8 | table[12].rgbRed << 16);
  ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 128, 64, src.dc, 0, 0, SRCCOPY));
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 128; ++x) {
      const uint8_t* p = src.At(x, y);
      int best = 0, best_d = INT32_MAX;
      for (int i = 0; i < 256; ++i) {
        int d = (table[i].rgbBlue - p[0]) * (table[i].rgbBlue - p[0]) +
                (table[i].rgbGreen - p[1]) * (table[i].rgbGreen - p[1]) +
                (table[i].rgbRed - p[2]) * (table[i].rgbRed - p[2]);
        // The strict comparison keeps the first of several equally near entries, which is the rule
        // the drawing must follow.
        if (d < best_d) best_d = d, best = i;
      }
      ASSERT_EQ(dst.Index(x, y), uint32_t(best)) << x << "," << y;
    }
  }
  EXPECT_EQ(dst.Index(0, 0), 12u);
}

TEST(DrawBlit, GetDIBitsIntoPalettedTargetsAndEitherRowOrder) {
  // A bitmap of the same bit count hands over its own table and indices.
  std::vector<RGBQUAD> table(16);
  // All 16 colours differ, so the comparison of tables below would notice entries out of order.
  for (int i = 0; i < 16; ++i)
    table[i] = RGBQUAD{uint8_t(i * 3), uint8_t(i * 5), uint8_t(255 - i), 0};
  Canvas four(7, 3, 4, false, table);
  four.Randomise(3);
  BITMAPINFO256 info{};
  info.bmiHeader = {40, 7, -3, 1, 4, BI_RGB, 0, 0, 0, 0, 0};  // asked top-down
  // 7 pixels of 4 bits need 28 bits, which fills one 4-byte row.
  std::vector<uint8_t> rows(4 * 3);
  ASSERT_EQ(GetDIBits(four.dc, four.bitmap, 0, 3, rows.data(), info.info(), DIB_RGB_COLORS), 3);
  EXPECT_EQ(std::memcmp(info.bmiColors, table.data(), 16 * sizeof(RGBQUAD)), 0);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 7; ++x) {
      // The left pixel of a pair sits in the high half of the byte: x = 2 is the high half of byte
      // 1 and x = 3 its low half.
      uint32_t index = (rows[4 * y + x / 2] >> ((x & 1) ? 0 : 4)) & 15;
      ASSERT_EQ(index, four.Index(x, y)) << x << "," << y;
    }
  }
  // Any other source maps onto the caller's table: grey levels here.
  Canvas rgb(3, 2, 24);
  rgb.SetBgr(0, 0, 0x101010), rgb.SetBgr(1, 0, 0xF0F0F0), rgb.SetBgr(2, 1, 0x7F7F80);
  BITMAPINFO256 grey{};
  grey.bmiHeader = {40, 3, 2, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  auto ramp = testing::GreyTable(256);
  // Here the table is input: the caller's colours decide which index each pixel gets, whereas the
  // query above had its table filled in by the call.
  std::copy(ramp.begin(), ramp.end(), grey.bmiColors);
  std::vector<uint8_t> bytes(4 * 2);
  ASSERT_EQ(GetDIBits(rgb.dc, rgb.bitmap, 0, 2, bytes.data(), grey.info(), DIB_RGB_COLORS), 2);
  EXPECT_EQ(bytes[4 + 0], 0x10);  // bottom-up: the top row is the second in memory
  EXPECT_EQ(bytes[4 + 1], 0xF0);
  EXPECT_EQ(bytes[2], 0x7F);  // (127, 127, 128): grey 127 is nearer than 128
  // A band of rows: scan 1 counted from the bottom is the top row of a 2-row bitmap.
  std::vector<uint8_t> one(4);
  // Five rows are asked for but only 2 - 1 = 1 is left from scan 1 on. The buffer has room for
  // just that row, so the count must be cut before anything is written.
  ASSERT_EQ(GetDIBits(rgb.dc, rgb.bitmap, 1, 5, one.data(), grey.info(), DIB_RGB_COLORS), 1);
  EXPECT_EQ(one[1], 0xF0);
}

// Extreme coordinates and extents clip or fail; none may overflow (the sanitiser build
// checks) or touch memory outside the bitmaps: the source is only read, a bitmap no call
// names keeps its pixels, and the caller's row buffer is written only within the rows its
// header describes.
TEST(DrawBlit, ExtremeArgumentsStayInside) {
  const int32_t lo = INT32_MIN, hi = INT32_MAX;
  // No drawing call below is given the canary, so any change in it means a write that strayed out
  // of another bitmap.
  Canvas src(5, 4, 24), canary(7, 5, 24), dst(6, 3, 24);
  src.Randomise(1);
  canary.Randomise(2);
  dst.Fill(0x5A);
  const std::vector<uint8_t> src_before(src.bits, src.bits + src.stride * 4);
  const std::vector<uint8_t> canary_before(canary.bits, canary.bits + canary.stride * 5);
  constexpr size_t kRowBytes = 16 * 4;  // 4 rows of 5 pixels, padded to 16 bytes
  constexpr uint8_t kGuard = 0xC3;
  // The ends of the 32-bit range and their neighbours. A start and an extent of hi add up to
  // 4294967294, and lo has no positive counterpart, so plain 32-bit sums and negations would
  // overflow.
  const int32_t values[] = {lo, lo + 1, -1, hi - 1, hi};
  SetStretchBltMode(dst.dc, HALFTONE);
  for (int32_t a : values) {
    for (int32_t b : values) {
      // Results are ignored from here on, because both clipping and failing are acceptable.
      BitBlt(dst.dc, a, b, hi, hi, src.dc, b, a, SRCCOPY);
      BitBlt(dst.dc, a, 0, 3, 3, src.dc, b, 0, SRCINVERT);
      StretchBlt(dst.dc, a, b, 4, 4, src.dc, 0, 0, 5, 4, SRCCOPY);
      StretchBlt(dst.dc, 0, 0, a, b, src.dc, 0, 0, 5, 4, SRCCOPY);
      StretchBlt(dst.dc, 0, 0, 6, 3, src.dc, a, b, 5, 4, SRCCOPY);
      StretchBlt(dst.dc, 0, 0, 6, 3, src.dc, 0, 0, a, b, SRCCOPY);
      Rectangle(dst.dc, a, b, b, a);
      // When a equals b the three corners coincide and the parallelogram has no area.
      const POINT p[3] = {{a, b}, {b, a}, {a, a}};
      PlgBlt(dst.dc, p, src.dc, a, b, 5, 4, 0, 0, 0);
      PlgBlt(dst.dc, p, src.dc, 0, 0, hi, hi, 0, 0, 0);
      BITMAPINFO info{};
      info.bmiHeader = {40, 5, 4, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
      // Made afresh on each round, with 64 guard bytes after the four described rows.
      std::vector<uint8_t> rows(kRowBytes + 64, kGuard);
      // Claims far more rows than the buffer holds; the header's height of 4 is what has to limit
      // the reading.
      SetDIBitsToDevice(dst.dc, a, b, uint32_t(hi), uint32_t(hi), b, a, 0, uint32_t(hi),
                        rows.data(), &info, DIB_RGB_COLORS);
      // The casts turn negative values into huge unsigned ones: -1 becomes start row or row count
      // 4294967295.
      GetDIBits(src.dc, src.bitmap, uint32_t(a), uint32_t(b), rows.data(), &info, DIB_RGB_COLORS);
      ASSERT_EQ(std::count(rows.begin() + kRowBytes, rows.end(), kGuard), 64) << a << ", " << b;
    }
  }
  EXPECT_EQ(std::vector<uint8_t>(src.bits, src.bits + src.stride * 4), src_before);
  EXPECT_EQ(std::vector<uint8_t>(canary.bits, canary.bits + canary.stride * 5), canary_before);
}

}  // namespace
}  // namespace pictora::gdi
