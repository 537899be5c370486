// The canvas's shapes, lines, curves, paths and raster-operation fills, built as cairo
// paths in logical coordinates (so that any mapping, even a turned world, draws them as
// the platform would) and then filled and stroked in surface pixels.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/picture/metafile_canvas.h"

namespace pictora::picture::metafile {
namespace {

// An elliptical arc of the ellipse with centre (cx, cy) and radii (rx, ry) from angle a0
// to a1 (radians on the unit circle of that ellipse), added to the path in logical space.
void EllipticArc(cairo_t* cr, double cx, double cy, double rx, double ry, double a0, double a1,
                 bool negative) {
  // Cairo stores path points already transformed, so putting the saved matrix back leaves the arc
  // where it is and keeps the scale away from what comes next. Both radii must be above zero: a
  // zero scale cannot be inverted and puts the cairo context into an error state. The callers test
  // this first.
  cairo_matrix_t saved;
  cairo_get_matrix(cr, &saved);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  negative ? cairo_arc_negative(cr, 0, 0, 1, a0, a1) : cairo_arc(cr, 0, 0, 1, a0, a1);
  cairo_set_matrix(cr, &saved);
}

}  // namespace

// Takes the corners in either order: (10, 20) and (4, 5) give a rectangle at (4, 5), 6 wide and 15
// high. It adds its own closed sub-path, so a figure already in the path is not joined to it.
void Canvas::RectPath(Point a, Point b) {
  cairo_rectangle(cr_, std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x),
                  std::fabs(b.y - a.y));
}

void Canvas::EllipsePath(Point a, Point b) {
  const double rx = std::fabs(b.x - a.x) / 2, ry = std::fabs(b.y - a.y) / 2;
  if (rx <= 0 || ry <= 0) return;
  // Without a new sub-path cairo would draw a line from the current point to the arc's first
  // point.
  cairo_new_sub_path(cr_);
  EllipticArc(cr_, (a.x + b.x) / 2, (a.y + b.y) / 2, rx, ry, 0, 2 * std::numbers::pi, false);
  cairo_close_path(cr_);
}

// The arc of the ellipse in the box a-b from the ray towards `start` to the ray towards
// `end`, counter-clockwise as seen on the picture unless the arc direction is clockwise.
void Canvas::ArcPath(Point a, Point b, Point start, Point end, bool connect) {
  const double cx = (a.x + b.x) / 2, cy = (a.y + b.y) / 2;
  const double rx = std::fabs(b.x - a.x) / 2, ry = std::fabs(b.y - a.y) / 2;
  if (rx <= 0 || ry <= 0) return;
  // Dividing by the radii turns the box into a unit circle, so the angles suit EllipticArc and the
  // points need not lie on the ellipse. In the box (0, 0)-(200, 100), a start of (200, 50) gives 0
  // and an end of (100, 0) gives -pi/2.
  double a0 = std::atan2((start.y - cy) / ry, (start.x - cx) / rx);
  double a1 = std::atan2((end.y - cy) / ry, (end.x - cx) / rx);
  if (a0 == a1) a1 = a0 - 2 * std::numbers::pi;
  // Logical y grows downwards on the picture unless the mapping turns it over.
  const Affine m = LogicalToSurface();
  // A negative determinant means that the mapping mirrors the picture, which swaps the two turning
  // senses. Cairo's increasing angles run from +x to +y, clockwise where y points down, so an
  // unmirrored counter-clockwise arc needs decreasing angles.
  const bool flipped = m.m11 * m.m22 - m.m12 * m.m21 < 0;
  const bool negative = state_.clockwise == flipped;
  // Moves the end angle strictly past the start in the chosen direction. With a0 = 0 and
  // decreasing angles, an end at -pi/2 stays and draws a quarter, while an end at pi/2 becomes
  // -3pi/2 and draws three quarters.
  if (negative) {
    while (a1 >= a0) a1 -= 2 * std::numbers::pi;
  } else {
    while (a1 <= a0) a1 += 2 * std::numbers::pi;
  }
  // When connecting, the current point is kept, and cairo itself adds the straight line from it to
  // the arc's start.
  if (!connect) cairo_new_sub_path(cr_);
  EllipticArc(cr_, cx, cy, rx, ry, a0, a1, negative);
}

