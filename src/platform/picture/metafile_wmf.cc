// The WMF player. libUEMF's WMF getters trust the counts inside a record, so every field
// here is read through a view of the record itself, each count checked against its size.
#include <uwmf.h>

#include <set>

#include "platform/picture/metafile_players.h"
#include "platform/picture/metafile_records.h"

namespace pictora::picture::metafile {
namespace {

// A WMF object-table entry; palettes hold a place and draw nothing.
struct Object {
  // Set for palettes too, which have none of the pointers below, so that their index stays taken
  // and later objects get the numbers the records use.
  bool used = false;
  std::shared_ptr<const Pen> pen;
  std::shared_ptr<const Brush> brush;
  std::shared_ptr<const Font> font;
  std::shared_ptr<const Canvas::Region> region;  // in logical units
};

// A region object's rectangles, one for each interval of each scan (top, bottom, then
// left and right pairs), from `header` bytes of region header on. Nothing when the scans
// do not fit the record; `exact` when they end where the record does.
std::optional<Canvas::Region> ScansAfter(const ByteView& r, size_t header, bool* exact) {
  constexpr size_t kObject = 6;  // after the record's size and function
  if (!r.Has(kObject, header)) return std::nullopt;
  // The scan count lies 12 bytes before the end of the header in both layouts: at byte 16 of the
  // record for a 22-byte header, at byte 14 for a 20-byte one.
  const uint16_t scans = r.U16LE(kObject + header - 12);
  auto s16 = [&](size_t at) { return static_cast<int32_t>(static_cast<int16_t>(r.U16LE(at))); };
  Canvas::Region rects;
  size_t at = kObject + header;
  for (uint32_t s = 0; s < scans; ++s) {
    // Six bytes hold the count, top and bottom. The count must be known to lie in the record
    // before it is used to measure the rest of the scan.
    if (!r.Has(at, 6)) return std::nullopt;
    const size_t count = r.U16LE(at);
    // `count` is the number of x values, so an odd one would leave a left edge without a right.
    // The two extra bytes are the word that closes the scan.
    if (count % 2 != 0 || !r.Has(at + 6, 2 * count + 2)) return std::nullopt;
    for (size_t i = 0; i < count / 2; ++i)
      rects.push_back({s16(at + 6 + 4 * i), s16(at + 2), s16(at + 8 + 4 * i), s16(at + 4)});
    // A scan takes 6 bytes in front, 2 for each x value and 2 at the end: with one interval, count
    // is 2 and the scan is 12 bytes long.
    at += 8 + 2 * count;
  }
  *exact = at == r.size();
  return rects;
}

// The region header is 22 bytes as the format describes it (its object count 32 bits);
// some writers (libUEMF among them) give that count 16 bits. The layout whose scans end at
// the record's end is taken, else one whose scans fit.
std::optional<Canvas::Region> ReadRegion(const ByteView& r) {
  bool exact22 = false, exact20 = false;
  std::optional<Canvas::Region> wide = ScansAfter(r, 22, &exact22);
  std::optional<Canvas::Region> narrow = ScansAfter(r, 20, &exact20);
  // The 22-byte reading wins when both or neither end exactly at the record's end. The 20-byte one
  // is taken when it alone ends there, or when the other does not fit.
  if (wide && (exact22 || !exact20)) return wide;
  return narrow;
}

// Plays records one at a time against an object table of fixed size. An index is in free_ exactly
// while its entry in objects_ is unused, which Add and Delete must keep true. The private readers
// work on the record that Play puts in r_, so they may be called only from within Play.
class WmfPlayer {
 public:
  WmfPlayer(Canvas& canvas, uint32_t objects) : canvas_(canvas), objects_(objects) {
    for (uint32_t i = 0; i < objects; ++i) free_.insert(free_.end(), i);
  }
  // False ends the playback: a record is too short for its fields or counts, or a bitmap or region
  // in it cannot be read. An unknown function is only counted as skipped and returns true.
  bool Play(const ByteView& r, uint16_t function, PlaybackResult* result);

