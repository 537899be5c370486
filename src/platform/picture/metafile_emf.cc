// The EMF player: each record checked (libUEMF's record check, then every count and
// offset this player reads against the record) and played on the canvas. EMF+ records,
// carried in comment records, are skipped: a dual EMF is drawn from its EMF records.
#include <uemf.h>
#include <uemf_safe.h>

#include <cstring>

#include "platform/picture/metafile_players.h"
#include "platform/picture/metafile_records.h"

namespace pictora::picture::metafile {
namespace {

// Plays an EMF's records one by one: PlayEmf walks the frames, gives each record after the header
// to one EmfPlayer, and that decodes the fields by fixed offsets and calls the canvas. Drawing
// state such as the transforms and the selected objects lives in the canvas; the player keeps just
// the table of created objects, which later records name by index. A handler checks the record's
// length before it reads, and false from it means a malformed record and ends the playback. A
// record that is well formed but not supported returns true and playing goes on.
struct Object {
  std::shared_ptr<const Pen> pen;
  std::shared_ptr<const Brush> brush;
  std::shared_ptr<const Font> font;
};

// One instance serves a whole metafile, since objects made by one record are selected, used or
// deleted by later ones. The readers below do no length check of their own, so a handler calls
// Need, Points or the view's Has first.
class EmfPlayer {
 public:
  // The table gets its full size here and never grows; an index at or past it is ignored by
  // create, select and delete alike.
  EmfPlayer(Canvas& canvas, uint32_t handles) : canvas_(canvas), objects_(handles) {}

  // False when the record does not hold what it claims.
  bool Play(const ByteView& r, uint32_t type, PlaybackResult* result);