// The position changes even when the point cannot be reached. Outside a path bracket nothing goes
// to cairo, because LineTo and the other calls that continue from the position add their own move.
void Canvas::MoveTo(Point p) {
  state_.position = p;
  if (in_path_ && Reachable({p}) && UseLogical()) cairo_move_to(cr_, p.x, p.y);
}

void Canvas::LineTo(Point p) {
  if (!in_path_) cairo_new_path(cr_);
  if (Reachable({state_.position, p}) && UseLogical()) {
    // Inside a path the line continues from cairo's current point. Another move there would start
    // a new sub-path, lose the join and change what CloseFigure closes.
    if (!in_path_ || !cairo_has_current_point(cr_))
      cairo_move_to(cr_, state_.position.x, state_.position.y);
    cairo_line_to(cr_, p.x, p.y);
    Finish(false, true);
  }
  // Set after drawing, since the line starts at the old position, and set even if the line was not
  // drawn, so the next one starts where the metafile expects.
  state_.position = p;
}

void Canvas::Polyline(const std::vector<Point>& points, bool from_position) {
  if (points.empty()) return;
  if (!in_path_) cairo_new_path(cr_);
  // The current position is tested only when the line starts from it. UseLogical comes last, so a
  // refused polyline does not switch the coordinates.
  if (Reachable(points) && (!from_position || Reachable({state_.position})) && UseLogical()) {
    const Point first = from_position ? state_.position : points[0];
    if (!from_position || !in_path_ || !cairo_has_current_point(cr_))
      cairo_move_to(cr_, first.x, first.y);
    // From the position, points[0] is already the end of a line. Otherwise it was the move above
    // and the lines begin at points[1].
    for (size_t i = from_position ? 0 : 1; i < points.size(); ++i)
      cairo_line_to(cr_, points[i].x, points[i].y);
    Finish(false, true);
  }
  if (from_position) state_.position = points.back();
}

void Canvas::PolyBezier(const std::vector<Point>& points, bool from_position) {
  const size_t start = from_position ? 0 : 1;
  // One curve takes three points, and without a starting position one more is needed for the move.
  // Shorter input draws nothing and leaves the position alone.
  if (points.size() < start + 3) return;
  if (!in_path_) cairo_new_path(cr_);
  if (Reachable(points) && (!from_position || Reachable({state_.position})) && UseLogical()) {
    const Point first = from_position ? state_.position : points[0];
    if (!from_position || !in_path_ || !cairo_has_current_point(cr_))
      cairo_move_to(cr_, first.x, first.y);
    for (size_t i = start; i + 3 <= points.size(); i += 3) {
      cairo_curve_to(cr_, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y,
                     points[i + 2].x, points[i + 2].y);
    }
    Finish(false, true);
  }
  // The position becomes the end of the last whole curve, not the last point given. Seven points
  // from the position make two curves, so it is points[5], and the seventh point is ignored.
  if (from_position) state_.position = points[start + (points.size() - start) / 3 * 3 - 1];
}

void Canvas::PolyPolygon(const std::vector<std::vector<Point>>& polygons) {
  if (!in_path_) cairo_new_path(cr_);
  // Tests every polygon before adding one, so an unreachable point drops the whole call and no
  // partial figure is left in the path.
  for (const std::vector<Point>& polygon : polygons)
    if (!Reachable(polygon)) return;
  if (!UseLogical()) return;
  for (const std::vector<Point>& polygon : polygons) {
    if (polygon.size() < 2) continue;
    cairo_move_to(cr_, polygon[0].x, polygon[0].y);
    for (size_t i = 1; i < polygon.size(); ++i) cairo_line_to(cr_, polygon[i].x, polygon[i].y);
    cairo_close_path(cr_);
  }
  // The polygons are finished together as one path, so the fill rule decides where they overlap
  // and an inner polygon can be a hole. Calling Finish for each one would paint over such holes.
  Finish(true, true);
}

