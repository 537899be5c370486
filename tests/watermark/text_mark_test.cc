// The text watermark's font description, shadow geometry and weights, and its bounded
// drawing compared with the full-surface steps.
#include "watermark/text_mark.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/draw/draw_helpers.h"
#include "support/failure_number.h"
#include "watermark/watermark.h"

namespace pictora::watermark {
namespace {

using gdi::testing::Canvas;
using pictora::testing::FailureNumberOf;

// One pass a case expects: its offset from the text position and its blend weight, which stays
// within 0 to 255.
struct Expected {
  int32_t dx, dy;
  int weight;
};

// Checks geometry and passes together. In these rows N is blur + 1, and dx and dy are the rounded
// distance along the angle plus N. The passes then step back one pixel at a time on both axes, so
// the last pass lands on the true shadow offset. For 45 degrees, distance 10, blur 2: 7.07 rounds
// to 7, dx is 7 + 3 = 10, and the passes sit at 9, 8 and 7.
TEST(ShadowPasses, WorkedExamples) {
  struct Case {
    int32_t angle, distance, blur, opacity;
    int32_t n, dx, dy;
    std::vector<Expected> passes;
  };
  // The weights grow by a whole percentage step, 100 / N rounded, scaled by the opacity and then
  // by 2.55. For N = 3 the step is 33, so the weights are 84, 168 and 252 instead of reaching 255.
  // For N = 8 the step 12.5 becomes 12, and the last pass weighs 96 * 2.55, rounded to 245.
  const Case cases[] = {
      {45, 0, 0, 100, 1, 1, 1, {{0, 0, 255}}},
      {0, 5, 0, 100, 1, 6, 1, {{5, 0, 255}}},
      {90, 5, 0, 100, 1, 1, 6, {{0, 5, 255}}},
      {45, 10, 2, 100, 3, 10, 10, {{9, 9, 84}, {8, 8, 168}, {7, 7, 252}}},
      {45, 10, 2, 50, 3, 10, 10, {{9, 9, 42}, {8, 8, 84}, {7, 7, 126}}},
      {135, 8, 1, 80, 2, -4, 8, {{-5, 7, 102}, {-6, 6, 204}}},
      // Depends on pi taken as 3.1415926: 7 sin 30 degrees stays just below 3.5.
      {30, 7, 3, 100, 4, 10, 7, {{9, 6, 64}, {8, 5, 127}, {7, 4, 191}, {6, 3, 255}}},
      {45,
       3,
       7,
       100,
       8,
       10,
       10,
       {{9, 9, 31},
        {8, 8, 61},
        {7, 7, 92},
        {6, 6, 122},
        {5, 5, 153},
        {4, 4, 184},
        {3, 3, 214},
        {2, 2, 245}}},
      {45, 0, -1, 100, 0, 0, 0, {}},  // N = 0: no pass
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.angle << "," << c.distance << "," << c.blur << " op " << c.opacity);
    const ShadowGeometry g = ShadowGeometryOf(c.angle, c.distance, c.blur);
    EXPECT_EQ(g.passes, c.n);
    // With no pass there is nothing to place, so the start offsets are not compared.
    if (c.n > 0) {
      EXPECT_EQ(g.dx, c.dx);
      EXPECT_EQ(g.dy, c.dy);
    }
    const std::vector<ShadowPass> passes = ShadowPasses(g, c.opacity);
    // This has to stop the test on a mismatch, because the loop below indexes both lists by the
    // same i.
    ASSERT_EQ(passes.size(), c.passes.size());
    for (size_t i = 0; i < passes.size(); ++i) {
      EXPECT_EQ(passes[i].dx, c.passes[i].dx) << i;
      EXPECT_EQ(passes[i].dy, c.passes[i].dy) << i;
      EXPECT_EQ(passes[i].weight, c.passes[i].weight) << i;
    }
  }
  // N of 200: the step rounds to 0 and every pass weighs 0.
  for (const ShadowPass& pass : ShadowPasses(ShadowGeometryOf(45, 0, 199), 100))
    EXPECT_EQ(pass.weight, 0);
}

TEST(ShadowPasses, HighestOpacityThatDoesNotOverflowForOneToNineteenPasses) {
  // Indexed by N; entry 0 is never read. The limit moves up and down because the step is rounded
  // before it is multiplied by N. For N = 13 the step 7.69 becomes 8 and the sum 104, so opacity
  // 96 gives 99.84 percent and fits in 255, while 97 gives 100.88 and does not. For N = 19 the sum
  // is only 95, which leaves room up to opacity 105.
  const int highest[20] = {0,   100, 100, 101, 100, 100, 98,  102, 104, 101,
                           100, 101, 104, 96,  102, 95,  104, 98,  92,  105};
  for (int32_t n = 1; n <= 19; ++n) {
    const ShadowGeometry g = ShadowGeometryOf(45, 5, n - 1);
    EXPECT_EQ(FailureNumberOf([&] { ShadowPasses(g, highest[n]); }), 0) << n;
    // One percent more takes the last and heaviest pass above 255, which is reported as failure 6
    // and not clamped.
    EXPECT_EQ(FailureNumberOf([&] { ShadowPasses(g, highest[n] + 1); }), 6) << n;
  }
}

TEST(ShadowPasses, Failures) {
  EXPECT_EQ(FailureNumberOf([] { ShadowPasses(ShadowGeometryOf(45, 0, 32766), 100); }),
            6);  // N = 32767
  // One pass fewer is accepted. The step rounds to 0 here, so the weights cannot overflow and only
  // the count is being tested.
  EXPECT_EQ(FailureNumberOf([] { ShadowPasses(ShadowGeometryOf(45, 0, 32765), 100); }), 0);
  // The pass count is one more than the blur, which does not fit in 32 bits here.
  EXPECT_EQ(FailureNumberOf([] { ShadowGeometryOf(45, 0, INT32_MAX); }), 6);
  EXPECT_EQ(FailureNumberOf([] { ShadowPasses(ShadowGeometryOf(45, 0, 5), 100); }),
            6);  // p(6) = 260
  // The step for six passes is 17, so the last pass stands at 102 percent. At opacity 98 that is
  // 99.96 percent, which rounds to 255 and just fits.
  EXPECT_EQ(FailureNumberOf([] { ShadowPasses(ShadowGeometryOf(45, 0, 5), 98); }), 0);
  // A single pass at opacity -1 would weigh less than 0, so the lower bound is enforced as well.
  EXPECT_EQ(FailureNumberOf([] { ShadowPasses(ShadowGeometryOf(45, 0, 0), -1); }), 6);
  EXPECT_EQ(FailureNumberOf([] { ShadowPasses(ShadowGeometryOf(45, 0, 199), -50); }), 0);  // all 0
  // At angle 0 the whole distance goes into dx, and adding the one pass leaves the 32-bit range.
  EXPECT_EQ(FailureNumberOf([] { ShadowGeometryOf(0, INT32_MAX, 0); }), 6);
  EXPECT_EQ(OpacityWeight(100), 255);
  // Half of 255 is 127.5, and the expected result is the lower neighbour; 70 percent, at 178.5,
  // behaves the same way.
  EXPECT_EQ(OpacityWeight(50), 127);
  EXPECT_EQ(OpacityWeight(70), 178);
  EXPECT_EQ(FailureNumberOf([] { OpacityWeight(101); }), 6);
  EXPECT_EQ(FailureNumberOf([] { OpacityWeight(-1); }), 6);
}

TEST(TextMarkFont, FromTheSettings) {
  gdi::LOGFONTA f = TextMarkFont(12, 0, 90, 15, "宋体");
  // Sizes are scaled by 4 at 15 twips and negated; a negative lfHeight asks GDI for character
  // height, not cell height.
  EXPECT_EQ(f.lfHeight, -48);
  EXPECT_EQ(f.lfWidth, 0);
  // Escapement is in tenths of a degree, so 90 becomes 900. A negative angle gives 0, as the next
  // case shows.
  EXPECT_EQ(f.lfEscapement, 900);
  EXPECT_EQ(f.lfCharSet, 1);
  EXPECT_STREQ(f.lfFaceName, "宋体");
  // The OR is 0 only if each of these fields is 0, so one check covers them all.
  EXPECT_EQ(f.lfWeight | f.lfItalic | f.lfUnderline | f.lfStrikeOut | f.lfOrientation | f.lfQuality,
            0);
  f = TextMarkFont(0, 5, -30, 15, "");
  EXPECT_EQ(f.lfHeight, 0);
  EXPECT_EQ(f.lfWidth, -20);
  EXPECT_EQ(f.lfEscapement, 0);
  f = TextMarkFont(7, 0, 0, 15, "");  // -28 exactly; a height of 3 at 15 twips is -12
  EXPECT_EQ(f.lfHeight, -28);
  // Ten times this angle is 3,000,000,000, which is beyond a signed 32-bit value.
  EXPECT_EQ(FailureNumberOf([] { TextMarkFont(0, 0, 300000000, 15, ""); }), 6);
  EXPECT_EQ(FailureNumberOf([] { TextMarkFont(INT32_MAX, 0, 0, 15, ""); }), 6);
  // A name longer than the field is cut at a character boundary within 31 bytes.
  f = TextMarkFont(0, 0, 0, 15, "宋体宋体宋体宋体宋体宋体宋体");  // 42 bytes
  // Each character takes 3 bytes, so ten fit in 30; a 31st byte would be the first part of a split
  // character.
  EXPECT_EQ(std::string(f.lfFaceName), "宋体宋体宋体宋体宋体");   // 30 bytes
}

// ---- The bounded drawing against the steps done on full-size layers.

void Noise(Canvas& c, uint32_t seed) {
  std::mt19937 random(seed);
  for (int32_t y = 0; y < c.height; ++y) {
    for (int32_t x = 0; x < c.width; ++x) {
      // A band of white pixels, which the final blend keys out.
      c.SetBgr(x, y, (y / 6) % 4 == 1 ? 0xFFFFFF : random() & 0xFFFFFF);
    }
  }
}

// The steps as full-size layers do them: a text layer copied from the whole canvas, a
// shadow layer cleared to white for every pass and drawn with TextOutA, every blend over
// the whole canvas.
void FullSurfaceSteps(const Canvas& canvas, gdi::HFONT font, const TextMark& m) {
  const int32_t w = canvas.width, h = canvas.height;
  gdi::MemorySurface text_layer = gdi::MemorySurface::Create(w, h, 24);
  gdi::MemorySurface shadow = gdi::MemorySurface::Create(w, h, 24);
  const gdi::HGDIOBJ text_font = gdi::SelectObject(text_layer.hdc(), font);
  // The text layer starts as a copy of the canvas, so pixels that neither shadow nor text touches
  // blend back to what they were.
  gdi::BitBlt(text_layer.hdc(), 0, 0, w, h, canvas.dc, 0, 0, gdi::SRCCOPY);
  gdi::SetTextColor(text_layer.hdc(), m.text_colour);
  gdi::SetBkMode(text_layer.hdc(), gdi::TRANSPARENT);
  const gdi::HGDIOBJ shadow_font = gdi::SelectObject(shadow.hdc(), font);
  const gdi::HBRUSH white = gdi::CreateSolidBrush(0xFFFFFF);
  const gdi::HGDIOBJ brush = gdi::SelectObject(shadow.hdc(), white);
  const int32_t length = static_cast<int32_t>(m.text.size());
  for (const ShadowPass& pass : m.passes) {
    gdi::SetTextColor(shadow.hdc(), m.shade_colour);
    gdi::SetBkMode(shadow.hdc(), gdi::TRANSPARENT);
    // The rectangle reaches one pixel past each side so that its outline falls outside the surface
    // and the white brush fills all of it.
    gdi::Rectangle(shadow.hdc(), -1, -1, w + 1, h + 1);
    gdi::TextOutA(shadow.hdc(), m.x + pass.dx, m.y + pass.dy, m.text.data(), length);
    // White is the key colour, so only the shadow's own pixels reach the text layer, and
    // successive passes build up there.
    BlendHDC(text_layer.hdc(), 0, 0, w, h, shadow.hdc(), 0, 0, pass.weight, 0xFFFFFF);
  }
  // The brush must be selected out before it is deleted, and the font before the caller deletes
  // it.
  gdi::SelectObject(shadow.hdc(), brush);
  gdi::SelectObject(shadow.hdc(), shadow_font);
  gdi::DeleteObject(white);
  // The text is drawn after all the shadow passes so that it lies on top of them.
  gdi::TextOutA(text_layer.hdc(), m.x, m.y, m.text.data(), length);
  BlendHDC(canvas.dc, 0, 0, w, h, text_layer.hdc(), 0, 0, m.text_weight, 0xFFFFFF);
  gdi::SelectObject(text_layer.hdc(), text_font);
}

TEST(DrawTextMark, GivesTheBytesOfTheFullSurfaceSteps) {
  struct Case {
    const char* name;
    std::string text;
    int32_t escapement;
    int32_t x, y;
    gdi::COLORREF text_colour, shade_colour;
    int32_t angle, distance, blur, shade_opacity, text_opacity;
  };
  const Case cases[] = {
      {"defaults", "Ab中x", 0, 10, 20, 0x2266AA, 0, 45, 0, 0, 100, 100},
      {"offset smear, faded, turned", "Shadow", 300, 20, 60, 0x00FFFF, 0x800000, 45, 10, 2, 50, 70},
      {"overhang top left", "Edge text", 0, -12, -8, 0x0000FF, 0x00FF00, 135, 8, 1, 80, 100},
      {"overhang bottom right", "Edge text", 0, 90, 60, 0xFF00FF, 0x202020, 30, 7, 3, 100, 90},
      {"quarter turn", "Up", 900, 40, 70, 0x000000, 0x0000FF, 0, 5, 0, 100, 100},
      {"white text, white shadow", "White", 0, 8, 15, 0xFFFFFF, 0xFFFFFF, 45, 3, 7, 100, 100},
      {"many passes", "Many", 0, 15, 10, 0x334455, 0x000000, 60, 20, 99, 100, 100},
      {"all passes weigh 0", "None", 0, 15, 10, 0x334455, 0x000000, 45, 4, 199, 100, 100},
      {"text weight 0", "Gone", 0, 15, 10, 0x334455, 0x000000, 45, 4, 2, 100, 0},
      {"nowhere near", "Far", 0, 5000, -7000, 0, 0, 45, 4, 2, 100, 100},
      {"empty text", "", 0, 5, 5, 0, 0, 45, 4, 2, 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gdi::LOGFONTA description{};
    description.lfHeight = -22;
    description.lfEscapement = c.escapement;
    const gdi::HFONT font = gdi::CreateFontIndirectWithFaceA(&description, "DejaVu Sans");
    TextMark mark;
    mark.text = c.text;
    mark.text_colour = c.text_colour;
    mark.shade_colour = c.shade_colour;
    mark.x = c.x;
    mark.y = c.y;
    mark.text_weight = OpacityWeight(c.text_opacity);
    mark.passes = ShadowPasses(ShadowGeometryOf(c.angle, c.distance, c.blur), c.shade_opacity);
    Canvas bounded(120, 90, 24), full(120, 90, 24);
    // The same seed gives both canvases identical pixels, so any difference afterwards comes from
    // the drawing.
    Noise(bounded, 11), Noise(full, 11);
    const std::vector<uint8_t> before = bounded.Bytes();
    DrawTextMark(bounded.dc, font, mark);
    FullSurfaceSteps(full, font, mark);
    EXPECT_EQ(bounded.Bytes(), full.Bytes());
    // Text weight 0 hides the shadow too, since it reaches the canvas only through the text layer.
    // Zero-weight passes alone do not count as unchanged, because the text is still drawn.
    const bool unchanged = c.text.empty() || c.text_opacity == 0 || c.x > 1000;
    EXPECT_EQ(bounded.Bytes() == before, unchanged);
    gdi::DeleteObject(font);
  }
}

// Fully covered pixels become pure white in the layer and are keyed out by the final blend, so the
// canvas shows through them. Partly covered edge pixels are a mix with the background, not white,
// and do get drawn.
TEST(DrawTextMark, WhiteTextChangesOnlyEdgePixels) {
  gdi::LOGFONTA description{};
  description.lfHeight = -40;
  const gdi::HFONT font = gdi::CreateFontIndirectWithFaceA(&description, "DejaVu Sans");
  Canvas plain(200, 60, 24), marked(200, 60, 24), ink(200, 60, 24);
  plain.Fill(0x40), marked.Fill(0x40), ink.Fill(0xFF);
  TextMark mark;
  mark.text = "HIMEL";
  mark.text_colour = 0xFFFFFF;
  mark.x = 5;
  mark.y = 5;
  DrawTextMark(marked.dc, font, mark);  // no pass
  const gdi::HGDIOBJ previous = gdi::SelectObject(ink.dc, font);
  gdi::SetBkMode(ink.dc, gdi::TRANSPARENT);
  gdi::TextOutA(ink.dc, 5, 5, "HIMEL", 5);  // black where fully covered
  gdi::SelectObject(ink.dc, previous);
  int edges = 0, solid = 0;
  for (int32_t y = 0; y < 60; ++y) {
    for (int32_t x = 0; x < 200; ++x) {
      // The scale is inverted: 0 is full coverage and 0xFFFFFF is none.
      const uint32_t coverage = ink.Bgr(x, y);
      if (coverage == 0) {
        EXPECT_EQ(marked.Bgr(x, y), plain.Bgr(x, y));
        ++solid;
      } else if (marked.Bgr(x, y) != plain.Bgr(x, y)) {
        EXPECT_NE(coverage, 0xFFFFFFu);
        ++edges;
      }
    }
  }
  // These minimums keep the test from passing when no text was drawn at all.
  EXPECT_GT(solid, 300);
  EXPECT_GT(edges, 50);
  gdi::DeleteObject(font);
}

TEST(DrawTextMark, FailsForAPassPlaceBeyondThirtyTwoBits) {
  gdi::LOGFONTA description{};
  const gdi::HFONT font = gdi::CreateFontIndirectA(&description);
  Canvas canvas(10, 10, 24);
  TextMark mark;
  mark.text = "x";
  // The text's own position still fits; adding the pass offset of 5 is what exceeds INT32_MAX.
  mark.x = INT32_MAX - 1;
  mark.passes = {{5, 5, 0}};  // weight 0: not drawn, but its place is still computed
  EXPECT_EQ(FailureNumberOf([&] { DrawTextMark(canvas.dc, font, mark); }), 6);
  gdi::DeleteObject(font);
}

}  // namespace
}  // namespace pictora::watermark
