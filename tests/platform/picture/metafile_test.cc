// Metafiles written with libUEMF's writer, played and compared with cairo drawing the same
// shapes directly; their size rules, and what a cut-short or inflated file gives.
#include <cairo.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <numbers>
#include <thread>

#include "gtest/gtest.h"
#include "platform/bitmap_pixels.h"
#include "platform/gdi.h"
#include "platform/picture/metafile_fixtures.h"
// After <cstddef>: the header itself uses size_t without including it.
#include <uemf_utf.h>

#include "platform/picture.h"
#include "platform/picture/metafile.h"
#include "platform/picture/readers.h"

namespace pictora::picture {
namespace {

using testing::EmfBuilder;
using testing::Rect;
using testing::Rect16;
using testing::SelectSolidBrush;
using testing::WmfBuilder;

// At 96 pixels an inch this is 2.5 x 1.5 inches, so the same picture is a whole number of units in
// each system the tests use: 3600 x 2160 twips, or 6350 x 3810 hundredths of a millimetre.
constexpr int32_t kW = 240, kH = 144;

// What cairo draws on white at the picture's size, as a 24-bit picture.
Image Reference(int32_t w, int32_t h, const std::function<void(cairo_t*)>& draw) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  draw(cr);
  cairo_destroy(cr);
  // Cairo may hold drawing back, so the surface has to be flushed before its bytes are read
  // directly.
  cairo_surface_flush(s);
  Image image = *NewImage(w, h, DecodeLimits());
  const uint8_t* data = cairo_image_surface_get_data(s);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      // A CAIRO_FORMAT_RGB24 pixel takes four bytes in the machine's own order. On a little-endian
      // machine these are blue, green, red and an unused one, so copying the first three gives the
      // B, G, R order that PixelAt reads.
      const uint8_t* in = data + y * cairo_image_surface_get_stride(s) + 4 * x;
      std::memcpy(image.Row(y) + 3 * x, in, 3);
    }
  }
  cairo_surface_destroy(s);
  return image;
}

// The share of pixels that differ by more than an edge's antialiasing would.
double Mismatch(const Image& a, const Image& b) {
  // Pictures of different sizes count as wholly different: 1 is above each limit the tests compare
  // with, and the loops below may then index both images alike.
  if (a.width != b.width || a.height != b.height) return 1;
  int64_t off = 0;
  for (int32_t y = 0; y < a.height; ++y) {
    for (int32_t x = 0; x < 3 * a.width; ++x) {
      if (std::abs(a.Row(y)[x] - b.Row(y)[x]) > 64) {
        ++off;
        // Jumps to the pixel's last byte so that a pixel is counted once, however many of its
        // channels differ. From x = 3 or x = 4 this lands on 5, and the loop's own step goes on to
        // 6, the next pixel.
        x += 2 - x % 3;
      }
    }
  }
  // For a 240 x 144 picture, 34560 pixels, a limit of 0.004 lets 138 pixels differ and a limit of
  // 0.002 lets 69.
  return static_cast<double>(off) / (static_cast<double>(a.width) * a.height);
}

// The result has red in the high byte, the reverse of the COLORREFs given to the brushes, which
// have it in the low one. A brush of 0x0000FF is therefore expected here as 0xFF0000.
uint32_t PixelAt(const Image& image, int32_t x, int32_t y) {
  const uint8_t* p = image.Row(y) + 3 * x;
  return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];  // 0xRRGGBB
}

// Pixels (0xRRGGBB) expected at points of a played picture.
struct Probe {
  int32_t x, y;
  uint32_t rgb;
};
void ExpectPixels(const Image& image, std::initializer_list<Probe> probes) {
  for (const Probe& p : probes) EXPECT_EQ(PixelAt(image, p.x, p.y), p.rgb) << p.x << "," << p.y;
}

// Fills the current path by whichever fill rule is set and then clears the path, as cairo_fill
// does. A shape that needs the even-odd rule must set it before calling this, since cairo starts
// with the winding rule.
void Fill(cairo_t* cr, double r, double g, double b) {
  cairo_set_source_rgb(cr, r, g, b);
  cairo_fill(cr);
}

// Adds a unit circle under a scaled matrix. Cairo transforms points as they join the path, so
// restoring the matrix leaves the ellipse in place. The box (30, 20) - (190, 120) gives the centre
// (110, 70) and radii of 80 and 50.
void EllipsePath(cairo_t* cr, double x0, double y0, double x1, double y1) {
  cairo_save(cr);
  cairo_translate(cr, (x0 + x1) / 2, (y0 + y1) / 2);
  cairo_scale(cr, (x1 - x0) / 2, (y1 - y0) / 2);
  cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
  cairo_restore(cr);
}

// The five points are in pentagram order, so the edges cross and go round the middle twice. Two is
// even but not zero: the alternate mode leaves the middle empty and the winding mode fills it,
// which is how the two polygon cases tell the modes apart.
const U_POINTL kStar[] = {{120, 10}, {160, 130}, {50, 55}, {190, 55}, {80, 130}};

// One shape described up to three times: as EMF records, as cairo calls and, where `wmf` is set,
// as WMF records. The record functions run with the red brush already selected, and the cairo
// function draws on a white kW x kH surface.
struct ShapeCase {
  const char* name;
  std::function<void(EmfBuilder&)> records;
  std::function<void(cairo_t*)> reference;
  // The same shape in a WMF's records (its box at 96 units an inch: a unit is a pixel).
  std::function<void(WmfBuilder&)> wmf = nullptr;
};

// The points of kStar again, since WMF records hold 16-bit coordinates. The two lists must stay
// equal, as both formats are compared with one reference.
const U_POINT16 kStar16[] = {{120, 10}, {160, 130}, {50, 55}, {190, 55}, {80, 130}};