// Like PolyPolygon, but the lines stay open and are not filled. The current position is neither
// used nor changed.
void Canvas::PolyPolyline(const std::vector<std::vector<Point>>& lines) {
  if (!in_path_) cairo_new_path(cr_);
  for (const std::vector<Point>& line : lines)
    if (!Reachable(line)) return;
  if (!UseLogical()) return;
  for (const std::vector<Point>& line : lines) {
    if (line.empty()) continue;
    cairo_move_to(cr_, line[0].x, line[0].y);
    for (size_t i = 1; i < line.size(); ++i) cairo_line_to(cr_, line[i].x, line[i].y);
  }
  Finish(false, true);
}

void Canvas::Rectangle(Point a, Point b) {
  if (!in_path_) cairo_new_path(cr_);
  if (!Reachable({a, b}) || !UseLogical()) return;
  RectPath(a, b);
  Finish(true, true);
}

void Canvas::RoundRect(Point a, Point b, Point corner) {
  if (!in_path_) cairo_new_path(cr_);
  if (!Reachable({a, b}) || !UseLogical()) return;
  const double l = std::min(a.x, b.x), r = std::max(a.x, b.x);
  const double t = std::min(a.y, b.y), bt = std::max(a.y, b.y);
  // `corner` holds the full width and height of the corner ellipse, hence the halves, which are
  // capped so that opposite corners cannot overlap. A 100 by 40 box with a corner of (60, 60) gets
  // rx = 30 and ry = 20.
  const double rx = std::min(std::fabs(corner.x) / 2, (r - l) / 2);
  const double ry = std::min(std::fabs(corner.y) / 2, (bt - t) / 2);
  if (rx <= 0 || ry <= 0) {
    RectPath(a, b);
  } else {
    const double pi = std::numbers::pi;
    cairo_new_sub_path(cr_);
    // The corners go top right, bottom right, bottom left, top left, with increasing angles. Cairo
    // joins one arc to the next with a line, which makes three of the straight sides, and closing
    // the path adds the fourth.
    EllipticArc(cr_, r - rx, t + ry, rx, ry, -pi / 2, 0, false);
    EllipticArc(cr_, r - rx, bt - ry, rx, ry, 0, pi / 2, false);
    EllipticArc(cr_, l + rx, bt - ry, rx, ry, pi / 2, pi, false);
    EllipticArc(cr_, l + rx, t + ry, rx, ry, pi, 3 * pi / 2, false);
    cairo_close_path(cr_);
  }
  Finish(true, true);
}

void Canvas::Ellipse(Point a, Point b) {
  if (!in_path_) cairo_new_path(cr_);
  if (!Reachable({a, b}) || !UseLogical()) return;
  EllipsePath(a, b);
  Finish(true, true);
}

void Canvas::Arc(ArcKind kind, Point a, Point b, Point start, Point end) {
  if (!in_path_) cairo_new_path(cr_);
  // `start` and `end` are not tested because they only give directions and are never drawn to. The
  // position matters to kArcTo alone, which draws a line from it.
  if (!Reachable({a, b}) || (kind == ArcKind::kArcTo && !Reachable({state_.position})) ||
      !UseLogical())
    return;
  const Point centre{(a.x + b.x) / 2, (a.y + b.y) / 2};
  switch (kind) {
    case ArcKind::kArc:
      ArcPath(a, b, start, end, false);
      Finish(false, true);
      break;
    case ArcKind::kArcTo:
      if (!in_path_ || !cairo_has_current_point(cr_))
        cairo_move_to(cr_, state_.position.x, state_.position.y);
      ArcPath(a, b, start, end, true);
      if (cairo_has_current_point(cr_)) {
        double x, y;
        // Read before Finish, while the logical matrix is in force, so the position is stored in
        // logical units.
        cairo_get_current_point(cr_, &x, &y);
        state_.position = {x, y};
      }
      Finish(false, true);
      break;
    case ArcKind::kChord:
      ArcPath(a, b, start, end, false);
      cairo_close_path(cr_);
      Finish(true, true);
      break;
    case ArcKind::kPie:
      // The centre is the current point, so connecting the arc draws the first radius, and closing
      // the path draws the second one back.
      cairo_move_to(cr_, centre.x, centre.y);
      ArcPath(a, b, start, end, true);
      cairo_close_path(cr_);
      Finish(true, true);
      break;
  }
}

