// The handle table and the objects behind handles: contexts, bitmaps, brushes, pens, fonts.
//
// A handle is 32 bits: the low 20 bits are a slot of the table (never 0), the high 12 bits
// the slot's generation. A slot's generation advances each time its object goes; a slot
// whose generation would wrap is retired for good, so a stale handle never names a new
// object. Lookups hand out shared ownership, so an object deleted by one thread stays
// valid for a call another thread has already begun on it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/gdi.h"

namespace pictora::gdi::draw {

enum class Kind : uint8_t { kDc = 1, kBitmap, kBrush, kPen, kFont };

class Object {
 public:
  explicit Object(Kind kind) : kind_(kind) {}
  virtual ~Object() = default;
  Kind kind() const { return kind_; }
  // Stock objects (a new context's 1x1 bitmap, white brush, black pen) are shared by every
  // context, never deleted and never drawn into.
  bool stock() const { return stock_; }
  void MarkStock() { stock_ = true; }

 private:
  friend class HandleTable;
  Kind kind_;
  bool stock_ = false;
  bool delete_when_unselected_ = false;  // guarded by the table's lock
  int32_t selections_ = 0;  // contexts holding this object; guarded by the table's lock
};

struct Brush final : Object {
  explicit Brush(COLORREF c) : Object(Kind::kBrush), colour(c) {}
  COLORREF colour;
};

struct Pen final : Object {
  explicit Pen(COLORREF c) : Object(Kind::kPen), colour(c) {}
  COLORREF colour;
};

class Bitmap;

// A drawing context. Its fields are read and written only under the table's lock.
struct Dc final : Object {
  explicit Dc(bool is_memory) : Object(Kind::kDc), memory(is_memory) {}
  bool memory;  // false: the screen, which has no pixels of its own here
  HBITMAP bitmap = 0;
  HBRUSH brush = 0;
  HPEN pen = 0;
  HFONT font = 0;
  std::shared_ptr<Object> bitmap_object, brush_object, pen_object, font_object;
  int32_t stretch_mode = BLACKONWHITE;
  COLORREF text_colour = 0x000000;
  int32_t background_mode = 2;  // OPAQUE
};

// Everything a drawing call needs to know about a context, read at once.
struct DcState {
  std::shared_ptr<Dc> dc;
  std::shared_ptr<Bitmap> bitmap;  // null for the screen
  HBITMAP bitmap_handle = 0;       // its handle, which orders the locks of a transfer
  COLORREF brush_colour = 0xFFFFFF;
  COLORREF pen_colour = 0;
  int32_t stretch_mode = BLACKONWHITE;
  std::shared_ptr<Object> font;  // null until a font is selected
  COLORREF text_colour = 0x000000;
  int32_t background_mode = 2;
};

HANDLE32 AddObject(std::shared_ptr<Object> object);  // 0 when the table is full
std::shared_ptr<Object> FindObject(HANDLE32 handle, Kind kind);
template <class T>
std::shared_ptr<T> Find(HANDLE32 handle, Kind kind) {
  return std::static_pointer_cast<T>(FindObject(handle, kind));
}
// Removes a bitmap, brush, pen or font. Fails for one still selected into a context;
// succeeds without effect for a stock object.
bool RemoveObject(HANDLE32 handle);
// Removes the object now or, while contexts still hold it, when the last one lets go.
bool RemoveObjectWhenUnselected(HANDLE32 handle);

HDC NewContext(bool memory);  // holds the stock bitmap, white brush and black pen
bool RemoveContext(HDC hdc);  // releases what it holds
std::optional<DcState> ReadContext(HDC hdc);
// Selects a bitmap, brush, pen or font; returns the handle it replaces, or 0. A bitmap
// can be selected into one memory context at a time; the screen takes no bitmap.
HGDIOBJ SelectIntoContext(HDC hdc, HGDIOBJ object);
// Sets the stretch mode, returning the previous one (0 for a bad context or mode).
int32_t ExchangeStretchMode(HDC hdc, int32_t mode);
HGDIOBJ CurrentObject(HDC hdc, Kind kind);
// Runs `change(Dc&)` on the context under the table's lock (for settings such as the text
// colour); false for a bad handle. `change` must not call back into the table.
bool ChangeContextImpl(HDC hdc, void (*change)(Dc&, void*), void* data);
template <class F>
bool ChangeContext(HDC hdc, F change) {
  return ChangeContextImpl(
      hdc, [](Dc& dc, void* f) { (*static_cast<F*>(f))(dc); }, &change);
}

}  // namespace pictora::gdi::draw