// Each record kind with a red brush (0x0000FF) and no pen unless it says so.
const ShapeCase kShapes[] = {
    {"Rectangle", [](EmfBuilder& e) { e.Add(U_EMRRECTANGLE_set(Rect(20, 30, 120, 90))); },
     [](cairo_t* cr) {
       // Cairo takes a width and height where the records take edges: 120 - 20 = 100 and 90 - 30 =
       // 60. A player that left out the last row and column would miss 159 pixels, a share of
       // 0.0046, and fail the limit of 0.004.
       cairo_rectangle(cr, 20, 30, 100, 60);
       Fill(cr, 1, 0, 0);
     },
     [](WmfBuilder& w) { w.Add(U_WMRRECTANGLE_set(Rect16(20, 30, 120, 90))); }},
    {"Ellipse", [](EmfBuilder& e) { e.Add(U_EMRELLIPSE_set(Rect(30, 20, 190, 120))); },
     [](cairo_t* cr) {
       EllipsePath(cr, 30, 20, 190, 120);
       Fill(cr, 1, 0, 0);
     },
     [](WmfBuilder& w) { w.Add(U_WMRELLIPSE_set(Rect16(30, 20, 190, 120))); }},
    {"RoundRect",
     [](EmfBuilder& e) { e.Add(U_EMRROUNDRECT_set(Rect(20, 20, 200, 120), sizel_set(60, 40))); },
     [](cairo_t* cr) {
       const double pi = std::numbers::pi;
       auto corner = [&](double cx, double cy, double a0) {
         cairo_save(cr);
         cairo_translate(cr, cx, cy);
         cairo_scale(cr, 30, 20);
         cairo_arc(cr, 0, 0, 1, a0, a0 + pi / 2);
         cairo_restore(cr);
       };
       // The records give the corner ellipse's full size, 60 x 40, so its radii are 30 and 20 and
       // the centres lie that far inside the box: x at 50 and 170, y at 40 and 100. Each arc
       // starts with a line from the previous one's end, which draws the straight sides.
       corner(170, 40, -pi / 2), corner(170, 100, 0), corner(50, 100, pi / 2), corner(50, 40, pi);
       cairo_close_path(cr);
       Fill(cr, 1, 0, 0);
     },
     [](WmfBuilder& w) { w.Add(U_WMRROUNDRECT_set(60, 40, Rect16(20, 20, 200, 120))); }},
    // From the ray at 0 degrees to the ray at 90, counter-clockwise: the upper right quarter.
    {"Pie",
     [](EmfBuilder& e) {
       e.Add(U_EMRPIE_set(Rect(40, 20, 200, 124), point32_set(230, 72), point32_set(120, 0)));
     },
     [](cairo_t* cr) {
       // The box's centre is (120, 72). Starting the path there makes a wedge: cairo_arc_negative
       // adds a line from the current point to the arc's start, and closing the path returns to
       // the centre.
       cairo_move_to(cr, 120, 72);
       cairo_save(cr);
       cairo_translate(cr, 120, 72);
       cairo_scale(cr, 80, 52);
       // With y running down, a counter-clockwise turn on the screen goes through falling angles,
       // so the arc runs from 0 to -pi/2. The point (230, 72) lies right of the centre and (120,
       // 0) straight above it; they only give directions and need not be on the ellipse.
       cairo_arc_negative(cr, 0, 0, 1, 0, -std::numbers::pi / 2);
       cairo_restore(cr);
       cairo_close_path(cr);
       Fill(cr, 1, 0, 0);
     },
     [](WmfBuilder& w) {
       w.Add(U_WMRPIE_set(point16_set(230, 72), point16_set(120, 0), Rect16(40, 20, 200, 124)));
     }},
    {"Chord",
     [](EmfBuilder& e) {
       e.Add(U_EMRCHORD_set(Rect(40, 20, 200, 124), point32_set(230, 72), point32_set(0, 72)));
     },
     [](cairo_t* cr) {
       cairo_save(cr);
       cairo_translate(cr, 120, 72);
       cairo_scale(cr, 80, 52);
       // The second ray points left, to (0, 72), so the arc covers the upper half. No point is set
       // at the centre, so closing the path joins the arc's two ends by a straight line.
       cairo_arc_negative(cr, 0, 0, 1, 0, -std::numbers::pi);
       cairo_restore(cr);
       cairo_close_path(cr);
       Fill(cr, 1, 0, 0);
     },
     [](WmfBuilder& w) {
       w.Add(U_WMRCHORD_set(point16_set(230, 72), point16_set(0, 72), Rect16(40, 20, 200, 124)));
     }},
    {"PolygonAlternate", [](EmfBuilder& e) { e.Add(U_EMRPOLYGON_set(Rect(0, 0, 0, 0), 5, kStar)); },
     [](cairo_t* cr) {
       // The EMF and WMF records of this case set no fill mode, so the player has to begin in the
       // alternate mode to match. Cairo begins with the winding rule and must be told.
       cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
       for (const U_POINTL& p : kStar) cairo_line_to(cr, p.x, p.y);
       cairo_close_path(cr);
       Fill(cr, 1, 0, 0);
     },
     [](WmfBuilder& w) { w.Add(U_WMRPOLYGON_set(5, kStar16)); }},
    {"PolygonWinding",
     [](EmfBuilder& e) {
       // The mode applies to the polygons that follow it, so its record has to come first. The
       // cairo side needs no such call, as winding is its default.
       e.Add(U_EMRSETPOLYFILLMODE_set(U_WINDING));
       e.Add(U_EMRPOLYGON_set(Rect(0, 0, 0, 0), 5, kStar));
     },
     [](cairo_t* cr) {
       for (const U_POINTL& p : kStar) cairo_line_to(cr, p.x, p.y);
       cairo_close_path(cr);
       Fill(cr, 1, 0, 0);
     },
     [](WmfBuilder& w) {
       w.Add(U_WMRSETPOLYFILLMODE_set(U_WINDING));
       w.Add(U_WMRPOLYGON_set(5, kStar16));
     }},
    {"PolyPolygon16Hole",
     [](EmfBuilder& e) {
       // Both rings run the same way round, so the inner one is a hole only under the alternate
       // mode. Under the winding mode its inside would count 2 and be filled.
       const U_POINT16 points[] = {{20, 20}, {200, 20}, {200, 120}, {20, 120},
                                   {60, 50}, {160, 50}, {160, 90},  {60, 90}};
       const uint32_t counts[] = {4, 4};
       e.Add(U_EMRPOLYPOLYGON16_set(Rect(0, 0, 0, 0), 2, counts, 8, points));
     },
     [](cairo_t* cr) {
       cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
       cairo_rectangle(cr, 20, 20, 180, 100);
       cairo_rectangle(cr, 60, 50, 100, 40);
       Fill(cr, 1, 0, 0);
     },
     [](WmfBuilder& w) {
       const U_POINT16 points[] = {{20, 20}, {200, 20}, {200, 120}, {20, 120},
                                   {60, 50}, {160, 50}, {160, 90},  {60, 90}};
       const uint16_t counts[] = {4, 4};
       w.Add(U_WMRPOLYPOLYGON_set(2, counts, points));
     }},
    {"BezierPath",
     [](EmfBuilder& e) {
       // Two control points and an end point. The curve's start is the current position, which is
       // why the move to (30, 20) must come before it.
       const U_POINTL curve[] = {{200, 0}, {200, 140}, {30, 120}};
       // The figure is built between the begin and end records, and only the fill record after
       // them paints it. This case has no WMF counterpart because that format has no path or
       // Bezier records.
       e.Add(U_EMRBEGINPATH_set());
       e.Add(U_EMRMOVETOEX_set(point32_set(30, 20)));
       e.Add(U_EMRPOLYBEZIERTO_set(Rect(0, 0, 0, 0), 3, curve));
       e.Add(U_EMRCLOSEFIGURE_set());
       e.Add(U_EMRENDPATH_set());
       e.Add(U_EMRFILLPATH_set(Rect(0, 0, 0, 0)));
     },
     [](cairo_t* cr) {
       cairo_move_to(cr, 30, 20);
       cairo_curve_to(cr, 200, 0, 200, 140, 30, 120);
       cairo_close_path(cr);
       Fill(cr, 1, 0, 0);
     }},
    {"WidePolylineRoundCaps",
     [](EmfBuilder& e) {
       // createpen_set stores the new object's handle here, taken from the builder's table, and
       // the select record then refers to it. The pen replaces the null pen that SelectSolidBrush
       // selected, without which the line would not show.
       uint32_t pen = 0;
       e.Add(createpen_set(&pen, e.handles(),
                           logpen_set(U_PS_SOLID, point32_set(10, 10), colorref3_set(0, 0, 255))));
       e.Add(selectobject_set(pen, e.handles()));
       const U_POINTL line[] = {{20, 120}, {80, 30}, {140, 110}, {220, 20}};
       e.Add(U_EMRPOLYLINE_set(Rect(0, 0, 0, 0), 4, line));
     },
     [](cairo_t* cr) {
       cairo_set_line_width(cr, 10);
       // A pen made from a LOGPEN has round ends and joins, while cairo starts with butt ends and
       // mitred joins, so both must be set to match.
       cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
       cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
       cairo_move_to(cr, 20, 120), cairo_line_to(cr, 80, 30), cairo_line_to(cr, 140, 110),
           cairo_line_to(cr, 220, 20);
       cairo_set_source_rgb(cr, 0, 0, 1);
       cairo_stroke(cr);
     },
     [](WmfBuilder& w) {
       uint32_t pen = 0;
       w.Add(wcreatepenindirect_set(&pen, w.handles(),
                                    U_PEN_set(U_PS_SOLID, 10, colorref3_set(0, 0, 255))));
       w.Add(wselectobject_set(pen, w.handles()));
       const U_POINT16 line[] = {{20, 120}, {80, 30}, {140, 110}, {220, 20}};
       w.Add(U_WMRPOLYLINE_set(4, line));
     }},
};

// GoogleTest finds this by its name and argument type when it prints a parameter; without it a
// failure would show the struct's raw bytes.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class MetafileShapes : public ::testing::TestWithParam<ShapeCase> {};

// Plays the shape's records through DecodeAny in each format and compares both results with one
// cairo drawing. The small limit leaves room for edges that the two antialias differently, but not
// for a shape in the wrong place or with the wrong inside.
TEST_P(MetafileShapes, DrawnAsCairoDrawsTheSameShape) {
  const Image expected = Reference(kW, kH, GetParam().reference);
  EmfBuilder emf(kW, kH);
  SelectSolidBrush(emf, 0x0000FF);
  GetParam().records(emf);
  const std::optional<Image> played = DecodeAny(emf.Finish());
  ASSERT_TRUE(played);
  EXPECT_LT(Mismatch(*played, expected), 0.004) << "EMF";
  // An empty std::function compares equal to nullptr, so a shape without WMF records ends here
  // after its EMF check.
  if (GetParam().wmf == nullptr) return;
  WmfBuilder wmf(kW, kH, 96);
  SelectSolidBrush(wmf, 0x0000FF);
  GetParam().wmf(wmf);
  const std::optional<Image> from_wmf = DecodeAny(wmf.Finish());
  ASSERT_TRUE(from_wmf);
  EXPECT_LT(Mismatch(*from_wmf, expected), 0.004) << "WMF";
}

