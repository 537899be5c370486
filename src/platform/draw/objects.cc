/*
 * Maps 32-bit handles to shared drawing objects and tracks which contexts have them selected. The
 * functions at the end forward to one process-wide HandleTable, whose mutex guards the slots and
 * the selection counts. A selection is counted on the object and also held by the context as a
 * handle plus a reference, so both must change together. An object marked for deletion while
 * selected keeps its slot until the last context lets go.
 */
#include "platform/draw/objects.h"

#include <deque>
#include <mutex>
#include <vector>

#include "platform/draw/bitmap.h"

namespace pictora::gdi::draw {

// Public methods lock `mutex_`, which is not recursive, so they must not call one another. The
// private helpers expect the lock to be held; the constructor needs none, since no other thread
// can reach the table yet.
class HandleTable {
 public:
  static HandleTable& Get() {
    static HandleTable* table = new HandleTable();  // lives as long as the process
    return *table;
  }

  HANDLE32 Add(std::shared_ptr<Object> object) {
    std::lock_guard lock(mutex_);
    return AddLocked(std::move(object));
  }

  std::shared_ptr<Object> Find(HANDLE32 handle, Kind kind) {
    std::lock_guard lock(mutex_);
    Object* object = Lookup(handle);
    if (object == nullptr || object->kind() != kind) return nullptr;
    // Copying the pointer keeps the object alive for the caller even if another thread removes the
    // handle right after.
    return slots_[handle & kSlotMask].object;
  }

  bool Remove(HANDLE32 handle, bool when_unselected) {
    // Must stay above `lock`: locals are destroyed in reverse order, so the mutex is free again
    // before the object goes.
    std::shared_ptr<Object> gone;  // released after the lock, whatever its destructor does
    std::lock_guard lock(mutex_);
    Object* object = Lookup(handle);
    // Contexts are refused here because RemoveContext must first undo their selections.
    if (object == nullptr || object->kind() == Kind::kDc) return false;
    if (object->stock()) return true;
    // A selected object is either refused or only marked; its handle goes on working until
    // Unselect counts the last selection down.
    if (object->selections_ > 0) {
      if (!when_unselected) return false;
      object->delete_when_unselected_ = true;
      return true;
    }
    gone = Release(handle);
    return true;
  }

  HDC NewContext(bool memory) {
    std::lock_guard lock(mutex_);
    auto dc = std::make_shared<Dc>(memory);
    // Memory contexts can all start with the same stock bitmap because Select's one-context rule
    // exempts stock objects.
    if (memory) Attach(*dc, stock_bitmap_, stock_bitmap_handle_);
    Attach(*dc, stock_brush_, stock_brush_handle_);
    Attach(*dc, stock_pen_, stock_pen_handle_);
    return AddLocked(std::move(dc));
  }

  bool RemoveContext(HDC hdc) {
    std::shared_ptr<Object> gone;
    std::vector<std::shared_ptr<Object>> unselected;  // released after the lock too
    std::lock_guard lock(mutex_);
    Object* object = Lookup(hdc);
    if (object == nullptr || object->kind() != Kind::kDc) return false;
    auto& dc = static_cast<Dc&>(*object);
    const std::pair<HGDIOBJ, std::shared_ptr<Object>*> held_objects[] = {
        {dc.bitmap, &dc.bitmap_object},
        {dc.brush, &dc.brush_object},
        {dc.pen, &dc.pen_object},
        {dc.font, &dc.font_object}};
    for (auto [held_handle, held] : held_objects) {
      if (*held) unselected.push_back(Unselect(held_handle, **held));
      held->reset();
    }
    gone = Release(hdc);
    return true;
  }

  std::optional<DcState> Read(HDC hdc) {
    std::lock_guard lock(mutex_);
    Object* object = Lookup(hdc);
    if (object == nullptr || object->kind() != Kind::kDc) return std::nullopt;
    DcState state;
    // The shared pointers keep the context and its bitmap alive after the lock is dropped, while
    // the colours and modes are copies that later changes do not reach.
    state.dc = std::static_pointer_cast<Dc>(slots_[hdc & kSlotMask].object);
    state.bitmap = std::static_pointer_cast<Bitmap>(state.dc->bitmap_object);
    state.bitmap_handle = state.dc->bitmap;
    if (state.dc->brush_object)
      state.brush_colour = static_cast<Brush&>(*state.dc->brush_object).colour;
    if (state.dc->pen_object) state.pen_colour = static_cast<Pen&>(*state.dc->pen_object).colour;
    state.stretch_mode = state.dc->stretch_mode;
    state.font = state.dc->font_object;
    state.text_colour = state.dc->text_colour;
    state.background_mode = state.dc->background_mode;
    return state;
  }