void Canvas::AngleArc(Point centre, double radius, double start_degrees, double sweep_degrees) {
  if (!(std::isfinite(radius) && std::isfinite(start_degrees) && std::isfinite(sweep_degrees)))
    return;
  if (!in_path_) cairo_new_path(cr_);
  const Point low{centre.x - radius, centre.y - radius}, high{centre.x + radius, centre.y + radius};
  if (!Reachable({low, high, state_.position}) || !UseLogical()) return;
  // Angles count counter-clockwise on the picture, where logical y grows downwards.
  const double a0 = -start_degrees * std::numbers::pi / 180;
  // The clamp limits the sweep to one full turn. Starting at 0 degrees with a sweep of 90, the arc
  // runs from 0 down to -pi/2 and ends at the top of the circle.
  const double sweep = std::clamp(sweep_degrees, -360.0, 360.0) * std::numbers::pi / 180;
  if (!in_path_ || !cairo_has_current_point(cr_))
    cairo_move_to(cr_, state_.position.x, state_.position.y);
  // A zero radius would make the scale in EllipticArc singular. Without the arc the current point,
  // and so the position, stays where it was.
  if (radius > 0) {
    EllipticArc(cr_, centre.x, centre.y, radius, radius, a0, a0 - sweep, sweep > 0);
  }
  double x = centre.x, y = centre.y;
  if (cairo_has_current_point(cr_)) cairo_get_current_point(cr_, &x, &y);
  state_.position = {x, y};
  Finish(false, true);
}

void Canvas::SetPixel(Point p, gdi::COLORREF colour) {
  if (!Reachable({p}) || !UseLogical()) return;
  double x = p.x, y = p.y;
  // The conversion needs the logical matrix, so it comes before UseSurface. The drawing is then
  // one whole surface pixel whatever the scale: 10.7 becomes the pixel from 10 to 11.
  cairo_user_to_device(cr_, &x, &y);
  UseSurface();
  x = std::floor(x), y = std::floor(y);
  if (!Spend(x, y, x + 1, y + 1)) return;
  cairo_new_path(cr_);
  cairo_rectangle(cr_, x, y, 1, 1);
  SetColour(cr_, colour);
  cairo_fill(cr_);
}

void Canvas::PatBlt(Point a, Point b, uint32_t rop) {
  cairo_new_path(cr_);
  if (!Reachable({a, b}) || !UseLogical()) return;
  RectPath(a, b);
  // The budget is asked before cairo_save, so this early return leaves no save without its
  // restore.
  if (!SpendPath(0)) return;
  cairo_save(cr_);
  bool draw = true;
  switch (rop) {
    case 0x00F00021:  // PATCOPY
      draw = SetBrushSource(*state_.brush);
      break;
    case 0x00000042:  // BLACKNESS
      cairo_set_source_rgb(cr_, 0, 0, 0);
      break;
    case 0x00FF0062:  // WHITENESS
      cairo_set_source_rgb(cr_, 1, 1, 1);
      break;
    case 0x00550009:  // DSTINVERT
      // Difference paints the absolute gap between source and destination, so a white source
      // inverts: 0.2 becomes 0.8. For PATINVERT below, a brush channel of 0 keeps the destination
      // and one of 1 inverts it.
      cairo_set_source_rgb(cr_, 1, 1, 1);
      cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE);
      break;
    case 0x005A0049:  // PATINVERT
      draw = SetBrushSource(*state_.brush);
      cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE);
      break;
    default:
      draw = false;  // the destination is kept (and other operations are not drawn)
      break;
  }
  if (draw) cairo_fill(cr_);
  cairo_restore(cr_);
  cairo_new_path(cr_);
}