// The names become parts of the test names, so GoogleTest needs them to be unique and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Records, MetafileShapes, ::testing::ValuesIn(kShapes),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The same rectangle, pixels (24, 24) to (120, 96) of a 240 x 144 picture, through each
// way a metafile can map its coordinates.
TEST(MetafileMapping, EveryMappingPlacesTheSameRectangle) {
  std::vector<std::pair<const char*, std::vector<uint8_t>>> files;
  {
    EmfBuilder e(kW, kH);
    SelectSolidBrush(e, 0x0000FF);
    e.Add(U_EMRRECTANGLE_set(Rect(24, 24, 120, 96)));
    files.emplace_back("EMF text mode", e.Finish());
  }
  {
    EmfBuilder e(kW, kH);
    SelectSolidBrush(e, 0x0000FF);
    // 2400 x 1440 logical units cover 240 x 144 pixels, ten to a pixel: 240 becomes 24, 1200
    // becomes 120 and 960 becomes 96. This mode has to be set first, since in the text mode the
    // extents have no effect.
    e.Add(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
    e.Add(U_EMRSETWINDOWEXTEX_set(sizel_set(2400, 1440)));
    e.Add(U_EMRSETVIEWPORTEXTEX_set(sizel_set(240, 144)));
    e.Add(U_EMRRECTANGLE_set(Rect(240, 240, 1200, 960)));
    files.emplace_back("EMF anisotropic", e.Finish());
  }
  {
    EmfBuilder e(kW, kH);
    SelectSolidBrush(e, 0x0000FF);
    // A twip is 1/1440 inch, so there are 15 to a pixel at 96 an inch: 360 / 15 = 24, 1800 / 15 =
    // 120 and 1440 / 15 = 96. The y values are negative because this mode counts upwards from the
    // top edge.
    e.Add(U_EMRSETMAPMODE_set(U_MM_TWIPS));
    e.Add(U_EMRRECTANGLE_set(Rect(360, -360, 1800, -1440)));
    files.emplace_back("EMF twips, y up", e.Finish());
  }
  {
    EmfBuilder e(kW, kH);
    SelectSolidBrush(e, 0x0000FF);
    // Doubles and then shifts by 4: 10 becomes 24, 58 becomes 120 and 46 becomes 96.
    e.Add(U_EMRSETWORLDTRANSFORM_set(xform_set(2, 0, 0, 2, 4, 4)));
    e.Add(U_EMRRECTANGLE_set(Rect(10, 10, 58, 46)));
    files.emplace_back("EMF world transform", e.Finish());
  }
  {
    // The header alone gives the size: 3600 / 1440 is 2.5 inches, or 240 pixels, and 2160 / 1440
    // is 1.5 inches, or 144. A pixel is 15 units, so 360 lands on 24 and 1800 on 120.
    WmfBuilder w(3600, 2160, 1440);
    w.Add(U_WMRSETMAPMODE_set(U_MM_ANISOTROPIC));
    w.Add(U_WMRSETWINDOWORG_set(point16_set(0, 0)));
    w.Add(U_WMRSETWINDOWEXT_set(point16_set(3600, 2160)));
    SelectSolidBrush(w, 0x0000FF);
    w.Add(U_WMRRECTANGLE_set(Rect16(360, 360, 1800, 1440)));
    files.emplace_back("WMF placeable, twips", w.Finish());
  }
  {
    WmfBuilder w(0, 0, 0);
    w.Add(U_WMRSETWINDOWORG_set(point16_set(0, 0)));
    // With no placeable header the window extent is all that gives the picture a size, one unit to
    // a pixel at 96 an inch.
    w.Add(U_WMRSETWINDOWEXT_set(point16_set(kW, kH)));
    SelectSolidBrush(w, 0x0000FF);
    w.Add(U_WMRRECTANGLE_set(Rect16(24, 24, 120, 96)));
    files.emplace_back("WMF without placeable header", w.Finish());
  }
  {
    WmfBuilder w(kW, kH, 96);
    // The window's origin maps to the picture's top left corner, so it is subtracted: -76 + 100 =
    // 24 and 20 + 100 = 120 across, -26 + 50 = 24 and 46 + 50 = 96 down.
    w.Add(U_WMRSETWINDOWORG_set(point16_set(-100, -50)));
    w.Add(U_WMRSETWINDOWEXT_set(point16_set(kW, kH)));
    SelectSolidBrush(w, 0x0000FF);
    w.Add(U_WMRRECTANGLE_set(Rect16(-76, -26, 20, 46)));
    files.emplace_back("WMF window origin", w.Finish());
  }
  const Image expected = Reference(kW, kH, [](cairo_t* cr) {
    cairo_rectangle(cr, 24, 24, 96, 72);
    Fill(cr, 1, 0, 0);
  });
  for (const auto& [name, bytes] : files) {
    const std::optional<Image> played = DecodeAny(bytes);
    ASSERT_TRUE(played) << name;
    // The limit allows 69 wrong pixels. A rectangle shifted sideways by one pixel already has 144
    // wrong, 72 along each side, so an error of one whole pixel in a mapping is caught.
    EXPECT_LT(Mismatch(*played, expected), 0.002) << name;
  }
}

struct Box {
  int32_t left, top, right, bottom;
};

// The box of the pixels darker than mid-grey.
Box Ink(const Image& image) {
  // Starts inside out so that the first dark pixel sets all four edges; a picture without one
  // returns it unchanged. The right and bottom edges lie one past the last dark pixel, so a
  // difference of edges is a width or height.
  Box r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      // Looks at the blue byte alone, which is enough for the black text on white that the tests
      // measure.
      if ((PixelAt(image, x, y) & 0xFF) < 128) {
        r.left = std::min(r.left, x), r.right = std::max(r.right, x + 1);
        r.top = std::min(r.top, y), r.bottom = std::max(r.bottom, y + 1);
      }
    }
  }
  return r;
}

// An EMF with the four letters HHHH at (x, y) under the given alignment. The converted strings and
// the text block are freed here, whereas the records belong to the builder once they are added.
std::vector<uint8_t> EmfText(uint32_t align, int32_t x, int32_t y) {
  EmfBuilder e(kW, kH);
  uint16_t* face = U_Utf8ToUtf16le("DejaVu Sans", 0, nullptr);
  // A negative height asks for an em of 32 pixels rather than a whole character cell of that
  // height. The capital height checked by the alignment test depends on this.
  const U_LOGFONT lf = logfont_set(-32, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, face);
  free(face);
  uint32_t font = 0;
  e.Add(
      extcreatefontindirectw_set(&font, e.handles(), reinterpret_cast<const char*>(&lf), nullptr));
  e.Add(selectobject_set(font, e.handles()));
  e.Add(U_EMRSETTEXTALIGN_set(align));
  e.Add(U_EMRSETBKMODE_set(U_TRANSPARENT));
  uint16_t* text = U_Utf8ToUtf16le("HHHH", 0, nullptr);
  // Fixed steps of 20 pixels a letter, so the line is 80 wide whatever advances the font itself
  // has.
  uint32_t dx[4] = {20, 20, 20, 20};
  char* emrtext = emrtext_set(point32_set(x, y), 4, 2, text, U_ETO_NO_RECT, Rect(0, 0, 0, 0), dx);
  free(text);
  e.Add(U_EMREXTTEXTOUTW_set(Rect(0, 0, 0, 0), 1, 1, 1, reinterpret_cast<PU_EMRTEXT>(emrtext)));
  free(emrtext);
  return e.Finish();
}

TEST(MetafileText, AlignmentPlacesTheLineAroundItsReferencePoint) {
  const std::optional<Image> baseline = DecodeAny(EmfText(U_TA_BASELINE, 40, 90));
  ASSERT_TRUE(baseline);
  const Box b = Ink(*baseline);
  EXPECT_NEAR(b.bottom, 90, 1);  // capitals stand on the baseline
  // The reference point is at x = 40; the ink starts a little further right because the letter has
  // some blank space at its left side.
  EXPECT_NEAR(b.left, 42, 3);
  EXPECT_NEAR(b.bottom - b.top, 23, 2);  // a 32-pixel em's capitals

  const std::optional<Image> top = DecodeAny(EmfText(U_TA_TOP, 40, 20));
  ASSERT_TRUE(top);
  const Box t = Ink(*top);
  // Here the reference point is the top of the character cell. The cell keeps some room above the
  // capitals, so the ink starts below 20, but by less than 10 pixels.
  EXPECT_GT(t.top, 20);
  EXPECT_LT(t.top, 20 + 10);

  const std::optional<Image> centred = DecodeAny(EmfText(U_TA_BASELINE | U_TA_CENTER, 120, 90));
  ASSERT_TRUE(centred);
  const Box c = Ink(*centred);
  // The line is 80 wide and centred on 120, so it starts at 80. The tolerance takes up the blank
  // space at the sides of the outer letters.
  EXPECT_NEAR((c.left + c.right) / 2.0, 120, 2);
  EXPECT_NEAR(c.bottom, 90, 1);
}