 private:
  // The i-th 16-bit parameter after the record's size and function.
  size_t At(size_t i) const { return 6 + 2 * i; }
  // True when the first `params` words are inside the record: Need(2) asks for 10 bytes. The
  // readers below rely on it, so call it first with the highest index plus one, or plus two for
  // U32.
  bool Need(size_t params) const { return r_->Has(0, At(params)); }
  double W(size_t i) const { return static_cast<int16_t>(r_->U16LE(At(i))); }
  uint16_t U(size_t i) const { return r_->U16LE(At(i)); }
  // Reads words i and i + 1, the low one first.
  uint32_t U32(size_t i) const { return r_->U32LE(At(i)); }
  // Points of x, y pairs from byte `at`.
  bool Points(size_t at, uint64_t count, std::vector<Point>* out) const {
    // The first test keeps count * 4 within the record's size, so it cannot overflow and the
    // vector cannot grow beyond what the record could hold.
    if (count > r_->size() / 4 || !r_->Has(at, count * 4)) return false;
    out->resize(count);
    for (uint64_t i = 0; i < count; ++i) {
      (*out)[i] = {double(static_cast<int16_t>(r_->U16LE(at + 4 * i))),
                   double(static_cast<int16_t>(r_->U16LE(at + 4 * i + 2)))};
    }
    return true;
  }
  void Add(Object object);
  bool CreateObject(uint16_t low);
  bool Bitmap(uint16_t low, size_t words);
  bool Text(uint16_t low);

  void Delete(uint16_t index) {
    // An index outside the table or one already free is ignored, and the playback goes on.
    if (index >= objects_.size() || !objects_[index].used) return;
    objects_[index] = Object();
    free_.insert(index);
  }