void Canvas::GradientRects(const std::vector<Vertex>& vertices,
                           const std::vector<std::array<uint32_t, 2>>& rects, bool vertical) {
  for (const auto& [ul, lr] : rects) {
    // A bad index skips this rectangle and the rest go on, while an unreachable corner or a
    // refused budget further down ends the call.
    if (ul >= vertices.size() || lr >= vertices.size()) continue;
    const Vertex &a = vertices[ul], &b = vertices[lr];
    cairo_new_path(cr_);
    if (!Reachable({a.at, b.at}) || !UseLogical()) return;
    RectPath(a.at, b.at);
    if (!SpendPath(0)) return;
    UseLogical();  // the gradient runs in logical coordinates
    // The colours run from the first vertex to the second even if that is leftwards or upwards,
    // although RectPath sorts the corners. One coordinate is 0 at both ends, so the colour changes
    // along one axis.
    cairo_pattern_t* pattern = vertical ? cairo_pattern_create_linear(0, a.at.y, 0, b.at.y)
                                        : cairo_pattern_create_linear(a.at.x, 0, b.at.x, 0);
    cairo_pattern_add_color_stop_rgb(pattern, 0, a.red, a.green, a.blue);
    cairo_pattern_add_color_stop_rgb(pattern, 1, b.red, b.green, b.blue);
    cairo_set_source(cr_, pattern);
    cairo_pattern_destroy(pattern);
    cairo_fill(cr_);
  }
  // An error from a pattern or a fill sticks to the context. Clearing ok_ here lets the playback
  // loop stop.
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) ok_ = false;
}

void Canvas::GradientTriangles(const std::vector<Vertex>& vertices,
                               const std::vector<std::array<uint32_t, 3>>& triangles) {
  for (const auto& corners : triangles) {
    if (corners[0] >= vertices.size() || corners[1] >= vertices.size() ||
        corners[2] >= vertices.size())
      continue;
    cairo_new_path(cr_);
    if (!Reachable({vertices[corners[0]].at, vertices[corners[1]].at, vertices[corners[2]].at}) ||
        !UseLogical())
      return;
    // The triangle is built twice from the same points: as a mesh patch that carries the colours
    // and as the path that is filled with it. Cairo closes a patch of three corners back to its
    // first point.
    cairo_pattern_t* mesh = cairo_pattern_create_mesh();
    cairo_mesh_pattern_begin_patch(mesh);
    for (uint32_t i = 0; i < 3; ++i) {
      const Vertex& v = vertices[corners[i]];
      cairo_line_to(cr_, v.at.x, v.at.y);
      i == 0 ? cairo_mesh_pattern_move_to(mesh, v.at.x, v.at.y)
             : cairo_mesh_pattern_line_to(mesh, v.at.x, v.at.y);
    }
    for (uint32_t i = 0; i < 3; ++i) {
      const Vertex& v = vertices[corners[i]];
      cairo_mesh_pattern_set_corner_color_rgb(mesh, i, v.red, v.green, v.blue);
    }
    cairo_mesh_pattern_end_patch(mesh);
    cairo_close_path(cr_);
    if (!SpendPath(0)) {
      // The mesh is not yet the context's source here, so this is its last reference and must be
      // dropped before returning.
      cairo_pattern_destroy(mesh);
      return;
    }
    UseLogical();
    cairo_set_source(cr_, mesh);
    cairo_pattern_destroy(mesh);
    cairo_fill(cr_);
  }
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) ok_ = false;
}

// Starts the bracket with an empty path. While in_path_ is set, the shape calls add to the path
// instead of clearing it first, until FillPath or AbortPath ends the bracket.
void Canvas::BeginPath() {
  cairo_new_path(cr_);
  in_path_ = true;
}

void Canvas::AbortPath() {
  cairo_new_path(cr_);
  in_path_ = false;
}

void Canvas::CloseFigure() {
  if (in_path_ && cairo_has_current_point(cr_)) cairo_close_path(cr_);
}

void Canvas::FillPath(bool fill, bool stroke) {
  // Cleared first, so that Finish sees a finished path and no longer one being collected.
  in_path_ = false;
  Finish(fill, stroke);
}

}  // namespace pictora::picture::metafile