TEST(MetafileText, EscapementTurnsTheLine) {
  EmfBuilder e(kW, kH);
  uint16_t* face = U_Utf8ToUtf16le("DejaVu Sans", 0, nullptr);
  // Angles are in tenths of a degree, counter-clockwise, so 900 is a quarter turn and the line
  // runs up. Six steps of 16 make it 96 long, far more than twice the height of letters with a
  // 24-pixel em.
  const U_LOGFONT lf = logfont_set(-24, 0, 900, 900, 400, 0, 0, 0, 0, 0, 0, 0, 0, face);
  free(face);
  uint32_t font = 0;
  e.Add(
      extcreatefontindirectw_set(&font, e.handles(), reinterpret_cast<const char*>(&lf), nullptr));
  e.Add(selectobject_set(font, e.handles()));
  e.Add(U_EMRSETBKMODE_set(U_TRANSPARENT));
  uint16_t* text = U_Utf8ToUtf16le("HHHHHH", 0, nullptr);
  uint32_t dx[6] = {16, 16, 16, 16, 16, 16};
  char* emrtext =
      emrtext_set(point32_set(60, 130), 6, 2, text, U_ETO_NO_RECT, Rect(0, 0, 0, 0), dx);
  free(text);
  e.Add(U_EMREXTTEXTOUTW_set(Rect(0, 0, 0, 0), 1, 1, 1, reinterpret_cast<PU_EMRTEXT>(emrtext)));
  free(emrtext);
  const std::optional<Image> played = DecodeAny(e.Finish());
  ASSERT_TRUE(played);
  const Box ink = Ink(*played);
  EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left));
  EXPECT_LE(ink.bottom, 131);  // it runs up from its reference point
  // No alignment record is written, so the reference point is the cell's top left corner. After
  // the quarter turn the cell's top edge runs up along x = 60 and the letters lie to its right.
  EXPECT_GE(ink.left, 60);
}

TEST(MetafileText, AWorldTurnedAQuarterTurnsTheTextToo) {
  // The text file with a world transform turning x towards y (down the picture) after its
  // header, before the text.
  std::vector<uint8_t> turned = EmfText(U_TA_TOP, 40, 20);
  // An EMF record starts with its type and then its size, four bytes each, and the header is the
  // first record. Its size is therefore at offset 4 and is also where the second record starts.
  uint32_t header_size;
  std::memcpy(&header_size, turned.data() + 4, 4);
  // The matrix maps (x, y) to (200 - y, x): the reference point (40, 20) goes to (180, 40), and
  // the 80 units of text run from there down to about y = 120. The shift of 200 keeps the line
  // inside the picture.
  const float xform[6] = {0, 1, -1, 0, 200, 0};
  std::vector<uint8_t> record(32);
  const uint32_t type_and_size[2] = {U_EMR_SETWORLDTRANSFORM, 32};
  std::memcpy(record.data(), type_and_size, 8);
  std::memcpy(record.data() + 8, xform, 24);
  // The header's totals of bytes and records are left as they were, so the test also relies on the
  // player accepting a file with one record more than its header states.
  turned.insert(turned.begin() + header_size, record.begin(), record.end());
  const std::optional<Image> played = DecodeAny(turned);
  ASSERT_TRUE(played);
  const Box ink = Ink(*played);
  EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left));  // it runs down the picture
}

TEST(MetafileText, WmfTextOutDrawsAtItsCellsTopLeft) {
  WmfBuilder w(kW, kH, 96);
  uint32_t font = 0;
  char face[] = "DejaVu Sans";
  U_FONT* uf = U_FONT_set(-32, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, face);
  w.Add(wcreatefontindirect_set(&font, w.handles(), uf));
  free(uf);
  w.Add(wselectobject_set(font, w.handles()));
  w.Add(U_WMRSETBKMODE_set(U_TRANSPARENT));
  char text[] = "HHHH";
  w.Add(U_WMRTEXTOUT_set(point16_set(30, 40), text));
  const std::optional<Image> played = DecodeAny(w.Finish());
  ASSERT_TRUE(played);
  const Box ink = Ink(*played);
  // No alignment is set, so (30, 40) is the top left corner of the first cell. The letters start a
  // few pixels below and right of it, for the room above capitals and the blank at the letter's
  // side.
  EXPECT_GT(ink.top, 40);
  EXPECT_LT(ink.top, 50);
  EXPECT_NEAR(ink.left, 32, 3);
}

// A 2 x 2 DIB: red, green over blue, white.
const std::vector<uint8_t> kDib = testing::Dib24(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});

// Splits kDib into its 40-byte header and its pixels, 16 bytes as each 6-byte row is padded to 8,
// and builds a record from them. The source rectangle is in the DIB's pixels. The caller owns the
// record and hands it to a builder.
char* StretchDib(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw,
                 int32_t sh) {
  U_BITMAPINFOHEADER header;
  std::memcpy(&header, kDib.data(), 40);
  PU_BITMAPINFO bmi = bitmapinfo_set(header, nullptr);
  char* record =
      U_EMRSTRETCHDIBITS_set(Rect(0, 0, 0, 0), point32_set(x, y), point32_set(w, h),
                             point32_set(sx, sy), point32_set(sw, sh), U_DIB_RGB_COLORS, U_SRCCOPY,
                             bmi, static_cast<uint32_t>(kDib.size() - 40),
                             const_cast<char*>(reinterpret_cast<const char*>(kDib.data() + 40)));
  free(bmi);
  return record;
}

TEST(MetafileBitmaps, StretchDibitsDrawsTheDibUprightAndItsSourceRectFromTheBottom) {
  EmfBuilder e(kW, kH);
  // Each source pixel becomes a 40 x 40 square, so the four colours meet at (80, 60). The points
  // checked below lie well inside their squares, away from the seams.
  e.Add(StretchDib(40, 20, 80, 80, 0, 0, 2, 2));
  e.Add(StretchDib(150, 20, 40, 40, 0, 0, 1, 1));  // the bottom-left pixel: blue
  const std::optional<Image> played = DecodeAny(e.Finish());
  ASSERT_TRUE(played);
  EXPECT_EQ(PixelAt(*played, 55, 35), 0xFF0000u);
  EXPECT_EQ(PixelAt(*played, 105, 35), 0x00FF00u);
  EXPECT_EQ(PixelAt(*played, 55, 85), 0x0000FFu);
  EXPECT_EQ(PixelAt(*played, 105, 85), 0xFFFFFFu);
  EXPECT_EQ(PixelAt(*played, 170, 40), 0x0000FFu);
  EXPECT_EQ(PixelAt(*played, 10, 10), 0xFFFFFFu);  // the white it plays over
}

TEST(MetafileBitmaps, WmfDibRecordsDrawAsTheEmfOnesDo) {
  U_BITMAPINFOHEADER header;
  std::memcpy(&header, kDib.data(), 40);
  PU_BITMAPINFO bmi = bitmapinfo_set(header, nullptr);
  const char* px = reinterpret_cast<const char*>(kDib.data() + 40);
  const uint32_t bytes = static_cast<uint32_t>(kDib.size() - 40);
  WmfBuilder w(kW, kH, 96);
  // The same destination and source as in the EMF test, so the same points must show the same
  // colours.
  w.Add(U_WMRSTRETCHDIB_set(point16_set(40, 20), point16_set(80, 80), point16_set(0, 0),
                            point16_set(2, 2), U_DIB_RGB_COLORS, U_SRCCOPY, bmi, bytes, px));
  // A blit from a DIB counts its rows from the top: its source (0, 0) is the red pixel.
  w.Add(U_WMRDIBSTRETCHBLT_set(point16_set(150, 20), point16_set(40, 40), point16_set(0, 0),
                               point16_set(1, 1), U_SRCCOPY, bmi, bytes, px));
  free(bmi);
  const std::optional<Image> played = DecodeAny(w.Finish());
  ASSERT_TRUE(played);
  EXPECT_EQ(PixelAt(*played, 55, 35), 0xFF0000u);
  EXPECT_EQ(PixelAt(*played, 105, 85), 0xFFFFFFu);
  EXPECT_EQ(PixelAt(*played, 55, 85), 0x0000FFu);
  EXPECT_EQ(PixelAt(*played, 170, 40), 0xFF0000u);
}