  HGDIOBJ Select(HDC hdc, HGDIOBJ handle) {
    std::shared_ptr<Object> unselected;  // released after the lock
    std::lock_guard lock(mutex_);
    Object* context = Lookup(hdc);
    Object* object = Lookup(handle);
    if (context == nullptr || context->kind() != Kind::kDc || object == nullptr) return 0;
    auto& dc = static_cast<Dc&>(*context);
    std::shared_ptr<Object> shared = slots_[handle & kSlotMask].object;
    HGDIOBJ* slot;
    std::shared_ptr<Object>* held;
    switch (object->kind()) {
      case Kind::kBitmap:
        if (!dc.memory) return 0;
        // Has to come before the count test, where this context's own selection would make the
        // bitmap look taken.
        if (dc.bitmap == handle) return handle;
        if (!object->stock() && object->selections_ > 0) return 0;  // held by another context
        slot = &dc.bitmap, held = &dc.bitmap_object;
        break;
      case Kind::kBrush:
        slot = &dc.brush, held = &dc.brush_object;
        break;
      case Kind::kPen:
        slot = &dc.pen, held = &dc.pen_object;
        break;
      case Kind::kFont:
        slot = &dc.font, held = &dc.font_object;
        break;
      default:
        return 0;
    }
    HGDIOBJ previous = *slot;
    if (*held) unselected = Unselect(previous, **held);
    ++shared->selections_;
    *slot = handle;
    *held = std::move(shared);
    return previous;
  }

  int32_t ExchangeStretchMode(HDC hdc, int32_t mode) {
    std::lock_guard lock(mutex_);
    Object* object = Lookup(hdc);
    if (object == nullptr || object->kind() != Kind::kDc || mode < BLACKONWHITE || mode > HALFTONE)
      return 0;
    auto& dc = static_cast<Dc&>(*object);
    int32_t previous = dc.stretch_mode;
    dc.stretch_mode = mode;
    return previous;
  }

  // `change` runs with the mutex held, so it must not call the functions of this file, which would
  // try to lock it a second time.
  bool Change(HDC hdc, void (*change)(Dc&, void*), void* data) {
    std::lock_guard lock(mutex_);
    Object* object = Lookup(hdc);
    if (object == nullptr || object->kind() != Kind::kDc) return false;
    change(static_cast<Dc&>(*object), data);
    return true;
  }

  HGDIOBJ Current(HDC hdc, Kind kind) {
    std::lock_guard lock(mutex_);
    Object* object = Lookup(hdc);
    if (object == nullptr || object->kind() != Kind::kDc) return 0;
    auto& dc = static_cast<Dc&>(*object);
    switch (kind) {
      case Kind::kBitmap:
        return dc.bitmap;
      case Kind::kBrush:
        return dc.brush;
      case Kind::kPen:
        return dc.pen;
      case Kind::kFont:
        return dc.font;
      default:
        return 0;
    }
  }

 private:
  // The upper 12 bits hold generations 1 to 4095: slot 5 in generation 3 has the handle 3 << 20 |
  // 5 = 0x00300005.
  static constexpr uint32_t kSlotBits = 20;
  static constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
  static constexpr uint32_t kMaxGeneration = (1u << (32 - kSlotBits)) - 1;

  struct Slot {
    std::shared_ptr<Object> object;
    // Starting at 1 makes every value below 0x100000 an invalid handle.
    uint32_t generation = 1;
  };

