// TextOutA and the fonts: faces, sizes, turning, clipping, colours and the calls' failures.
#include <gtest/gtest.h>

#include <thread>

#include "platform/text.h"
#include "platform/text/line_layout.h"
#include "platform/text/text_fixtures.h"

namespace pictora::text {
namespace {

using namespace testing;

TEST(TextOut, SolidGlyphPixelsTakeTheColourAndOnlyGlyphPixelsChange) {
  Canvas canvas(300, 60, 24);
  canvas.Randomise(7);
  const std::vector<uint8_t> before = canvas.Bytes();
  Canvas reference(300, 60, 24);
  reference.Fill(255);
  FontHandle font("DejaVu Sans", -40);
  const gdi::COLORREF colour = 0x2040C0;  // B 0x20, G 0x40, R 0xC0
  ASSERT_EQ(Draw(canvas, font, 5, 5, "Hallo HIM", colour), gdi::TRUE);
  ASSERT_EQ(Draw(reference, font, 5, 5, "Hallo HIM", 0), gdi::TRUE);
  int solid = 0;
  for (int32_t y = 0; y < canvas.height; ++y) {
    for (int32_t x = 0; x < canvas.width; ++x) {
      const uint32_t ink = reference.Bgr(x, y);  // 0 where fully covered, white where not at all
      if (ink == 0xFFFFFF) {
        ASSERT_EQ(std::memcmp(canvas.At(x, y), before.data() + (canvas.At(x, y) - canvas.bits), 3),
                  0)
            << x << "," << y;
      } else if (ink == 0) {
        ASSERT_EQ(canvas.Bgr(x, y), 0xC04020u) << x << "," << y;  // stored B, G, R
        ++solid;
      }
    }
  }
  EXPECT_GT(solid, 500);
}

TEST(TextOut, HeightRules) {
  // lfHeight 0 is 16 pixels, the same as -16; -48 gives an em of 48 pixels, capitals
  // about 35 high.
  Canvas zero(200, 40, 24), sixteen(200, 40, 24), big(200, 80, 24);
  for (Canvas* c : {&zero, &sixteen, &big}) c->Fill(255);
  Draw(zero, FontHandle("DejaVu Sans", 0), 2, 2, "HEH");
  Draw(sixteen, FontHandle("DejaVu Sans", -16), 2, 2, "HEH");
  EXPECT_EQ(zero.Bytes(), sixteen.Bytes());
  Draw(big, FontHandle("DejaVu Sans", -48), 0, 0, "H");
  const Box box = InkBox(big);
  EXPECT_GE(box.height(), 34);
  EXPECT_LE(box.height(), 37);
  // The reference point is the top of the cell: the capital starts an ascender-minus-cap
  // height below it (DejaVu Sans: ascender 0.928 em, capitals 0.729 em).
  EXPECT_NEAR(box.top, 48 * (0.928 - 0.729), 1.5);
}

TEST(TextOut, AverageWidthScalesHorizontallyOnly) {
  Canvas wide(400, 60, 24), narrow(400, 60, 24);
  wide.Fill(255), narrow.Fill(255);
  Draw(wide, FontHandle("DejaVu Sans", -40), 0, 0, "MMMM");
  Draw(narrow, FontHandle("DejaVu Sans", -40, 0, -10), 0, 0, "MMMM");
  const Box w = InkBox(wide), n = InkBox(narrow);
  EXPECT_EQ(w.height(), n.height());
  EXPECT_LT(n.width() * 10, w.width() * 7);
}

TEST(TextOut, EscapementTurnsCounterClockwiseAboutTheReferencePoint) {
  Canvas upright(300, 300, 24), turned(300, 300, 24);
  upright.Fill(255), turned.Fill(255);
  Draw(upright, FontHandle("DejaVu Sans", -30), 100, 150, "Turn me");
  Draw(turned, FontHandle("DejaVu Sans", -30, 900), 100, 150, "Turn me");
  const Box u = InkBox(upright), t = InkBox(turned);
  // A quarter turn: the line runs up from the reference point, its top now on the left.
  EXPECT_EQ(t.width(), u.height());
  EXPECT_EQ(t.height(), u.width());
  EXPECT_EQ(t.left - 100, u.top - 150);
  EXPECT_EQ(150 - 1 - t.bottom, u.left - 100);
}

TEST(TextOut, ClippedAtEveryEdgeWithTheSamePixelsInside) {
  // The same line on a large canvas and on small ones it overhangs: where they overlap the
  // pixels agree, so clipping cuts the line without changing it.
  Canvas whole(400, 200, 24);
  whole.Fill(255);
  FontHandle font("DejaVu Sans", -60, 300);
  Draw(whole, font, 60, 150, "Clipped text");
  struct Window {
    int32_t x, y, w, h;
  };
  for (Window win : {Window{0, 0, 120, 120}, Window{150, 20, 250, 60}, Window{100, 100, 60, 100},
                     Window{-30, -30, 90, 300}}) {
    Canvas part(win.w, win.h, 24);
    part.Fill(255);
    ASSERT_EQ(Draw(part, font, 60 - win.x, 150 - win.y, "Clipped text"), gdi::TRUE);
    for (int32_t y = 0; y < win.h; ++y) {
      for (int32_t x = 0; x < win.w; ++x) {
        const int32_t wx = x + win.x, wy = y + win.y;
        const uint32_t expected = (wx >= 0 && wy >= 0 && wx < whole.width && wy < whole.height)
                                      ? whole.Bgr(wx, wy)
                                      : 0xFFFFFF;
        ASSERT_EQ(part.Bgr(x, y), expected) << win.x << "," << win.y << " at " << x << "," << y;
      }
    }
  }
}

TEST(TextOut, FacesAndFallbacks) {
  // Chinese in the Song-style face and under each of its names; Latin in DejaVu Sans; a
  // name no face has draws in the fallback face; Chinese in a Latin face comes from the
  // fallback face.
  auto render = [](const std::string& face, const std::string& text) {
    Canvas canvas(320, 60, 24);
    canvas.Fill(255);
    EXPECT_EQ(Draw(canvas, FontHandle(face, -32), 4, 4, text), gdi::TRUE);
    return canvas.Bytes();
  };
  const std::vector<uint8_t> blank = [] {
    Canvas c(320, 60, 24);
    c.Fill(255);
    return c.Bytes();
  }();
  const auto song = render("宋体", "水印文字");
  EXPECT_NE(song, blank);
  for (const char* name : {"SimSun", "新宋体", "NSimSun", "AR PL UMing CN"})
    EXPECT_EQ(render(name, "水印文字"), song) << name;
  const auto latin = render("DejaVu Sans", "Latin text");
  EXPECT_NE(latin, blank);
  EXPECT_EQ(render("No Such Face At All", "Latin text"), latin);
  EXPECT_NE(render("DejaVu Sans", "水印文字"), blank);
  EXPECT_NE(render("DejaVu Sans Mono", "Latin text"), latin);
}

TEST(LayOutLine, KernsLigaturesJoinsAndRunsRightToLeft) {
  const auto font = ResolvedFont::For("DejaVu Sans", -40, 0);
  ASSERT_NE(font, nullptr);
  auto lay_out = [&](std::u32string_view text) { return LayOutLine(*font, text); };
  // Kerning pulls "AV" together; "fi" becomes one ligature glyph.
  EXPECT_LT(lay_out(U"AV").advance, lay_out(U"A").advance + lay_out(U"V").advance);
  EXPECT_EQ(lay_out(U"fi").glyphs.size(), 1u);
  // Arabic letters take their joining forms and the line runs right to left: the first
  // glyph from the left is the last letter, in its final form.
  // glyph from the left is the last letter (meem, alone after the alef), the rightmost the
  // first (seen, in its initial form), with the lam-alef ligature between them.
  const LineLayout word = lay_out(U"سلام");
  ASSERT_EQ(word.glyphs.size(), 3u);
  const uint32_t meem_alone = lay_out(U"م").glyphs[0].glyph,
                 seen_alone = lay_out(U"س").glyphs[0].glyph;
  EXPECT_EQ(word.glyphs[0].glyph, meem_alone);
  EXPECT_NE(word.glyphs[2].glyph, seen_alone);
  EXPECT_LT(word.glyphs[0].x, word.glyphs[2].x);
  // Characters the face lacks come from the fallback face, one run each.
  const LineLayout mixed = lay_out(U"A中B");
  ASSERT_EQ(mixed.glyphs.size(), 3u);
  EXPECT_EQ(mixed.glyphs[0].face, mixed.glyphs[2].face);
  EXPECT_NE(mixed.glyphs[0].face, mixed.glyphs[1].face);
}

TEST(TextOut, OpaqueFillsTheCellWhite) {
  Canvas canvas(200, 60, 24);
  canvas.Fill(0);
  FontHandle font("DejaVu Sans", -20);
  gdi::SelectObject(canvas.dc, font.font);
  gdi::SetTextColor(canvas.dc, 0x0000FF);
  ASSERT_EQ(gdi::SetBkMode(canvas.dc, gdi::OPAQUE), gdi::OPAQUE);  // the default
  ASSERT_EQ(gdi::TextOutA(canvas.dc, 10, 10, "ab", 2), gdi::TRUE);
  EXPECT_EQ(canvas.Bgr(11, 11), 0xFFFFFFu);  // inside the cell, outside the glyphs
  EXPECT_EQ(canvas.Bgr(5, 5), 0u);           // outside the cell
  gdi::SelectObject(canvas.dc, gdi::CreateFontIndirectA(nullptr));
}

TEST(TextOut, BadArgumentsFailCleanly) {
  Canvas canvas(50, 50, 24);
  EXPECT_EQ(gdi::CreateFontIndirectA(nullptr), 0u);
  EXPECT_EQ(gdi::TextOutA(0, 0, 0, "x", 1), gdi::FALSE);
  EXPECT_EQ(gdi::TextOutA(canvas.dc, 0, 0, "x", -1), gdi::FALSE);
  EXPECT_EQ(gdi::TextOutA(canvas.dc, 0, 0, nullptr, 3), gdi::FALSE);
  EXPECT_EQ(gdi::TextOutA(canvas.dc, 0, 0, nullptr, 0), gdi::TRUE);
  EXPECT_EQ(gdi::SetTextColor(0, 1), gdi::CLR_INVALID);
  EXPECT_EQ(gdi::SetBkMode(canvas.dc, 3), 0);
  EXPECT_EQ(gdi::SetBkMode(0, gdi::TRANSPARENT), 0);
  const gdi::HDC bare = gdi::CreateCompatibleDC(0);  // holds only the stock 1x1 bitmap
  EXPECT_EQ(gdi::TextOutA(bare, 0, 0, "x", 1), gdi::FALSE);
  gdi::DeleteDC(bare);
  // A font larger than the engine draws is refused, not drawn wrongly.
  EXPECT_EQ(Draw(canvas, FontHandle("DejaVu Sans", -70000), 0, 0, "x"), gdi::FALSE);
  // Text past the far ends of the coordinate range, invalid UTF-8 and control
  // characters draw nothing wrongly and never crash.
  EXPECT_EQ(Draw(canvas, FontHandle("DejaVu Sans", -20, 450), INT32_MIN, INT32_MAX, "edge"),
            gdi::TRUE);
  EXPECT_EQ(
      Draw(canvas, FontHandle("DejaVu Sans", -20), 0, 0, std::string("\xff\xfe\x01\r\n\t\x80", 7)),
      gdi::TRUE);
  EXPECT_EQ(gdi::ScreenTwipsPerPixelY(), 15);
  EXPECT_EQ(gdi::ScreenTwipsPerPixelX(), 15);
}

TEST(TextOut, SameBytesOnEveryRunAndThread) {
  auto render = [] {
    Canvas canvas(360, 200, 24);
    canvas.Fill(200);
    FontHandle font("宋体", -36, 300);
    Draw(canvas, font, 20, 150, "Same 同样 سلام bytes", 0x336699);
    return canvas.Bytes();
  };
  const std::vector<uint8_t> first = render();
  std::vector<std::vector<uint8_t>> results(8);
  std::vector<std::thread> threads;
  for (auto& result : results) threads.emplace_back([&result, &render] { result = render(); });
  for (auto& t : threads) t.join();
  for (const auto& result : results) EXPECT_EQ(result, first);
}

TEST(LineCoverage, IsWhatTextOutDrawsAndDoesNotDependOnTheClip) {
  FontHandle font("DejaVu Sans", -30, 200);
  Coverage wide, tight;
  ASSERT_TRUE(LineCoverage(font.font, "Coverage", {-1000, -1000, 1000, 1000}, &wide));
  ASSERT_TRUE(LineCoverage(font.font, "Coverage", {20, -40, 60, 10}, &tight));
  ASSERT_FALSE(wide.empty());
  ASSERT_FALSE(tight.empty());
  EXPECT_GE(tight.left, 20);
  EXPECT_LE(tight.left + tight.width, 60);
  for (int32_t y = 0; y < tight.height; ++y) {
    for (int32_t x = 0; x < tight.width; ++x) {
      const int32_t wx = x + tight.left - wide.left, wy = y + tight.top - wide.top;
      ASSERT_EQ(tight.levels[y * tight.width + x], wide.levels[wy * wide.width + wx]);
    }
  }
  Canvas by_text_out(300, 200, 24), by_coverage(300, 200, 24);
  by_text_out.Randomise(3), by_coverage.Randomise(3);
  Draw(by_text_out, font, 40, 120, "Coverage", 0x123456);
  gdi::SetTextColor(by_coverage.dc, 0x123456);
  ASSERT_EQ(DrawCoverage(by_coverage.dc, wide, 40, 120), gdi::TRUE);
  EXPECT_EQ(by_text_out.Bytes(), by_coverage.Bytes());
  EXPECT_FALSE(LineCoverage(0, "x", {0, 0, 1, 1}, &wide));
}

}  // namespace
}  // namespace pictora::text