TEST(MetafileBrushesAndPens, HatchesPatternsAndDashes) {
  EmfBuilder e(kW, kH);
  uint32_t hatch = 0, pattern = 0, dash = 0;
  // The null pen is a stock object and needs no create record. It keeps outlines off the two
  // rectangles, so that the points checked show the brushes alone.
  e.Add(selectobject_set(U_NULL_PEN, e.handles()));
  e.Add(createbrushindirect_set(&hatch, e.handles(),
                                logbrush_set(U_BS_HATCHED, colorref3_set(0, 0, 0), U_HS_CROSS)));
  e.Add(selectobject_set(hatch, e.handles()));
  e.Add(U_EMRRECTANGLE_set(Rect(0, 0, 64, 64)));
  U_BITMAPINFOHEADER header;
  std::memcpy(&header, kDib.data(), 40);
  PU_BITMAPINFO bmi = bitmapinfo_set(header, nullptr);
  e.Add(createdibpatternbrushpt_set(&pattern, e.handles(), U_DIB_RGB_COLORS, bmi,
                                    static_cast<uint32_t>(kDib.size() - 40),
                                    reinterpret_cast<const char*>(kDib.data() + 40)));
  free(bmi);
  e.Add(selectobject_set(pattern, e.handles()));
  e.Add(U_EMRRECTANGLE_set(Rect(100, 0, 108, 8)));
  // A pen of width 0 is one pixel wide. It is selected only after both rectangles are drawn.
  e.Add(createpen_set(&dash, e.handles(),
                      logpen_set(U_PS_DASH, point32_set(0, 0), colorref3_set(0, 0, 0))));
  e.Add(selectobject_set(dash, e.handles()));
  e.Add(U_EMRMOVETOEX_set(point32_set(0, 100)));
  e.Add(U_EMRLINETO_set(point32_set(200, 100)));
  const std::optional<Image> played = DecodeAny(e.Finish());
  ASSERT_TRUE(played);
  // The cross hatch: lines every 8 pixels, over the (opaque) white background.
  EXPECT_EQ(PixelAt(*played, 5, 11), 0x000000u);
  // Row 11 and column 11 carry lines, and with a spacing of 8 so do row 3 and column 3. The point
  // (5, 5) falls between them and shows the background.
  EXPECT_EQ(PixelAt(*played, 11, 5), 0x000000u);
  EXPECT_EQ(PixelAt(*played, 5, 5), 0xFFFFFFu);
  EXPECT_EQ(PixelAt(*played, 70, 11), 0xFFFFFFu);  // outside the rectangle
  // The DIB pattern repeats from the surface's origin, upright.
  EXPECT_EQ(PixelAt(*played, 100, 0), 0xFF0000u);
  // The pattern is two pixels wide and high, so whether x and y are even or odd decides the
  // colour: (100, 0) is the top left pixel, (101, 0) the top right, (100, 1) the bottom left and
  // (103, 3) the bottom right.
  EXPECT_EQ(PixelAt(*played, 101, 0), 0x00FF00u);
  EXPECT_EQ(PixelAt(*played, 100, 1), 0x0000FFu);
  EXPECT_EQ(PixelAt(*played, 103, 3), 0xFFFFFFu);
  // A dashed one-pixel line on row 100: 18 pixels on, 6 off.
  EXPECT_EQ(PixelAt(*played, 5, 100), 0x000000u);
  // The pattern repeats every 24 pixels: 5 is in the first dash, 20 in the gap from 18 to 23, and
  // 30 is 6 pixels into the second dash.
  EXPECT_EQ(PixelAt(*played, 20, 100), 0xFFFFFFu);
  EXPECT_EQ(PixelAt(*played, 30, 100), 0x000000u);
  EXPECT_EQ(PixelAt(*played, 5, 102), 0xFFFFFFu);
}