 private:
  // Coordinates are signed: the stored bits 0xFFFFFFFF read as -1.
  int32_t S32(size_t at) const { return static_cast<int32_t>(r_->U32LE(at)); }
  uint32_t U32(size_t at) const { return r_->U32LE(at); }
  // The bits are copied rather than read through a cast pointer, which would break the aliasing
  // and alignment rules. NaN and infinity pass through unchanged.
  float F32(size_t at) const {
    const uint32_t bits = r_->U32LE(at);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  Point P32(size_t at) const { return {double(S32(at)), double(S32(at + 4))}; }
  // The cast to int16_t comes before the widening to double, so 0xFFFE becomes -2 and not 65534.
  Point P16(size_t at) const {
    return {double(static_cast<int16_t>(r_->U16LE(at))),
            double(static_cast<int16_t>(r_->U16LE(at + 2)))};
  }
  // Offsets count from the start of the record, with its 8 bytes of type and size, so Need(12)
  // means one 32-bit field after them.
  bool Need(size_t bytes) const { return r_->size() >= bytes; }
  // `count` points of `size` bytes from `at`, all inside the record.
  bool Points(size_t at, uint64_t count, bool small, std::vector<Point>* out) const;
  bool PolyRecord(uint32_t type);
  bool PolyPolyRecord(bool small, bool polygon);
  bool PolyDraw(bool small);
  bool Region(size_t at, uint64_t bytes, std::vector<std::array<int32_t, 4>>* rects) const;
  bool Bitmap(uint32_t type);
  bool TextRecord(bool wide);
  bool CreateObject(uint32_t type);
  void Select(uint32_t index);
  std::shared_ptr<const Brush> BrushOf(uint32_t index) const;
  // Reads 24 bytes in the member order of Affine (m11, m12, m21, m22, dx, dy); the caller has
  // checked that they are there.
  Affine Xform(size_t at) const {
    return {F32(at), F32(at + 4), F32(at + 8), F32(at + 12), F32(at + 16), F32(at + 20)};
  }

  Canvas& canvas_;
  std::vector<Object> objects_;
  // Points at the caller's view of the record being played. It is set anew by Play and must not be
  // used once that call has returned.
  const ByteView* r_ = nullptr;
};

// On failure `out` is left as it was, and nothing is allocated for a count the record cannot hold.
bool EmfPlayer::Points(size_t at, uint64_t count, bool small, std::vector<Point>* out) const {
  const uint64_t size = small ? 4 : 8;
  // The division caps the count before it is multiplied or used as a size. In a 100-byte record
  // 32-bit points pass the first test up to 12, but from offset 28 only 72 bytes remain, so Has
  // refuses more than 9.
  if (count > r_->size() / size || !r_->Has(at, count * size)) return false;
  out->resize(count);
  for (uint64_t i = 0; i < count; ++i) (*out)[i] = small ? P16(at + i * 4) : P32(at + i * 8);
  return true;
}

bool EmfPlayer::PolyRecord(uint32_t type) {
  // The 16-bit kinds are numbered above the 32-bit ones, so one comparison tells the point size.
  const bool small = type >= U_EMR_POLYBEZIER16;
  std::vector<Point> points;
  if (!Need(28) || !Points(28, U32(24), small, &points)) return false;
  // The five 16-bit kinds follow each other in the same order as the 32-bit ones, so subtracting
  // the distance between the two groups folds them together: POLYLINE16, 87, less 83 gives 4,
  // POLYLINE.
  switch (small ? type - (U_EMR_POLYBEZIER16 - U_EMR_POLYBEZIER) : type) {
    case U_EMR_POLYBEZIER:
      canvas_.PolyBezier(points, false);
      break;
    case U_EMR_POLYGON:
      // A single polygon goes the way of a group of one, so it is closed and filled by the same
      // rules.
      canvas_.PolyPolygon({points});
      break;
    case U_EMR_POLYLINE:
      canvas_.Polyline(points, false);
      break;
    case U_EMR_POLYBEZIERTO:
      canvas_.PolyBezier(points, true);
      break;
    case U_EMR_POLYLINETO:
      canvas_.Polyline(points, true);
      break;
    default:
      break;
  }
  return true;
}

// The layout is the number of parts, the total of points, one count for each part, then the points
// of all parts in one run, which is cut up here by the counts.
bool EmfPlayer::PolyPolyRecord(bool small, bool polygon) {
  if (!Need(32)) return false;
  const uint64_t polys = U32(24), total = U32(28);
  // The counts must be known to fit before the points' offset, which lies behind them, is worked
  // out.
  if (polys > r_->size() / 4 || !r_->Has(32, polys * 4)) return false;
  std::vector<Point> points;
  if (!Points(32 + polys * 4, total, small, &points)) return false;
  std::vector<std::vector<Point>> parts;
  uint64_t used = 0;
  for (uint64_t i = 0; i < polys; ++i) {
    const uint64_t n = U32(32 + i * 4);
    // `used` never passes `total`, so the subtraction cannot wrap, and the iterators below stay
    // inside `points`. With a total of 10 and counts 4 and 7, the second part fails as 7 > 6.
    // Counts that add up to less than the total are accepted and the remaining points go unused.
    if (n > total - used) return false;
    parts.emplace_back(points.begin() + used, points.begin() + used + n);
    used += n;
  }
  polygon ? canvas_.PolyPolygon(parts) : canvas_.PolyPolyline(parts);
  return true;
}

// PolyDraw: points with a kind each, played as move, line and Bézier segments of a path.
bool EmfPlayer::PolyDraw(bool small) {
  std::vector<Point> points;
  if (!Need(28) || !Points(28, U32(24), small, &points)) return false;
  // The kinds are one byte for each point, straight after the points: 5 small points put them at
  // 28 + 20 = 48.
  const size_t kinds = 28 + points.size() * (small ? 4 : 8);
  if (!r_->Has(kinds, points.size())) return false;
  for (size_t i = 0; i < points.size(); ++i) {
    const uint8_t kind = r_->U8(kinds + i);
    // The two bits under the mask hold the kind: 2 a line, 4 a Bézier point, 6 a move.
    switch (kind & 6) {
      case 6:
        canvas_.MoveTo(points[i]);
        break;
      case 2:
        canvas_.LineTo(points[i]);
        break;
      case 4:
        // A Bézier segment takes three points, the first two being its controls. With 5 points and
        // i = 2, points 2, 3 and 4 are used; with i = 3 too few are left and nothing is drawn for
        // that point.
        if (i + 3 <= points.size()) {
          canvas_.PolyBezier({points[i], points[i + 1], points[i + 2]}, true);
          // Skips the two further points just used; the loop's own step passes the first.
          i += 2;
        }
        break;
      default:
        break;
    }
  }
  return true;
}

// Region data: a 32-byte header (its size, type, rectangle count, data size, bounds), then
// the rectangles.
bool EmfPlayer::Region(size_t at, uint64_t bytes,
                       std::vector<std::array<int32_t, 4>>* rects) const {
  // The test for 32 keeps `bytes - 32` below from wrapping, and Has covers every later read, since
  // the count is held to what these bytes can contain.
  if (bytes < 32 || !r_->Has(at, bytes)) return false;
  const uint64_t count = U32(at + 8);
  // 64 bytes of region data leave room for (64 - 32) / 16 = 2 rectangles.
  if (count > (bytes - 32) / 16) return false;
  for (uint64_t i = 0; i < count; ++i) {
    const size_t o = at + 32 + i * 16;
    rects->push_back({S32(o), S32(o + 4), S32(o + 8), S32(o + 12)});
  }
  return true;
}

// Brings two record layouts to one set of variables, then decodes the DIB and draws it. Both
// branches must set every variable, as none has a starting value.
bool EmfPlayer::Bitmap(uint32_t type) {
  // Where each record keeps its destination, source and DIB.
  double dx, dy, dw, dh, sx, sy, sw, sh;
  uint32_t rop, usage;
  uint64_t off_bmi, cb_bmi, off_bits, cb_bits;
  if (type == U_EMR_BITBLT || type == U_EMR_STRETCHBLT) {
    if (!Need(type == U_EMR_BITBLT ? 100 : 108)) return false;
    dx = S32(24), dy = S32(28), dw = S32(32), dh = S32(36), rop = U32(40);
    sx = S32(44), sy = S32(48), usage = U32(80);
    off_bmi = U32(84), cb_bmi = U32(88), off_bits = U32(92), cb_bits = U32(96);
    // A BITBLT has no source size of its own: it copies at the destination's size, while a
    // STRETCHBLT carries two more fields and may scale.
    sw = type == U_EMR_BITBLT ? dw : S32(100);
    sh = type == U_EMR_BITBLT ? dh : S32(104);
    // This comes before the test of `usage`, which says something about a DIB's colour table and
    // so does not matter without one.
    if (cb_bmi == 0) {  // no source: the brush or a fixed colour over the rectangle
      canvas_.PatBlt({dx, dy}, {dx + dw, dy + dh}, rop);
      return true;
    }
  } else {
    if (!Need(type == U_EMR_STRETCHDIBITS ? 80 : 76)) return false;
    dx = S32(24), dy = S32(28), sx = S32(32), sy = S32(36), sw = S32(40), sh = S32(44);
    off_bmi = U32(48), cb_bmi = U32(52), off_bits = U32(56), cb_bits = U32(60), usage = U32(64);
    // SETDIBITSTODEVICE has neither a raster operation nor a destination size, so it becomes a
    // plain copy at the source's size; its fields at 68 and 72 mean other things and must not be
    // read as these.
    rop = type == U_EMR_STRETCHDIBITS ? U32(68) : gdi::SRCCOPY;
    dw = type == U_EMR_STRETCHDIBITS ? S32(72) : sw;
    dh = type == U_EMR_STRETCHDIBITS ? S32(76) : sh;
  }
  if (usage != gdi::DIB_RGB_COLORS) return true;  // palette indices: not drawn
  const std::optional<Dib> dib = DibFromParts(*r_, off_bmi, cb_bmi, off_bits, cb_bits, canvas_);
  if (!dib) return false;
  // The DIB records count their source rows from the bottom of a bottom-up bitmap.
  if (type != U_EMR_BITBLT && type != U_EMR_STRETCHBLT && dib->bottom_up)
    sy = dib->image.height - sy - sh;
  // A STRETCHDIBITS with sy = 10 and sh = 30 from a bottom-up DIB of 100 rows arrives here with sy
  // = 60, counted from the top. Sizes stay signed throughout.
  canvas_.DrawBitmap(dib->image, sx, sy, sw, sh, {dx, dy}, {dw, dh}, rop);
  return true;
}

// The wide and narrow records share one layout and differ in the bytes per character; both end up
// as UTF-8 for the canvas.
bool EmfPlayer::TextRecord(bool wide) {
  if (!Need(60)) return false;
  const Point reference = P32(36);
  const uint64_t chars = U32(44), offset = U32(48);
  const uint32_t options = U32(52);
  // The rectangle is there unless the options say it is not.
  const bool has_rect = (options & U_ETO_NO_RECT) == 0;
  if (has_rect && !Need(76)) return false;
  // `offset` counts from the start of the record and comes from the file, so the string's whole
  // extent is checked before it is converted. 20 wide characters need 40 bytes there.
  if (chars > r_->size() || !r_->Has(offset, chars * (wide ? 2 : 1))) return false;
  const std::string text = wide ? WideText(*r_, offset, chars) : NarrowText(*r_, offset, chars);
  Point rect[2];
  // When the options say there is no rectangle these bytes may belong to the string, so they are
  // left unread and the canvas gets null.
  if (has_rect) rect[0] = P32(56), rect[1] = P32(64);
  canvas_.Text(reference, text, has_rect ? rect : nullptr, (options & U_ETO_OPAQUE) != 0,
               (options & U_ETO_CLIPPED) != 0);
  return true;
}

// Builds the object completely before touching the table, so a malformed record leaves the slot as
// it was. Just one of the three members is set, and that later tells Select what kind the slot
// holds.
bool EmfPlayer::CreateObject(uint32_t type) {
  if (!Need(12)) return false;
  const uint32_t index = U32(8);
  Object object;
  switch (type) {
    case U_EMR_CREATEPEN: {
      if (!Need(28)) return false;
      auto pen = std::make_shared<Pen>();
      // The width is stored as a point of which only x counts; the y at 20 is skipped.
      pen->style = U32(12), pen->width = S32(16), pen->colour = U32(24);
      // Width 0 asks for a line of one device pixel whatever the transform.
      pen->cosmetic = pen->width == 0;
      object.pen = pen;
      break;
    }
    case U_EMR_EXTCREATEPEN: {
      if (!Need(52)) return false;
      auto pen = std::make_shared<Pen>();
      pen->style = U32(28), pen->width = U32(32), pen->colour = U32(40);
      // Here the style bits decide, not the width as for CREATEPEN.
      pen->cosmetic = (pen->style & U_PS_GEOMETRIC) == 0;
      // A pen with a null brush draws nothing. The low four bits hold the line style, so only
      // these are replaced and the cap, join and type bits stay: 0x10001 becomes 0x10005.
      if (U32(36) == U_BS_NULL) pen->style = (pen->style & ~0xFu) | U_PS_NULL;
      const uint64_t entries = U32(48);
      if (entries > r_->size() / 4 || !r_->Has(52, entries * 4)) return false;
      // All entries must lie in the record, but at most 16 are kept, the platform's own limit for
      // a user style.
      for (uint64_t i = 0; i < entries && i < 16; ++i) pen->dashes.push_back(U32(52 + i * 4));
      object.pen = pen;
      break;
    }
    case U_EMR_CREATEBRUSHINDIRECT: {
      if (!Need(24)) return false;
      auto brush = std::make_shared<Brush>();
      const uint32_t style = U32(12);
      brush->colour = U32(16), brush->hatch = U32(20);
      // Styles other than null and hatched fall back to a solid brush of the record's colour.
      brush->kind = style == U_BS_NULL      ? Brush::Kind::kNull
                    : style == U_BS_HATCHED ? Brush::Kind::kHatched
                                            : Brush::Kind::kSolid;
      object.brush = brush;
      break;
    }
    case U_EMR_CREATEDIBPATTERNBRUSHPT:
    case U_EMR_CREATEMONOBRUSH: {
      if (!Need(32)) return false;
      std::optional<Dib> dib = DibFromParts(*r_, U32(16), U32(20), U32(24), U32(28), canvas_);
      if (!dib) return false;
      auto brush = std::make_shared<Brush>();
      brush->kind = Brush::Kind::kPattern;
      // The pixels are moved into shared storage, so the table, the canvas and its saved states
      // can hold one brush without copying the image.
      brush->pattern = std::make_shared<const Image>(std::move(dib->image));
      object.brush = brush;
      break;
    }
    case U_EMR_EXTCREATEFONTINDIRECTW: {
      // 104 is the end of the face name: 32 UTF-16 units, 64 bytes, from offset 40.
      if (!Need(104)) return false;
      auto font = std::make_shared<Font>();
      font->height = S32(12), font->width = S32(16), font->escapement = S32(20);
      font->weight = S32(28), font->italic = r_->U8(32) != 0;
      font->face = WideText(*r_, 40, 32);
      object.font = font;
      break;
    }
    default:
      return true;
  }
  // Replaces whatever the slot held. An index outside the table drops the new object but does not
  // end the playback.
  if (index < objects_.size()) objects_[index] = std::move(object);
  return true;
}

// The brush of a stock or table index, or null when it holds none.
std::shared_ptr<const Brush> EmfPlayer::BrushOf(uint32_t index) const {
  // The top bit marks a stock object; the remaining bits are its number.
  if (index & 0x80000000u) {
    const uint32_t stock = index & 0x7FFFFFFF;
    if (stock > 5) return nullptr;
    static const gdi::COLORREF kGreys[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0};
    // Stock brushes are made on demand and take no table slot. Numbers 0 to 4 run from white to
    // black and 5 is the null brush: 0x80000002 gives 0x808080.
    auto brush = std::make_shared<Brush>();
    if (stock == 5)
      brush->kind = Brush::Kind::kNull;
    else
      brush->colour = kGreys[stock];
    return brush;
  }
  return index < objects_.size() ? objects_[index].brush : nullptr;
}

void EmfPlayer::Select(uint32_t index) {
  if (index & 0x80000000u) {  // a stock object
    const uint32_t stock = index & 0x7FFFFFFF;
    if (stock <= 5) {
      canvas_.SelectBrush(BrushOf(index));
    } else if (stock <= 8) {
      // Stock pens 6, 7 and 8 are white, black and null; the other members keep Pen's defaults, a
      // cosmetic line one pixel wide.
      auto pen = std::make_shared<Pen>();
      pen->colour = stock == 6 ? 0xFFFFFF : 0;
      if (stock == 8) pen->style = U_PS_NULL;
      canvas_.SelectPen(pen);
    } else if (stock >= 10 && stock != 15) {
      canvas_.SelectFont(std::make_shared<Font>());
    }
    return;
  }
  if (index >= objects_.size()) return;
  const Object& o = objects_[index];
  // An empty slot selects nothing and leaves the canvas's present pen, brush and font in place.
  if (o.pen) canvas_.SelectPen(o.pen);
  if (o.brush) canvas_.SelectBrush(o.brush);
  if (o.font) canvas_.SelectFont(o.font);
}

bool EmfPlayer::Play(const ByteView& r, uint32_t type, PlaybackResult* result) {
  // Has to come first, as every reader and handler below goes through r_.
  r_ = &r;
  // Reads two corners, 16 bytes, without a check: with `at` = 8 the case must have asked for at
  // least 24 bytes.
  auto rect = [&](size_t at) { return std::pair{P32(at), P32(at + 8)}; };
  switch (type) {
    case U_EMR_POLYBEZIER:
    case U_EMR_POLYGON:
    case U_EMR_POLYLINE:
    case U_EMR_POLYBEZIERTO:
    case U_EMR_POLYLINETO:
    case U_EMR_POLYBEZIER16:
    case U_EMR_POLYGON16:
    case U_EMR_POLYLINE16:
    case U_EMR_POLYBEZIERTO16:
    case U_EMR_POLYLINETO16:
      return PolyRecord(type);
    case U_EMR_POLYPOLYLINE:
      return PolyPolyRecord(false, false);
    case U_EMR_POLYPOLYGON:
      return PolyPolyRecord(false, true);
    case U_EMR_POLYPOLYLINE16:
      return PolyPolyRecord(true, false);
    case U_EMR_POLYPOLYGON16:
      return PolyPolyRecord(true, true);
    case U_EMR_POLYDRAW:
      return PolyDraw(false);
    case U_EMR_POLYDRAW16:
      return PolyDraw(true);
    case U_EMR_SETWINDOWEXTEX:
    case U_EMR_SETWINDOWORGEX:
    case U_EMR_SETVIEWPORTEXTEX:
    case U_EMR_SETVIEWPORTORGEX:
    case U_EMR_MOVETOEX:
    case U_EMR_LINETO: {
      if (!Need(16)) return false;
      const Point p = P32(8);
      if (type == U_EMR_SETWINDOWEXTEX)
        canvas_.SetWindowExt(p);
      else if (type == U_EMR_SETWINDOWORGEX)
        canvas_.SetWindowOrg(p);
      else if (type == U_EMR_SETVIEWPORTEXTEX)
        canvas_.SetViewportExt(p);
      else if (type == U_EMR_SETVIEWPORTORGEX)
        canvas_.SetViewportOrg(p);
      else if (type == U_EMR_MOVETOEX)
        canvas_.MoveTo(p);
      else
        canvas_.LineTo(p);
      return true;
    }
    case U_EMR_SCALEVIEWPORTEXTEX:
    case U_EMR_SCALEWINDOWEXTEX: {
      if (!Need(24)) return false;
      // Doubles keep the products from overflowing and the fractions from being lost: an extent of
      // 100 scaled by 3 / 2 becomes 150, and 5 by 1 / 2 becomes 2.5.
      const double xn = S32(8), xd = S32(12), yn = S32(16), yd = S32(20);
      // A zero denominator on either axis leaves both extents unchanged and is not an error.
      if (xd == 0 || yd == 0) return true;
      if (type == U_EMR_SCALEVIEWPORTEXTEX) {
        const Point e = canvas_.viewport_ext();
        canvas_.SetViewportExt({e.x * xn / xd, e.y * yn / yd});
      } else {
        const Point e = canvas_.window_ext();
        canvas_.SetWindowExt({e.x * xn / xd, e.y * yn / yd});
      }
      return true;
    }
    case U_EMR_SETPIXELV:
      if (!Need(20)) return false;
      canvas_.SetPixel(P32(8), U32(16));
      return true;
    case U_EMR_SETMAPMODE:
    case U_EMR_SETBKMODE:
    case U_EMR_SETPOLYFILLMODE:
    case U_EMR_SETTEXTALIGN:
    case U_EMR_SETTEXTCOLOR:
    case U_EMR_SETBKCOLOR:
    case U_EMR_SETARCDIRECTION:
    case U_EMR_SETMITERLIMIT:
    case U_EMR_RESTOREDC:
    case U_EMR_SELECTOBJECT:
    case U_EMR_DELETEOBJECT:
    case U_EMR_SELECTCLIPPATH: {
      if (!Need(12)) return false;
      // These records all carry a single 32-bit value, read once here; the cases that need a
      // signed one cast it.
      const uint32_t v = U32(8);
      switch (type) {
        case U_EMR_SETMAPMODE:
          canvas_.SetMapMode(static_cast<int32_t>(v));
          break;
        case U_EMR_SETBKMODE:
          canvas_.SetBackgroundMode(static_cast<int32_t>(v));
          break;
        case U_EMR_SETPOLYFILLMODE:
          canvas_.SetFillMode(static_cast<int32_t>(v));
          break;
        case U_EMR_SETTEXTALIGN:
          canvas_.SetTextAlign(v);
          break;
        case U_EMR_SETTEXTCOLOR:
          canvas_.SetTextColour(v);
          break;
        case U_EMR_SETBKCOLOR:
          canvas_.SetBackgroundColour(v);
          break;
        case U_EMR_SETARCDIRECTION:
          canvas_.SetArcDirection(static_cast<int32_t>(v));
          break;
        case U_EMR_SETMITERLIMIT:
          canvas_.SetMiterLimit(v);
          break;
        case U_EMR_RESTOREDC:
          // The cast matters here: a relative level such as -1, the most recent save, is stored as
          // 0xFFFFFFFF.
          canvas_.RestoreDc(static_cast<int32_t>(v));
          break;
        case U_EMR_SELECTOBJECT:
          Select(v);
          break;
        case U_EMR_DELETEOBJECT:
          // Only the table's reference goes. An object still selected in the canvas or held by a
          // saved state lives on through its shared pointer.
          if (v < objects_.size()) objects_[v] = Object();
          break;
        default:
          // The record's numbers 1 to 5 match ClipMode's values, so the range test is what makes
          // the cast valid; other values are ignored.
          if (v >= 1 && v <= 5) canvas_.SelectClipPath(static_cast<ClipMode>(v));
          break;
      }
      return true;
    }
    case U_EMR_SAVEDC:
      canvas_.SaveDc();
      return true;
    case U_EMR_SETWORLDTRANSFORM:
      if (!Need(32)) return false;
      canvas_.SetWorldTransform(Xform(8));
      return true;
    case U_EMR_MODIFYWORLDTRANSFORM:
      if (!Need(36)) return false;
      // The mode follows the six floats, at 8 + 24 = 32.
      canvas_.ModifyWorldTransform(Xform(8), U32(32));
      return true;
    case U_EMR_EXCLUDECLIPRECT:
    case U_EMR_INTERSECTCLIPRECT:
    case U_EMR_ELLIPSE:
    case U_EMR_RECTANGLE: {
      if (!Need(24)) return false;
      const auto [a, b] = rect(8);
      if (type == U_EMR_EXCLUDECLIPRECT)
        canvas_.ExcludeClipRect(a, b);
      else if (type == U_EMR_INTERSECTCLIPRECT)
        canvas_.IntersectClipRect(a, b);
      else if (type == U_EMR_ELLIPSE)
        canvas_.Ellipse(a, b);
      else
        canvas_.Rectangle(a, b);
      return true;
    }
    case U_EMR_ROUNDRECT: {
      if (!Need(32)) return false;
      const auto [a, b] = rect(8);
      canvas_.RoundRect(a, b, P32(24));
      return true;
    }
    case U_EMR_ARC:
    case U_EMR_CHORD:
    case U_EMR_PIE:
    case U_EMR_ARCTO: {
      if (!Need(40)) return false;
      const auto [a, b] = rect(8);
      const ArcKind kind = type == U_EMR_ARC     ? ArcKind::kArc
                           : type == U_EMR_CHORD ? ArcKind::kChord
                           : type == U_EMR_PIE   ? ArcKind::kPie
                                                 : ArcKind::kArcTo;
      canvas_.Arc(kind, a, b, P32(24), P32(32));
      return true;
    }
    case U_EMR_ANGLEARC:
      if (!Need(28)) return false;
      // The radius is an unsigned integer, but the two angles are floats, in degrees.
      canvas_.AngleArc(P32(8), U32(16), F32(20), F32(24));
      return true;
    case U_EMR_BEGINPATH:
      canvas_.BeginPath();
      return true;
    case U_EMR_ENDPATH:
      canvas_.EndPath();
      return true;
    case U_EMR_CLOSEFIGURE:
      canvas_.CloseFigure();
      return true;
    case U_EMR_ABORTPATH:
      canvas_.AbortPath();
      return true;
    case U_EMR_FILLPATH:
      canvas_.FillPath(true, false);
      return true;
    case U_EMR_STROKEANDFILLPATH:
      canvas_.FillPath(true, true);
      return true;
    case U_EMR_STROKEPATH:
      canvas_.FillPath(false, true);
      return true;
    case U_EMR_FLATTENPATH:
    case U_EMR_WIDENPATH:
      return true;
    case U_EMR_EXTSELECTCLIPRGN: {
      if (!Need(16)) return false;
      const uint64_t bytes = U32(8);
      const uint32_t mode = U32(12);
      if (mode < 1 || mode > 5) return true;
      // No region data means the default region, which the canvas takes as null. An empty list of
      // rectangles is a different thing, a region that covers nothing, so the two must not be
      // merged.
      if (bytes == 0) {
        canvas_.SelectClipRegion(nullptr, static_cast<ClipMode>(mode));
        return true;
      }
      std::vector<std::array<int32_t, 4>> rects;
      if (!Region(16, bytes, &rects)) return false;
      canvas_.SelectClipRegion(&rects, static_cast<ClipMode>(mode));
      return true;
    }
    case U_EMR_FILLRGN:
    case U_EMR_PAINTRGN: {
      const bool fill = type == U_EMR_FILLRGN;
      // FILLRGN has a brush index at 28 that PAINTRGN lacks, so its region data starts 4 bytes
      // later.
      if (!Need(fill ? 32 : 28)) return false;
      std::vector<std::array<int32_t, 4>> rects;
      if (!Region(fill ? 32 : 28, U32(24), &rects)) return false;
      // Null makes the canvas use the selected brush. PAINTRGN asks for that outright, and a
      // FILLRGN whose index holds no brush ends up the same way.
      canvas_.FillRegion(rects, fill ? BrushOf(U32(28)) : nullptr, false);
      return true;
    }
    case U_EMR_BITBLT:
    case U_EMR_STRETCHBLT:
    case U_EMR_SETDIBITSTODEVICE:
    case U_EMR_STRETCHDIBITS:
      return Bitmap(type);
    case U_EMR_GRADIENTFILL:
      return PlayGradientFill(r, canvas_);
    case U_EMR_ALPHABLEND:
      return PlayAlphaBlend(r, canvas_);
    case U_EMR_EXTTEXTOUTW:
      return TextRecord(true);
    case U_EMR_EXTTEXTOUTA:
      return TextRecord(false);
    case U_EMR_CREATEPEN:
    case U_EMR_EXTCREATEPEN:
    case U_EMR_CREATEBRUSHINDIRECT:
    case U_EMR_CREATEDIBPATTERNBRUSHPT:
    case U_EMR_CREATEMONOBRUSH:
    case U_EMR_EXTCREATEFONTINDIRECTW:
      return CreateObject(type);
    // Records with nothing to draw here: palettes, colour management, mapper flags and the
    // like, and comments (EMF+ among them).
    case U_EMR_COMMENT:
    case U_EMR_SETMAPPERFLAGS:
    case U_EMR_SETROP2:
    case U_EMR_SETSTRETCHBLTMODE:
    case U_EMR_SETBRUSHORGEX:
    case U_EMR_SETMETARGN:
    case U_EMR_SELECTPALETTE:
    case U_EMR_CREATEPALETTE:
    case U_EMR_SETPALETTEENTRIES:
    case U_EMR_RESIZEPALETTE:
    case U_EMR_REALIZEPALETTE:
    case U_EMR_SETICMMODE:
    case U_EMR_SETCOLORADJUSTMENT:
    case U_EMR_SETLAYOUT:
    case U_EMR_SETTEXTJUSTIFICATION:
      return true;
    default:
      // An unlisted type is counted so that the caller can tell how much was passed over; the
      // types listed above are left out of that count.
      ++result->skipped;
      return true;
  }
}

// The record kinds libUEMF's record check knows (it warns on standard error about the
// rest), which take in every kind this player reads.
bool LibraryChecks(uint32_t type) { return type >= 2 && type <= 95 && type != 69; }

}  // namespace

// Returns true only on reaching the end-of-file record. A bad frame, a refused record, too many
// records or a canvas that has failed all give false, though what was drawn until then remains on
// the surface.
bool PlayEmf(const ByteView& b, const MetafileInfo& info, Canvas& canvas, PlaybackResult* result) {
  // The handle count is a 16-bit header field, so the object table has at most 65535 slots
  // whatever the file says.
  EmfPlayer player(canvas, b.U16LE(56));
  size_t at = 0;
  // The drawing calls return nothing, so a spent budget or another canvas failure shows only in
  // ok(), tested here before each further record.
  for (uint32_t n = 0; canvas.ok(); ++n) {
    // Bounds the loop however small the records are; the header counts as one of them.
    if (n >= kMaxRecords) return false;
    RecordFrame frame;
    if (!FrameAt(b, at, info.end, true, &frame)) return false;
    ++result->records;
    // Leaves before the checks below, so the closing record is counted but not played.
    if (frame.end_of_file) return true;
    const ByteView record(b.Sub(at, frame.size));
    // The header's own check would look at its description, which is never read.
    if (n > 0) {
      // A header is valid only as the first record; a second one is treated as damage.
      if (frame.type == U_EMR_HEADER) return false;
      // The library's check runs before the player reads any field, and only on types it knows. It
      // does not replace the player's own checks, which follow in Play.
      if (LibraryChecks(frame.type) &&
          !U_emf_record_safe(reinterpret_cast<const char*>(record.data())))
        return false;
      if (!player.Play(record, frame.type, result)) return false;
    }
    at += frame.size;
  }
  // Reached only when the canvas has stopped being ok.
  return false;
}

}  // namespace pictora::picture::metafile