  HandleTable() {
    slots_.resize(1);  // slot 0 is never used: no handle is 0
    BitmapLayout mono{1, 1, false, PixelFormat::kIndex1, {}};
    const RGBQUAD black_white[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    stock_bitmap_ = Bitmap::Make(mono, black_white, 2);
    stock_brush_ = std::make_shared<Brush>(0xFFFFFF);
    stock_pen_ = std::make_shared<Pen>(0x000000);
    // Marked before they get handles; the mark is what makes Remove leave them in place. They land
    // in slots 1 to 3, so the bitmap's handle is 0x00100001.
    for (Object* o :
         {static_cast<Object*>(stock_bitmap_.get()), static_cast<Object*>(stock_brush_.get()),
          static_cast<Object*>(stock_pen_.get())}) {
      o->MarkStock();
    }
    stock_bitmap_handle_ = AddLocked(stock_bitmap_);
    stock_brush_handle_ = AddLocked(stock_brush_);
    stock_pen_handle_ = AddLocked(stock_pen_);
  }

  HANDLE32 AddLocked(std::shared_ptr<Object> object) {
    if (object == nullptr) return 0;
    uint32_t index;
    if (!free_.empty()) {
      index = free_.front();
      free_.pop_front();
    } else {
      // Index 0xFFFFF is the last that fits in 20 bits; once it is taken and no slot is free,
      // adding fails with 0.
      if (slots_.size() > kSlotMask) return 0;
      index = static_cast<uint32_t>(slots_.size());
      slots_.emplace_back();
    }
    slots_[index].object = std::move(object);
    return slots_[index].generation << kSlotBits | index;
  }

  // The raw pointer is good only under the lock. A stale handle fails the generation test; a
  // retired slot still matches its last handle but has no object, so that gives null too.
  Object* Lookup(HANDLE32 handle) const {
    uint32_t index = handle & kSlotMask;
    if (index == 0 || index >= slots_.size()) return nullptr;
    const Slot& slot = slots_[index];
    if (slot.generation != handle >> kSlotBits) return nullptr;
    return slot.object.get();
  }

  // One context lets go of an object; an object whose owner deleted it while it was
  // selected goes now. Returns it for the caller to release after the lock.
  std::shared_ptr<Object> Unselect(HGDIOBJ handle, Object& object) {
    // The Lookup test is for an object that lost its slot while still held: selecting a brush
    // marked for deletion into its own context again takes the count from 1 to 0, frees the slot
    // and then counts 1 again. Without the test, its next Unselect would empty a slot that may
    // belong to another object by then.
    if (--object.selections_ > 0 || !object.delete_when_unselected_ || Lookup(handle) != &object)
      return nullptr;
    return Release(handle);
  }

  // Empties the slot and returns its object, for the caller to release after the lock.
  std::shared_ptr<Object> Release(HANDLE32 handle) {
    Slot& slot = slots_[handle & kSlotMask];
    std::shared_ptr<Object> gone = std::move(slot.object);
    slot.object.reset();
    // Raising the generation invalidates old handles. At 4095 the slot is retired instead of
    // reused, since wrapping round would let old handles match again.
    if (slot.generation < kMaxGeneration) {
      ++slot.generation;
      free_.push_back(handle & kSlotMask);  // oldest free slot first: generations age slowly
    }
    return gone;
  }

  // For a new context only: it overwrites the fields without unselecting what was there.
  void Attach(Dc& dc, const std::shared_ptr<Object>& object, HGDIOBJ handle) {
    ++object->selections_;
    switch (object->kind()) {
      case Kind::kBitmap:
        dc.bitmap = handle, dc.bitmap_object = object;
        break;
      case Kind::kBrush:
        dc.brush = handle, dc.brush_object = object;
        break;
      case Kind::kPen:
        dc.pen = handle, dc.pen_object = object;
        break;
      default:
        break;
    }
  }

  std::mutex mutex_;
  std::vector<Slot> slots_;
  std::deque<uint32_t> free_;
  std::shared_ptr<Object> stock_bitmap_, stock_brush_, stock_pen_;
  HANDLE32 stock_bitmap_handle_ = 0, stock_brush_handle_ = 0, stock_pen_handle_ = 0;
};

HANDLE32 AddObject(std::shared_ptr<Object> object) {
  return HandleTable::Get().Add(std::move(object));
}
std::shared_ptr<Object> FindObject(HANDLE32 handle, Kind kind) {
  return HandleTable::Get().Find(handle, kind);
}
bool RemoveObject(HANDLE32 handle) { return HandleTable::Get().Remove(handle, false); }
bool RemoveObjectWhenUnselected(HANDLE32 handle) { return HandleTable::Get().Remove(handle, true); }
HDC NewContext(bool memory) { return HandleTable::Get().NewContext(memory); }
bool RemoveContext(HDC hdc) { return HandleTable::Get().RemoveContext(hdc); }
std::optional<DcState> ReadContext(HDC hdc) { return HandleTable::Get().Read(hdc); }
HGDIOBJ SelectIntoContext(HDC hdc, HGDIOBJ object) {
  return HandleTable::Get().Select(hdc, object);
}
int32_t ExchangeStretchMode(HDC hdc, int32_t mode) {
  return HandleTable::Get().ExchangeStretchMode(hdc, mode);
}
HGDIOBJ CurrentObject(HDC hdc, Kind kind) { return HandleTable::Get().Current(hdc, kind); }
// `data` is passed on untouched and need only live until this returns, since `change` has run by
// then.
bool ChangeContextImpl(HDC hdc, void (*change)(Dc&, void*), void* data) {
  return HandleTable::Get().Change(hdc, change, data);
}

}  // namespace pictora::gdi::draw