TEST(MetafileBitmaps, GradientsAndAlphaBlends) {
  EmfBuilder e(kW, kH);
  // Vertex colours have 16 bits a channel, so 0xFF00 is the full 0xFF of a pixel. The first two
  // vertices are the rectangle's opposite corners, and the other three form the triangle.
  U_TRIVERTEX v[] = {{0, 0, 0xFF00, 0, 0, 0},
                     {200, 40, 0, 0, 0xFF00, 0},
                     {0, 60, 0xFF00, 0, 0, 0},
                     {200, 60, 0, 0xFF00, 0, 0},
                     {100, 100, 0, 0, 0xFF00, 0}};
  const uint32_t rect[] = {0, 1};
  e.Add(U_EMRGRADIENTFILL_set(Rect(0, 0, 200, 40), 2, 1, U_GRADIENT_FILL_RECT_H, v, rect));
  // Indices into the whole vertex array, so this record must carry all five vertices, whereas the
  // rectangle's needs only the first two.
  const uint32_t triangle[] = {2, 3, 4};
  e.Add(U_EMRGRADIENTFILL_set(Rect(0, 60, 200, 100), 5, 1, U_GRADIENT_FILL_TRIANGLE, v, triangle));
  // The red pixel of the DIB at half strength over white.
  U_BITMAPINFOHEADER header;
  std::memcpy(&header, kDib.data(), 40);
  PU_BITMAPINFO bmi = bitmapinfo_set(header, nullptr);
  e.Add(U_EMRALPHABLEND_set(Rect(0, 0, 0, 0), point32_set(210, 0), point32_set(20, 20),
                            point32_set(0, 0), point32_set(1, 1), xform_set(1, 0, 0, 1, 0, 0),
                            colorref3_set(0, 0, 0), U_DIB_RGB_COLORS, U_BLEND{0, 0, 128, 0}, bmi,
                            static_cast<uint32_t>(kDib.size() - 40),
                            const_cast<char*>(reinterpret_cast<const char*>(kDib.data() + 40))));
  free(bmi);
  const std::optional<Image> played = DecodeAny(e.Finish());
  ASSERT_TRUE(played);
  // Compares channel by channel and allows a difference of 8 in each, as interpolation and
  // blending may round differently.
  auto near = [&](int32_t x, int32_t y, uint32_t rgb) {
    const uint32_t p = PixelAt(*played, x, y);
    for (int shift : {0, 8, 16}) {
      if (std::abs(int((p >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) > 8) return false;
    }
    return true;
  };
  EXPECT_TRUE(near(1, 20, 0xFE0001));    // red at the left
  EXPECT_TRUE(near(198, 20, 0x0100FE));  // blue at the right
  EXPECT_TRUE(near(100, 20, 0x800080));  // halfway between
  // The centroid is at x = (0 + 200 + 100) / 3 = 100 and y = (60 + 60 + 100) / 3, about 73. Each
  // corner weighs a third there, and 255 / 3 is 85, or 0x55.
  EXPECT_TRUE(near(100, 73, 0x555555));  // the triangle's centroid: a third of each
  // The source is opaque red at a strength of 128 out of 255, so red stays at 255 while green and
  // blue keep about half of the white, near 0x80.
  EXPECT_TRUE(near(220, 10, 0xFF8080));  // half red over white
  EXPECT_TRUE(near(220, 30, 0xFFFFFF));
}

TEST(MetafileClipping, ClipRectanglesRegionsAndSavedStates) {
  EmfBuilder e(kW, kH);
  SelectSolidBrush(e, 0x0000FF);
  // The brush was selected before the state is saved, so the restore below brings it back along
  // with the empty clip, and the later rectangles are still red.
  e.Add(U_EMRSAVEDC_set());
  e.Add(U_EMRINTERSECTCLIPRECT_set(Rect(20, 20, 120, 100)));
  e.Add(U_EMREXCLUDECLIPRECT_set(Rect(50, 40, 80, 70)));
  // Covers the whole picture, so what shows is the clip itself: (20, 20) - (120, 100) with a hole
  // at (50, 40) - (80, 70).
  e.Add(U_EMRRECTANGLE_set(Rect(0, 0, kW, kH)));
  e.Add(U_EMRRESTOREDC_set(-1));
  // After the restore nothing clips; then a region of two rectangles replaces the clip.
  e.Add(U_EMRRECTANGLE_set(Rect(200, 10, 230, 30)));
  U_RECTL rects[] = {Rect(140, 60, 160, 80), Rect(180, 60, 200, 80)};
  PU_RGNDATA region = rgndata_set(rgndataheader_set(2, Rect(140, 60, 200, 80)), rects);
  e.Add(U_EMREXTSELECTCLIPRGN_set(U_RGN_COPY, region));
  free(region);
  // Reaches 10 pixels past the region on each side and across the gap between its two rectangles,
  // so the points at (150, 55) and (170, 70) stay white only if the region clips.
  e.Add(U_EMRRECTANGLE_set(Rect(130, 50, 210, 90)));
  const std::optional<Image> played = DecodeAny(e.Finish());
  ASSERT_TRUE(played);
  ExpectPixels(*played, {{30, 30, 0xFF0000},
                         {10, 10, 0xFFFFFF},
                         {65, 55, 0xFFFFFF},
                         {110, 90, 0xFF0000},
                         {130, 30, 0xFFFFFF},
                         {215, 20, 0xFF0000},
                         {150, 70, 0xFF0000},
                         {190, 70, 0xFF0000},
                         {170, 70, 0xFFFFFF},
                         {150, 55, 0xFFFFFF}});
}

TEST(MetafileClipping, RegionsAreFilledWithTheirBrush) {
  EmfBuilder e(kW, kH);
  SelectSolidBrush(e, 0x0000FF);  // selected: red
  uint32_t green = 0;
  e.Add(createbrushindirect_set(&green, e.handles(),
                                logbrush_set(U_BS_SOLID, colorref3_set(0, 255, 0), 0)));
  U_RECTL rects[] = {Rect(10, 110, 30, 130), Rect(40, 110, 60, 130)};
  PU_RGNDATA region = rgndata_set(rgndataheader_set(2, Rect(10, 110, 60, 130)), rects);
  // This record names its own brush, so the green one is created but never selected; the paint
  // record below has no brush of its own and takes the selected red one.
  e.Add(U_EMRFILLRGN_set(Rect(10, 110, 60, 130), green, region));
  U_RECTL painted[] = {Rect(100, 110, 120, 130)};
  PU_RGNDATA paint = rgndata_set(rgndataheader_set(1, painted[0]), painted);
  e.Add(U_EMRPAINTRGN_set(paint));
  free(region), free(paint);
  const std::optional<Image> played = DecodeAny(e.Finish());
  ASSERT_TRUE(played);
  EXPECT_EQ(PixelAt(*played, 20, 120), 0x00FF00u);
  EXPECT_EQ(PixelAt(*played, 50, 120), 0x00FF00u);
  EXPECT_EQ(PixelAt(*played, 35, 120), 0xFFFFFFu);
  EXPECT_EQ(PixelAt(*played, 110, 120), 0xFF0000u);  // the selected brush
}

// A WMF region of one scan, rows 110 to 130, columns 10 to 30 and 40 to 60 (plus `dx`),
// with the 22-byte region header the format describes, or the 20-byte one libUEMF writes
// (its object count 16 bits wide).
char* RegionRecord(bool wide_header, int16_t dx) {
  // Shifts the bounds and the scan's columns alike, so that the region stays consistent. With dx =
  // 100 its columns are 110 to 130 and 140 to 160.
  const auto x = [dx](int v) { return static_cast<uint16_t>(v + dx); };
  std::vector<uint16_t> words = {0, 0, 0x06FF, 0, 6, 0};
  if (wide_header) words.push_back(0);
  // The region's size in bytes, without the record's own 6 bytes of size and function. The narrow
  // form has 21 words, 42 - 6 = 36, and the wide one 22 words, 44 - 6 = 38.
  const std::vector<uint16_t> rest = {uint16_t(wide_header ? 38 : 36),
                                      1,
                                      4,
                                      x(10),
                                      110,
                                      x(60),
                                      130,
                                      4,
                                      110,
                                      130,
                                      x(10),
                                      x(30),
                                      x(40),
                                      x(60),
                                      4};
  words.insert(words.end(), rest.begin(), rest.end());
  // WMF records count their size in 16-bit words, the size field included, so it can be filled in
  // only when all words are there. The field is 32 bits wide and its upper half stays 0.
  words[0] = static_cast<uint16_t>(words.size());
  // Allocated with malloc because the builder frees the records it is given, as it does those that
  // libUEMF allocates.
  char* out = static_cast<char*>(malloc(words.size() * 2));
  std::memcpy(out, words.data(), words.size() * 2);
  return out;
}

TEST(MetafileClipping, WmfRegionsFillAndClip) {
  WmfBuilder w(kW, kH, 96);
  SelectSolidBrush(w, 0x0000FF);  // selected: red
  // libUEMF's table counts places from 1, its *_set functions from 0.
  auto place = [&] {
    // The region records are built by hand, so nothing enters them in the handle table. A player
    // gives each created object the lowest free place, so this must be called in the same order as
    // the create records are added, or later handles would name the wrong objects.
    uint32_t index = 0;
    wmf_htable_insert(&index, w.handles());
    return static_cast<uint16_t>(index - 1);
  };
  const uint16_t painted = place();
  w.Add(RegionRecord(false, 0));
  w.Add(U_WMRPAINTREGION_set(painted));
  uint32_t green = 0;
  w.Add(wcreatebrushindirect_set(&green, w.handles(),
                                 U_WLOGBRUSH_set(U_BS_SOLID, colorref3_set(0, 255, 0), 0)));
  const uint16_t clip = place();
  w.Add(RegionRecord(true, 100));
  w.Add(U_WMRFILLREGION_set(clip, static_cast<uint16_t>(green)));
  // Clipped to the second region, a blue rectangle over everything shows only inside it;
  // selecting an object that is no region takes the clip away again.
  uint32_t blue = 0;
  w.Add(wcreatebrushindirect_set(&blue, w.handles(),
                                 U_WLOGBRUSH_set(U_BS_SOLID, colorref3_set(0, 0, 255), 0)));
  w.Add(wselectobject_set(blue, w.handles()));
  w.Add(U_WMRSELECTCLIPREGION_set(clip));
  // The rectangle's rows 100 to 119 meet the region's rows 110 to 129, so rows 110 to 119 turn
  // blue and the rest stay green: (120, 115) is blue and (120, 125) green. Column 135 lies in the
  // gap between the region's parts and stays white.
  w.Add(U_WMRRECTANGLE_set(Rect16(0, 100, 200, 120)));  // over the green region's top half
  w.Add(U_WMRSELECTCLIPREGION_set(static_cast<uint16_t>(blue)));
  w.Add(U_WMRRECTANGLE_set(Rect16(200, 10, 230, 30)));
  const std::optional<Image> played = DecodeAny(w.Finish());
  ASSERT_TRUE(played);
  ExpectPixels(*played, {{20, 120, 0xFF0000},
                         {50, 120, 0xFF0000},
                         {35, 120, 0xFFFFFF},
                         {120, 115, 0x0000FF},
                         {120, 125, 0x00FF00},
                         {135, 115, 0xFFFFFF},
                         {150, 115, 0x0000FF},
                         {180, 120, 0xFFFFFF},
                         {215, 20, 0x0000FF}});
}

TEST(MetafileSize, HeadersGiveTheSizeAtNinetySixDotsAnInch) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t width, height, himetric_width, himetric_height;
    int16_t type;
  };
  // Adds a filled rectangle to either kind of builder, since a file that draws nothing is not
  // accepted as a picture. It takes a reference because builders cannot be copied, and the branch
  // is chosen at compile time because the two record types differ.
  auto drawn = [](auto&& builder) {
    SelectSolidBrush(builder, 0xFF);
    if constexpr (std::is_same_v<std::decay_t<decltype(builder)>, EmfBuilder>) {
      builder.Add(U_EMRRECTANGLE_set(Rect(0, 0, 10, 10)));
    } else {
      builder.Add(U_WMRRECTANGLE_set(Rect16(0, 0, 10, 10)));
    }
    return builder.Finish();
  };
  auto window = [&](int16_t w, int16_t h) {
    // No placeable header, so the window extent alone gives the size. The extent of -200 checks
    // that a flipped axis counts by its magnitude.
    WmfBuilder b(0, 0, 0);
    b.Add(U_WMRSETWINDOWEXT_set(point16_set(w, h)));
    return drawn(b);
  };
  const Case cases[] = {
      {"EMF frame", drawn(EmfBuilder(240, 144)), 240, 144, 6350, 3810, PICTYPE_ENHMETAFILE},
      {"WMF at 1440 an inch", drawn(WmfBuilder(2880, 1440, 1440)), 192, 96, 5080, 2540,
       PICTYPE_METAFILE},
      {"WMF at 1000 an inch", drawn(WmfBuilder(1000, 500, 1000)), 96, 48, 2540, 1270,
       PICTYPE_METAFILE},
      {"WMF window", window(300, -200), 300, 200, 7938, 5292, PICTYPE_METAFILE},
  };
  // Expected values follow from the size in inches, times 96 for pixels and times 2540 for the
  // picture's own units. For example 2880 / 1440 is 2 inches, 192 pixels and 5080 units; 300
  // pixels are 7937.5 units, rounded to 7938.
  for (const Case& c : cases) {
    const PicturePtr picture = LoadPictureFromBytes(c.bytes);
    ASSERT_NE(picture, nullptr) << c.name;
    gdi::BITMAP bm{};
    ASSERT_EQ(gdi::GetObjectA(picture->Handle(), sizeof bm, &bm), int32_t{sizeof bm});
    EXPECT_EQ(bm.bmWidth, c.width) << c.name;
    EXPECT_EQ(bm.bmHeight, c.height) << c.name;
    EXPECT_EQ(bm.bmBitsPixel, 24) << c.name;
    EXPECT_EQ(picture->Width(), c.himetric_width) << c.name;
    EXPECT_EQ(picture->Height(), c.himetric_height) << c.name;
    EXPECT_EQ(picture->Type(), c.type) << c.name;
    EXPECT_EQ(gdi::PixelsFailureOf(picture->Handle()), gdi::PixelsFailure::kNone);
  }
}

// Bytes of a metafile with one field changed.
std::vector<uint8_t> With32(std::vector<uint8_t> bytes, size_t at, uint32_t value) {
  // Writes the low byte first, as both formats store numbers. The vector is taken by value, so the
  // caller's copy is unchanged; `at` must leave room for four bytes.
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  return bytes;
}
std::vector<uint8_t> With16(std::vector<uint8_t> bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<uint8_t>(value), bytes[at + 1] = static_cast<uint8_t>(value >> 8);
  return bytes;
}