  Canvas& canvas_;
  std::vector<Object> objects_;
  std::set<uint32_t> free_;  // the places no object holds, lowest first
  const ByteView* r_ = nullptr;
};

// A new object takes the lowest free place of the table; with none free it is dropped.
void WmfPlayer::Add(Object object) {
  // Records that create objects carry no index, so this order must match the one the metafile
  // counts on. With 0, 1 and 2 taken and 1 deleted, the next object becomes 1.
  if (free_.empty()) return;
  object.used = true;
  objects_[*free_.begin()] = std::move(object);
  free_.erase(free_.begin());
}

// Builds one object and adds it at the end, so a record that fails takes no place in the table.
bool WmfPlayer::CreateObject(uint16_t low) {
  Object object;
  switch (low) {
    case U_WMR_CREATEPENINDIRECT: {
      if (!Need(5)) return false;
      auto pen = std::make_shared<Pen>();
      // Word 2 is the unused y of the width, so the colour starts at word 3 and the record needs
      // five words. A width of zero or less makes the pen cosmetic.
      pen->style = U(0), pen->width = W(1), pen->colour = U32(3);
      pen->cosmetic = pen->width <= 0;
      object.pen = pen;
      break;
    }
    case U_WMR_CREATEBRUSHINDIRECT: {
      if (!Need(4)) return false;
      auto brush = std::make_shared<Brush>();
      const uint16_t style = U(0);
      brush->colour = U32(1), brush->hatch = U(3);
      // A style that is neither null nor hatched is drawn as a solid brush in the record's colour.
      brush->kind = style == U_BS_NULL      ? Brush::Kind::kNull
                    : style == U_BS_HATCHED ? Brush::Kind::kHatched
                                            : Brush::Kind::kSolid;
      object.brush = brush;
      break;
    }
    case U_WMR_DIBCREATEPATTERNBRUSH: {
      if (!Need(2)) return false;
      auto brush = std::make_shared<Brush>();
      if (U(0) == U_BS_PATTERN) {
        brush->colour = 0x808080;  // a device-dependent bitmap: shown as grey
      } else {
        // The packed bitmap starts after the style and colour usage words. If it cannot be read
        // the whole playback fails, unlike the device-dependent case, which falls back to grey.
        std::optional<Dib> dib = PackedDib(*r_, At(2), canvas_);
        if (!dib) return false;
        brush->kind = Brush::Kind::kPattern;
        brush->pattern = std::make_shared<const Image>(std::move(dib->image));
      }
      object.brush = brush;
      break;
    }
    // The bitmap is not looked at, so no size needs testing. The brush still takes its place in
    // the table.
    case U_WMR_CREATEPATTERNBRUSH: {
      auto brush = std::make_shared<Brush>();
      brush->colour = 0x808080;
      object.brush = brush;
      break;
    }
    case U_WMR_CREATEFONTINDIRECT: {
      if (!Need(9)) return false;
      auto font = std::make_shared<Font>();
      font->height = static_cast<int32_t>(W(0)), font->width = static_cast<int32_t>(W(1));
      font->escapement = static_cast<int32_t>(W(2)), font->weight = static_cast<int32_t>(W(4));
      font->italic = r_->U8(At(5)) != 0;
      const size_t face = At(9);
      // Need(9) guarantees that `face` is not past the record's end, so the subtraction cannot
      // wrap. The name is cut at 32 bytes or at the end of the record.
      font->face = NarrowText(*r_, face, std::min<size_t>(32, r_->size() - face));
      object.font = font;
      break;
    }
    case U_WMR_CREATEREGION: {
      std::optional<Canvas::Region> region = ReadRegion(*r_);
      if (!region) return false;
      object.region = std::make_shared<const Canvas::Region>(std::move(*region));
      break;
    }
    default:  // palettes
      break;
  }
  Add(std::move(object));
  return true;
}

// Reads the layouts of four bitmap records into one set of source and destination values, then
// decodes and draws once at the end. `words` is the length of the whole record, with its three
// words of size and function.
bool WmfPlayer::Bitmap(uint16_t low, size_t words) {
  double sx, sy, sw, sh, dx, dy, dw, dh;
  uint32_t rop = gdi::SRCCOPY;
  size_t dib_at;
  bool from_bottom = false;
  switch (low) {
    case U_WMR_DIBBITBLT:
      // Three words of size and function and nine parameters leave no room for a bitmap. This form
      // has an unused word 4, so height, width, y and x sit one word later than in the form with a
      // bitmap.
      if (words == 12) {  // no bitmap: the brush or a fixed colour
        if (!Need(9)) return false;
        canvas_.PatBlt({W(8), W(7)}, {W(8) + W(6), W(7) + W(5)}, U32(0));
        return true;
      }
      if (!Need(8)) return false;
      // This record has one size for source and destination, so nothing is scaled.
      rop = U32(0), sy = W(2), sx = W(3), dh = sh = W(4), dw = sw = W(5), dy = W(6), dx = W(7);
      dib_at = At(8);
      break;
    case U_WMR_DIBSTRETCHBLT:
      // Three words in front and eleven parameters, again with an unused word, here word 6, before
      // the destination's height.
      if (words == 14) {
        if (!Need(11)) return false;
        canvas_.PatBlt({W(10), W(9)}, {W(10) + W(8), W(9) + W(7)}, U32(0));
        return true;
      }
      if (!Need(10)) return false;
      rop = U32(0), sh = W(2), sw = W(3), sy = W(4), sx = W(5);
      dh = W(6), dw = W(7), dy = W(8), dx = W(9);
      dib_at = At(10);
      break;
    case U_WMR_STRETCHDIB:
      if (!Need(11)) return false;
      // A colour table of palette indices has no colours to draw with, so the record is passed
      // over without ending the playback.
      if (U(2) != gdi::DIB_RGB_COLORS) return true;
      rop = U32(0), sh = W(3), sw = W(4), sy = W(5), sx = W(6);
      dh = W(7), dw = W(8), dy = W(9), dx = W(10);
      dib_at = At(11), from_bottom = true;
      break;
    default:  // SETDIBTODEV
      if (!Need(9)) return false;
      if (U(0) != gdi::DIB_RGB_COLORS) return true;
      sy = W(3), sx = W(4), dh = sh = W(5), dw = sw = W(6), dy = W(7), dx = W(8);
      dib_at = At(9), from_bottom = true;
      break;
  }
  const std::optional<Dib> dib = PackedDib(*r_, dib_at, canvas_);
  if (!dib) return false;
  // Turns a y counted from the bottom row into one from the top: in an image 100 high, 20 rows
  // from y = 10 start at 100 - 10 - 20 = 70. Top-down bitmaps keep their y.
  if (from_bottom && dib->bottom_up) sy = dib->image.height - sy - sh;
  canvas_.DrawBitmap(dib->image, sx, sy, sw, sh, {dx, dy}, {dw, dh}, rop);
  return true;
}

bool WmfPlayer::Text(uint16_t low) {
  if (low == U_WMR_TEXTOUT) {
    if (!Need(1)) return false;
    // The string is padded to a whole word and the position follows it, y before x. A length of 5
    // takes 6 bytes from byte 8, so y is at byte 14 and x at byte 16.
    const size_t length = U(0), padded = (length + 1) / 2 * 2;
    if (!r_->Has(At(1), padded + 4)) return false;
    const size_t after = At(1) + padded;
    const Point at{double(static_cast<int16_t>(r_->U16LE(after + 2))),
                   double(static_cast<int16_t>(r_->U16LE(after)))};
    canvas_.Text(at, NarrowText(*r_, At(1), length), nullptr, false, false);
    return true;
  }
  if (!Need(4)) return false;
  const Point at{W(1), W(0)};
  const size_t length = U(2);
  const uint16_t options = U(3);
  // The rectangle is in the record only when one of these options is set. The text then starts at
  // byte 22, otherwise at byte 14.
  const bool has_rect = (options & (U_ETO_OPAQUE | U_ETO_CLIPPED)) != 0;
  if (has_rect && !Need(8)) return false;
  const size_t text = At(has_rect ? 8 : 4);
  if (!r_->Has(text, length)) return false;
  Point rect[2];
  // Unlike the rectangles of the shape records, this one is stored left, top, right, bottom.
  if (has_rect) rect[0] = {W(4), W(5)}, rect[1] = {W(6), W(7)};
  canvas_.Text(at, NarrowText(*r_, text, length), has_rect ? rect : nullptr,
               (options & U_ETO_OPAQUE) != 0, (options & U_ETO_CLIPPED) != 0);
  return true;
}

bool WmfPlayer::Play(const ByteView& r, uint16_t function, PlaybackResult* result) {
  // The record is borrowed, not copied, and must live until this call returns.
  r_ = &r;
  // The low byte alone selects the operation, so the high byte of the function number plays no
  // part in the choice.
  const uint16_t low = function & 0xFF;
  const size_t words = r.size() / 2;
  // WMF stores a call's parameters last one first. The result is the top left corner, then the
  // bottom right one.
  auto rect = [&](size_t first) {  // bottom, right, top, left
    return std::pair{Point{W(first + 3), W(first + 2)}, Point{W(first + 1), W(first)}};
  };
  switch (low) {
    case U_WMR_SETBKCOLOR:
    case U_WMR_SETTEXTCOLOR:
      if (!Need(2)) return false;
      low == U_WMR_SETBKCOLOR ? canvas_.SetBackgroundColour(U32(0)) : canvas_.SetTextColour(U32(0));
      return true;
    case U_WMR_SETBKMODE:
    case U_WMR_SETMAPMODE:
    case U_WMR_SETPOLYFILLMODE:
    case U_WMR_SETTEXTALIGN:
    case U_WMR_RESTOREDC:
    case U_WMR_SELECTOBJECT:
    case U_WMR_DELETEOBJECT: {
      if (!Need(1)) return false;
      const uint16_t v = U(0);
      switch (low) {
        case U_WMR_SETBKMODE:
          canvas_.SetBackgroundMode(v);
          break;
        case U_WMR_SETMAPMODE:
          canvas_.SetMapMode(v);
          break;
        case U_WMR_SETPOLYFILLMODE:
          canvas_.SetFillMode(v);
          break;
        case U_WMR_SETTEXTALIGN:
          canvas_.SetTextAlign(v);
          break;
        case U_WMR_RESTOREDC:
          // The sign matters: a negative value counts back from the latest saved state, so -1
          // restores the last one, while a positive value names a saved state.
          canvas_.RestoreDc(static_cast<int16_t>(v));
          break;
        case U_WMR_SELECTOBJECT:
          // An index outside the table, an empty place, a palette or a region changes no selection
          // and is not an error.
          if (v < objects_.size()) {
            const Object& o = objects_[v];
            if (o.pen) canvas_.SelectPen(o.pen);
            if (o.brush) canvas_.SelectBrush(o.brush);
            if (o.font) canvas_.SelectFont(o.font);
          }
          break;
        default:
          Delete(v);
          break;
      }
      return true;
    }
    case U_WMR_SETWINDOWORG:
    case U_WMR_SETWINDOWEXT:
    case U_WMR_SETVIEWPORTORG:
    case U_WMR_SETVIEWPORTEXT:
    case U_WMR_OFFSETWINDOWORG:
    case U_WMR_OFFSETVIEWPORTORG:
    case U_WMR_LINETO:
    case U_WMR_MOVETO: {
      if (!Need(2)) return false;
      const Point p{W(1), W(0)};
      switch (low) {
        case U_WMR_SETWINDOWORG:
          canvas_.SetWindowOrg(p);
          break;
        case U_WMR_SETWINDOWEXT:
          canvas_.SetWindowExt(p);
          break;
        case U_WMR_SETVIEWPORTORG:
          canvas_.SetViewportOrg(p);
          break;
        case U_WMR_SETVIEWPORTEXT:
          canvas_.SetViewportExt(p);
          break;
        case U_WMR_OFFSETWINDOWORG: {
          // An offset adds to the origin in force, so it is read back from the canvas first.
          const Point o = canvas_.window_org();
          canvas_.SetWindowOrg({o.x + p.x, o.y + p.y});
          break;
        }
        case U_WMR_OFFSETVIEWPORTORG: {
          const Point o = canvas_.viewport_org();
          canvas_.SetViewportOrg({o.x + p.x, o.y + p.y});
          break;
        }
        case U_WMR_LINETO:
          canvas_.LineTo(p);
          break;
        default:
          canvas_.MoveTo(p);
          break;
      }
      return true;
    }
    case U_WMR_SCALEWINDOWEXT:
    case U_WMR_SCALEVIEWPORTEXT: {
      if (!Need(4)) return false;
      const double yd = W(0), yn = W(1), xd = W(2), xn = W(3);
      // A zero denominator would give an infinite extent, so the record is passed over and the
      // extents stay.
      if (xd == 0 || yd == 0) return true;
      if (low == U_WMR_SCALEWINDOWEXT) {
        const Point e = canvas_.window_ext();
        // Multiplies and divides in floating point, so no fraction is lost: an x extent of 1000
        // scaled by 1/2 becomes 500, and a y extent of 500 scaled by 3/5 becomes 300.
        canvas_.SetWindowExt({e.x * xn / xd, e.y * yn / yd});
      } else {
        const Point e = canvas_.viewport_ext();
        canvas_.SetViewportExt({e.x * xn / xd, e.y * yn / yd});
      }
      return true;
    }
    case U_WMR_EXCLUDECLIPRECT:
    case U_WMR_INTERSECTCLIPRECT:
    case U_WMR_ELLIPSE:
    case U_WMR_RECTANGLE: {
      if (!Need(4)) return false;
      const auto [a, b] = rect(0);
      if (low == U_WMR_EXCLUDECLIPRECT)
        canvas_.ExcludeClipRect(a, b);
      else if (low == U_WMR_INTERSECTCLIPRECT)
        canvas_.IntersectClipRect(a, b);
      else if (low == U_WMR_ELLIPSE)
        canvas_.Ellipse(a, b);
      else
        canvas_.Rectangle(a, b);
      return true;
    }
    case U_WMR_ROUNDRECT: {
      if (!Need(6)) return false;
      // Words 0 and 1 are the corner's height and width, so the box begins at word 2.
      const auto [a, b] = rect(2);
      canvas_.RoundRect(a, b, {W(1), W(0)});
      return true;
    }
    case U_WMR_ARC:
    case U_WMR_PIE:
    case U_WMR_CHORD: {
      if (!Need(8)) return false;
      const auto [a, b] = rect(4);
      const ArcKind kind = low == U_WMR_ARC   ? ArcKind::kArc
                           : low == U_WMR_PIE ? ArcKind::kPie
                                              : ArcKind::kChord;
      // The end point is stored before the start point, y first in both, and the box follows from
      // word 4.
      canvas_.Arc(kind, a, b, {W(3), W(2)}, {W(1), W(0)});
      return true;
    }
    case U_WMR_PATBLT:
      if (!Need(6)) return false;
      // The second corner is the origin plus the size, added as doubles: x = 30000 with a width of
      // 10000 gives 40000, which would not fit the record's 16 bits.
      canvas_.PatBlt({W(5), W(4)}, {W(5) + W(3), W(4) + W(2)}, U32(0));
      return true;
    case U_WMR_SAVEDC:
      canvas_.SaveDc();
      return true;
    case U_WMR_SETPIXEL:
      if (!Need(4)) return false;
      canvas_.SetPixel({W(3), W(2)}, U32(0));
      return true;
    case U_WMR_POLYGON:
    case U_WMR_POLYLINE: {
      std::vector<Point> points;
      if (!Need(1) || !Points(At(1), U(0), &points)) return false;
      low == U_WMR_POLYGON ? canvas_.PolyPolygon({points}) : canvas_.Polyline(points, false);
      return true;
    }
    case U_WMR_POLYPOLYGON: {
      if (!Need(1)) return false;
      const uint64_t polys = U(0);
      // The counts themselves must lie in the record before they are added up.
      if (!Need(1 + polys)) return false;
      uint64_t total = 0;
      for (uint64_t i = 0; i < polys; ++i) total += U(1 + i);
      std::vector<Point> points;
      // With two polygons of 3 and 4 points, the points start at byte 12 and 7 of them are needed.
      // Once this check passes, the slices below cannot run past the vector.
      if (!Points(At(1 + polys), total, &points)) return false;
      std::vector<std::vector<Point>> parts;
      uint64_t used = 0;
      for (uint64_t i = 0; i < polys; ++i) {
        parts.emplace_back(points.begin() + used, points.begin() + used + U(1 + i));
        used += U(1 + i);
      }
      canvas_.PolyPolygon(parts);
      return true;
    }
    case U_WMR_TEXTOUT:
    case U_WMR_EXTTEXTOUT:
      return Text(low);
    case U_WMR_SELECTCLIPREGION:
    case U_WMR_PAINTREGION:
    case U_WMR_FILLREGION: {
      // Word 0 is the region. Filling also reads word 1, the index of its brush.
      if (!Need(low == U_WMR_FILLREGION ? 2 : 1)) return false;
      const uint16_t index = U(0);
      const std::shared_ptr<const Canvas::Region> region =
          index < objects_.size() ? objects_[index].region : nullptr;
      if (low == U_WMR_SELECTCLIPREGION) {
        // Any other object (the platform's null region) takes the clip away.
        canvas_.SelectClipRegion(region.get(), ClipMode::kCopy, true);
      } else if (region != nullptr) {
        std::shared_ptr<const Brush> brush;
        if (low == U_WMR_FILLREGION && U(1) < objects_.size()) brush = objects_[U(1)].brush;
        // Painting passes no brush. Filling with an index that holds no brush draws nothing, but
        // the playback goes on.
        if (low == U_WMR_PAINTREGION || brush != nullptr) canvas_.FillRegion(*region, brush, true);
      }
      return true;
    }
    case U_WMR_DIBBITBLT:
    case U_WMR_DIBSTRETCHBLT:
    case U_WMR_STRETCHDIB:
    case U_WMR_SETDIBTODEV:
      return Bitmap(low, words);
    case U_WMR_CREATEPENINDIRECT:
    case U_WMR_CREATEBRUSHINDIRECT:
    case U_WMR_CREATEFONTINDIRECT:
    case U_WMR_DIBCREATEPATTERNBRUSH:
    case U_WMR_CREATEPATTERNBRUSH:
    case U_WMR_CREATEPALETTE:
    case U_WMR_CREATEREGION:
      return CreateObject(low);
    // Nothing to draw: palettes, mapper flags, modes this player has no use for, escapes.
    case U_WMR_SETROP2:
    case U_WMR_SETRELABS:
    case U_WMR_SETSTRETCHBLTMODE:
    case U_WMR_SETTEXTCHAREXTRA:
    case U_WMR_SETTEXTJUSTIFICATION:
    case U_WMR_SETMAPPERFLAGS:
    case U_WMR_SELECTPALETTE:
    case U_WMR_REALIZEPALETTE:
    case U_WMR_ANIMATEPALETTE:
    case U_WMR_SETPALENTRIES:
    case U_WMR_RESIZEPALETTE:
    case U_WMR_ESCAPE:
      return true;
    default:
      // Counted so that the caller can tell how much of the picture was not understood.
      ++result->skipped;
      return true;
  }
}

}  // namespace

// True only when an end record is reached. On false, whatever was drawn before stays on the
// canvas.
bool PlayWmf(const ByteView& b, const MetafileInfo& info, Canvas& canvas, PlaybackResult* result) {
  WmfPlayer player(canvas, info.objects);
  // Without the placeable header the picture is the window its records set; the player
  // starts from it, as from the placeable header's box.
  canvas.SetMapMode(kMapAnisotropic);
  canvas.SetWindowOrg({info.left, info.top});
  canvas.SetWindowExt({info.right - info.left, info.bottom - info.top});
  canvas.SetViewportOrg({0, 0});
  // Maps the window box onto the picture's full size: with a box from 0 to 2000 and a width of
  // 400, x = 500 lands at 100. The setup comes before the first record, so the file's own window
  // and viewport records replace it.
  canvas.SetViewportExt({double(info.width), double(info.height)});
  size_t at = info.first_record;
  // The canvas is asked before each record, so a drawing error stops the playback at the next one
  // and leads to the false after the loop.
  for (uint32_t n = 0; canvas.ok(); ++n) {
    if (n >= kMaxRecords) return false;
    RecordFrame frame;
    // Running out of data without an end record fails here too, because no whole record is left
    // before info.end.
    if (!FrameAt(b, at, info.end, false, &frame)) return false;
    // Counted before the end test, so the total includes the end record.
    ++result->records;
    if (frame.end_of_file) return true;
    // A named view, because the player keeps a pointer to it during Play. The next round's Play
    // replaces that pointer before reading anything.
    const ByteView record(b.Sub(at, frame.size));
    if (!player.Play(record, static_cast<uint16_t>(frame.type), result)) return false;
    at += frame.size;
  }
  return false;
}

}  // namespace pictora::picture::metafile