TEST(MetafileSize, NoUsableSizeIsNoPicture) {
  // The fields changed below: in the EMF header the frame's right edge is at offset 32 and its
  // bottom at 36; in the WMF placeable header the box's bottom is at 12 and the units per inch at
  // 14. The bottom value 0xFFFFFF00 reads as -256, above the frame's top.
  const std::vector<uint8_t> emf = testing::SampleEmf();
  const std::vector<uint8_t> wmf = testing::SampleWmf();
  WmfBuilder no_window(0, 0, 0);
  SelectSolidBrush(no_window, 0xFF);
  // Draws something, so that the missing size is the only reason for the file to be refused.
  no_window.Add(U_WMRRECTANGLE_set(Rect16(0, 0, 10, 10)));
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
      {"EMF frame of no width", With32(emf, 32, 0)},
      {"EMF frame upside down", With32(emf, 36, 0xFFFFFF00)},
      {"WMF of no units per inch", With16(wmf, 14, 0)},
      {"WMF box of no height", With16(wmf, 12, 0)},
      {"WMF without header or window", no_window.Finish()},
  };
  for (const auto& [name, bytes] : cases) EXPECT_EQ(LoadPictureFromBytes(bytes), nullptr) << name;
}

// Builds a kW x kH EMF from the given records. No brush or pen is selected beforehand, so a
// function that fills with a colour must select its own.
std::vector<uint8_t> EmfOf(const std::function<void(EmfBuilder&)>& records) {
  EmfBuilder e(kW, kH);
  records(e);
  return e.Finish();
}

TEST(MetafileRecords, WhatDrawsNothingIsNoPictureAndEmfPlusIsSkipped) {
  const char plus[] = "EMF+\x01\x40\x01\x00\x1c\x00\x00\x00\x10\x00\x00\x00";
  // The length is taken from the array less its closing null. The bytes contain zeros themselves,
  // so strlen would stop after 7 of the 16.
  auto comment = [&](EmfBuilder& e) { e.Add(U_EMRCOMMENT_set(sizeof plus - 1, plus)); };
  EXPECT_EQ(LoadPictureFromBytes(EmfOf(comment)), nullptr);
  // A dual file: its EMF records draw what the same records draw alone.
  auto rect = [](EmfBuilder& e) {
    SelectSolidBrush(e, 0xFF00);
    e.Add(U_EMRRECTANGLE_set(Rect(10, 10, 100, 100)));
  };
  const std::optional<Image> dual = DecodeAny(EmfOf([&](EmfBuilder& e) {
    comment(e);
    rect(e);
  }));
  const std::optional<Image> plain = DecodeAny(EmfOf(rect));
  ASSERT_TRUE(dual && plain);
  EXPECT_EQ(dual->pixels, plain->pixels);
}

TEST(MetafileRecords, UnknownRecordsAreSkippedAndCounted) {
  std::vector<uint8_t> bytes = EmfOf([](EmfBuilder& e) {
    SelectSolidBrush(e, 0xFF);
    e.Add(U_EMRRECTANGLE_set(Rect(10, 10, 100, 100)));
  });
  // A record of a kind no metafile has, before the end record.
  const std::vector<uint8_t> unknown = {200, 0, 0, 0, 12, 0, 0, 0, 1, 2, 3, 4};
  // The end record takes the last 20 bytes, so this puts the new record just before it. Its second
  // field, 12, is its full size, which is what lets a reader step over a kind it does not know.
  bytes.insert(bytes.end() - 20, unknown.begin(), unknown.end());
  const std::optional<MetafileInfo> info = ReadMetafileInfo(bytes);
  ASSERT_TRUE(info);
  gdi::MemorySurface surface = gdi::MemorySurface::Create(kW, -kH, 32);
  const PlaybackResult result =
      PlayMetafile(bytes, *info, surface.hdc(), surface.Write().writable(), {});
  EXPECT_TRUE(result.ok);
  // The unknown record is still counted among the records below, and playback as a whole succeeds.
  EXPECT_EQ(result.skipped, 1u);
  EXPECT_EQ(result.records, 7u);  // header, brush, select x 2, rectangle, unknown, end
}

TEST(MetafileRecords, ABadDescriptionIsIgnored) {
  EmfBuilder e(kW, kH);
  std::vector<uint8_t> bytes;
  {
    // libUEMF writes the header itself; the description's offset is then pointed away.
    SelectSolidBrush(e, 0xFF);
    e.Add(U_EMRRECTANGLE_set(Rect(10, 10, 100, 100)));
    bytes = e.Finish();
  }
  const std::optional<Image> good = DecodeAny(bytes);
  // Offset 60 holds the description's length in characters and 64 its place in the file. The place
  // is far past the end, and adding the 2000 bytes of text to it in 32 bits would wrap round to
  // 1984, so a bounds check must not be fooled by the sum.
  const std::optional<Image> bad = DecodeAny(With32(With32(bytes, 60, 1000), 64, 0xFFFFFFF0));
  ASSERT_TRUE(good && bad);
  EXPECT_EQ(good->pixels, bad->pixels);
}

TEST(MetafileHostile, CutShortAndInflatedFilesAreNoPicture) {
  for (const std::vector<uint8_t>& bytes : {testing::SampleEmf(), testing::SampleWmf()}) {
    // Runs from the empty file to one byte short of the whole, so each proper prefix has to be
    // refused at loading.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
      EXPECT_EQ(LoadPictureFromBytes(part), nullptr) << cut;
    }
    // Every 32-bit field set to a huge value in turn: no crash, and a picture only when
    // it still plays whole.
    for (size_t at = 0; at + 4 <= bytes.size(); at += 2) {
      const std::vector<uint8_t> inflated = With32(bytes, at, 0x7FFFFFF0);
      const PicturePtr picture = LoadPictureFromBytes(inflated);
      // Either outcome is allowed, so the result is dropped; the call is there to run the playback
      // on the damaged records.
      if (picture != nullptr) (void)DecodeAny(inflated);
    }
  }
  // A polygon that claims more points than it holds passes the framing and fails playback.
  std::vector<uint8_t> polygon =
      EmfOf([](EmfBuilder& e) { e.Add(U_EMRPOLYGON_set(Rect(0, 0, 0, 0), 5, kStar)); });
  // Counts back from the end: 20 bytes of end record, then the polygon's 28 bytes before its
  // points (type, size, bounds and count) and five points of 8 bytes. The count is the last of
  // those fields, at offset 24.
  const size_t record = polygon.size() - 20 - (28 + 5 * 8);
  polygon = With32(polygon, record + 24, 6);
  const PicturePtr picture = LoadPictureFromBytes(polygon);
  ASSERT_NE(picture, nullptr);  // the header and framing are sound
  EXPECT_FALSE(DecodeAny(polygon));
  // Loading checked only the header and framing, so the bad record comes to light when the pixels
  // are asked for. The access then fails, and the handle reports why.
  EXPECT_FALSE(gdi::PixelAccess::Write(picture->Handle()).ok());
  EXPECT_EQ(gdi::PixelsFailureOf(picture->Handle()), gdi::PixelsFailure::kUnreadable);
}

TEST(MetafileHostile, CapsOnRecordsNestingAndPixelsFilled) {
  auto fills = [](int count) {
    EmfBuilder e(480, 480);
    SelectSolidBrush(e, 0xFF);
    // Each rectangle covers the whole picture, so `count` is also the number of pictures' worth of
    // pixels filled: 10 stays under the cap and 20 goes over it.
    for (int i = 0; i < count; ++i) e.Add(U_EMRRECTANGLE_set(Rect(0, 0, 480, 480)));
    return e.Finish();
  };
  EXPECT_TRUE(DecodeAny(fills(10)));
  EXPECT_FALSE(DecodeAny(fills(20)));  // past 16 pictures' worth of pixels

  EXPECT_FALSE(DecodeAny(EmfOf([](EmfBuilder& e) {
    // None of the saved states is restored, so they nest 2000 deep. The rectangle after them makes
    // sure that the file is not refused merely for drawing nothing.
    for (int i = 0; i < 2000; ++i) e.Add(U_EMRSAVEDC_set());
    SelectSolidBrush(e, 0xFF);
    e.Add(U_EMRRECTANGLE_set(Rect(0, 0, 10, 10)));
  })));

  // Clips cost the pixels they mask; a run of them costs as a run of fills does.
  auto excludes = [](int count) {
    return EmfOf([&](EmfBuilder& e) {
      // The remainder keeps the one-pixel rectangles inside the picture, starting again at the
      // left after 200. They touch row 0 only, so in the short run most of the final rectangle
      // still shows.
      for (int i = 0; i < count; ++i)
        e.Add(U_EMREXCLUDECLIPRECT_set(Rect(i % 200, 0, i % 200 + 1, 1)));
      SelectSolidBrush(e, 0xFF);
      e.Add(U_EMRRECTANGLE_set(Rect(0, 0, 10, 10)));
    });
  };
  EXPECT_TRUE(DecodeAny(excludes(10)));
  EXPECT_FALSE(DecodeAny(excludes(20000)));

  // A DIB's pixels count before it is decoded: run-length codes that end at once describe
  // a 20000 x 20000 bitmap in a few bytes.
  std::vector<uint8_t> rle(40 + 4 + 2, 0);
  auto put = [&](size_t at, uint32_t v) { std::memcpy(rle.data() + at, &v, 4); };
  // Fills in the bitmap header: its size of 40, width, height, one plane with 8 bits a pixel,
  // run-length compression, 2 bytes of data and one colour. The stated size comes to 400 million
  // pixels.
  put(0, 40), put(4, 20000), put(8, 20000), put(12, 1 | 8 << 16), put(16, 1), put(20, 2),
      put(32, 1);
  rle[44] = 0, rle[45] = 1;  // end of bitmap
  U_BITMAPINFOHEADER header;
  std::memcpy(&header, rle.data(), 40);
  U_RGBQUAD black{0, 0, 0, 0};
  PU_BITMAPINFO bmi = bitmapinfo_set(header, &black);
  EXPECT_FALSE(DecodeAny(EmfOf([&](EmfBuilder& e) {
    e.Add(U_EMRSTRETCHDIBITS_set(Rect(0, 0, 0, 0), point32_set(0, 0), point32_set(kW, kH),
                                 point32_set(0, 0), point32_set(20000, 20000), U_DIB_RGB_COLORS,
                                 U_SRCCOPY, bmi, 2, reinterpret_cast<char*>(rle.data() + 44)));
  })));
  free(bmi);

  // A million and one records (of 12 bytes each) is no picture, even unplayed.
  std::vector<uint8_t> many = EmfOf([](EmfBuilder& e) {
    // One real rectangle, so that the number of records is the only thing wrong with the file.
    SelectSolidBrush(e, 0xFF);
    e.Add(U_EMRRECTANGLE_set(Rect(0, 0, 10, 10)));
  });
  const std::vector<uint8_t> mode = {18, 0, 0, 0, 12, 0, 0, 0, 1, 0, 0, 0};  // SETBKMODE
  std::vector<uint8_t> filler;
  filler.reserve(mode.size() * 1'000'000);
  for (int i = 0; i < 1'000'000; ++i) filler.insert(filler.end(), mode.begin(), mode.end());
  // The filler goes before the 20-byte end record. The header, brush, rectangle and end records
  // around it bring the total to just over a million.
  many.insert(many.end() - 20, filler.begin(), filler.end());
  EXPECT_EQ(LoadPictureFromBytes(many), nullptr);
}

// Shapes reaching millions of pixels past the picture (past cairo's fixed-point range,
// where its stroker crashed on a fuzzed file) are not drawn; the rest is.
TEST(MetafileHostile, FarAwayShapesAreLeftOut) {
  const std::optional<Image> played = DecodeAny(EmfOf([](EmfBuilder& e) {
    // The edges are given in reverse order and the lower one is y = 0, so the excluded area lies
    // wholly above the picture and must not hide the rectangle checked below.
    e.Add(U_EMREXCLUDECLIPRECT_set(Rect(3145729, 0, 12, -2147483640)));
    e.Add(U_EMRPIE_set(Rect(100, -603979746, 0, 130), point32_set(220, 80), point32_set(160, 30)));
    // The segment between the last two points is 4,000,000,000 units long, more than a 32-bit int
    // holds, so even a difference of coordinates can overflow here.
    const U_POINTL far[] = {{0, 0}, {2000000000, 5}, {-2000000000, 100}};
    e.Add(U_EMRPOLYLINE_set(Rect(0, 0, 0, 0), 3, far));
    SelectSolidBrush(e, 0xFF);
    e.Add(U_EMRRECTANGLE_set(Rect(10, 10, 50, 50)));
  }));
  ASSERT_TRUE(played);
  EXPECT_EQ(PixelAt(*played, 30, 30), 0xFF0000u);
}

// A thumbnail plays the records at its own size: the same pixels as playing at that size,
// with no full-size bitmap made.
TEST(MetafileDrawing, ThumbnailsAndRenderPlayAtTheSizeDrawn) {
  const std::vector<uint8_t> bytes = testing::SampleEmf();
  const std::optional<MetafileInfo> info = ReadMetafileInfo(bytes);
  ASSERT_TRUE(info);
  // A quarter of 240 x 144 each way, so the proportions are kept.
  std::optional<Image> small = NewImage(60, 36, DecodeLimits());
  ASSERT_TRUE(PlayMetafileInto(bytes, *info, small->View()));

  const PicturePtr picture = LoadPictureFromBytes(bytes);
  gdi::MemorySurface target = gdi::MemorySurface::Create(60, 36, 24);
  gdi::MemorySurface source = gdi::MemorySurface::Wrap(picture->Handle());
  gdi::SetStretchBltMode(target.hdc(), gdi::HALFTONE);
  ASSERT_TRUE(
      gdi::StretchBlt(target.hdc(), 0, 0, 60, 36, source.hdc(), 0, 0, kW, kH, gdi::SRCCOPY));
  const pixels::ConstPixelView thumb = target.Read().view();
  // 60 pixels of 3 bytes make 180; the comparison leaves out any padding at the end of a row. The
  // match is exact, which a scaled-down copy of the full-size bitmap would not give.
  for (int32_t y = 0; y < 36; ++y) ASSERT_EQ(std::memcmp(thumb.Row(y), small->Row(y), 180), 0) << y;

  // Render at twice the size draws the records at that size, over white.
  std::optional<Image> big = NewImage(2 * kW, 2 * kH, DecodeLimits());
  ASSERT_TRUE(PlayMetafileInto(bytes, *info, big->View()));
  gdi::MemorySurface canvas = gdi::MemorySurface::Create(2 * kW + 10, 2 * kH, 24);
  // The source rectangle is in the picture's own units with y pointing up, so it starts at the
  // full height and has a negative extent. The destination starts 10 pixels from the left, which
  // is the 30 bytes skipped in each row below.
  ASSERT_TRUE(picture->Render(canvas.hdc(), 10, 0, 2 * kW, 2 * kH, 0, picture->Height(),
                              picture->Width(), -picture->Height()));
  const pixels::ConstPixelView rendered = canvas.Read().view();
  for (int32_t y = 0; y < 2 * kH; ++y)
    ASSERT_EQ(std::memcmp(rendered.Row(y) + 30, big->Row(y), 6 * kW), 0) << y;

  // The full-size bitmap (a copy of the picture) is the records played at the header's size.
  const std::optional<Image> full = DecodeAny(bytes);
  const gdi::PixelAccess access = gdi::PixelAccess::Write(picture->Handle());
  ASSERT_TRUE(access.ok());
  const pixels::ConstPixelView& own = access.view();
  for (int32_t y = 0; y < kH; ++y) ASSERT_EQ(std::memcmp(own.Row(y), full->Row(y), 3 * kW), 0) << y;
}

// One picture drawn from several threads at once: each Render plays on its own surface
// while another thread makes a thumbnail of its bitmap (one context at a time may hold it).
TEST(MetafileThreads, RenderAndThumbnailsFromSeveralThreads) {
  const std::vector<uint8_t> bytes = testing::SampleEmf();
  const PicturePtr picture = LoadPictureFromBytes(bytes);
  ASSERT_NE(picture, nullptr);
  std::optional<Image> expected = NewImage(60, 36, DecodeLimits());
  // Made before the threads start, so they only read it.
  ASSERT_TRUE(PlayMetafileInto(bytes, *ReadMetafileInfo(bytes), expected->View()));
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int t = 0; t < 4; ++t) {
    // `t` is captured by value because the loop changes it while the threads run. The rest is by
    // reference and stays valid, as the threads are joined before the function returns.
    threads.emplace_back([&, t] {
      gdi::MemorySurface target = gdi::MemorySurface::Create(60, 36, 24);
      bool same = false;
      // Three threads render, each on a surface of its own, and only thread 0 wraps the picture's
      // bitmap, so no two contexts ever hold it together.
      if (t != 0) {
        same = picture->Render(target.hdc(), 0, 0, 60, 36, 0, picture->Height(), picture->Width(),
                               -picture->Height());
      } else {
        gdi::MemorySurface source = gdi::MemorySurface::Wrap(picture->Handle());
        gdi::SetStretchBltMode(target.hdc(), gdi::HALFTONE);
        same = gdi::StretchBlt(target.hdc(), 0, 0, 60, 36, source.hdc(), 0, 0, kW, kH,
                               gdi::SRCCOPY) != 0;
      }
      const gdi::PixelAccess pixels = target.Read();
      // `same` is also the loop's condition: a drawing call that failed skips the comparison, and
      // the first row that differs ends it.
      for (int32_t y = 0; same && y < 36; ++y)
        same = std::memcmp(pixels.view().Row(y), expected->Row(y), 180) == 0;
      if (same) ++good;
    });
  }
  // All threads must have finished before the count is read, as each adds to it only as its last
  // step.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(good.load(), 4);
}

}  // namespace
}  // namespace pictora::picture
