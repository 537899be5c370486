/*
 * Holds one object's contexts, bitmaps and pictures and lets them go in an order the drawing layer
 * accepts. A bitmap must not be selected when it is deleted, so ReleaseGraphics drops contexts
 * before bitmaps, and ReplacePicture has both contexts deselect the old picture's bitmap before
 * the slot lets go of it.
 */
#include "facade/resize_state.h"

namespace pictora::facade {

gdi::HDC ContextSlot::Renew() {
  // Made before the old context is released, so a failure leaves the slot as it was.
  const gdi::HDC next = gdi::CreateCompatibleDC(0);
  if (next == 0) throw Failure(FailureCode::kOutOfMemory);
  Release();
  dc_ = next;
  own_bitmap_ = gdi::GetCurrentObject(next, gdi::OBJ_BITMAP);
  return next;
}

void ContextSlot::Release() {
  if (dc_ != 0) gdi::DeleteDC(dc_);
  dc_ = 0;
  own_bitmap_ = 0;
}

void ContextSlot::Deselect(gdi::HBITMAP bitmap) {
  if (dc_ == 0 || bitmap == 0 || own_bitmap_ == 0) return;
  if (gdi::GetCurrentObject(dc_, gdi::OBJ_BITMAP) == bitmap) gdi::SelectObject(dc_, own_bitmap_);
}

void BitmapSlot::Replace(gdi::HBITMAP bitmap) {
  // The held bitmap is deleted first, so `bitmap` must not be that same handle.
  Release();
  bitmap_ = bitmap;
}

void BitmapSlot::Release() {
  if (bitmap_ != 0) gdi::DeleteObject(bitmap_);
  bitmap_ = 0;
}

ResizeState::ResizeState() = default;

ResizeState::~ResizeState() {
  // With the contexts gone first, no picture's bitmap is still selected when its picture goes.
  ReleaseGraphics();
  SetSourcePicture(nullptr);
  SetMarkPicture(nullptr);
}

namespace {

// Puts `next` in `slot`, taking the old picture's bitmap out of the object's contexts first.
void ReplacePicture(ResizeState& state, picture::PicturePtr& slot, picture::PicturePtr next) {
  if (slot && slot != next) {
    const gdi::HBITMAP bitmap = slot->Handle();
    state.source_dc.Deselect(bitmap);
    state.canvas_dc.Deselect(bitmap);
  }
  slot = std::move(next);
}

}  // namespace

void ResizeState::SetSourcePicture(picture::PicturePtr next) {
  ReplacePicture(*this, source_picture, std::move(next));
}

void ResizeState::SetMarkPicture(picture::PicturePtr next) {
  ReplacePicture(*this, mark_picture, std::move(next));
}

void ResizeState::ReleaseGraphics() {
  source_dc.Release();
  canvas_dc.Release();
  canvas_bitmap.Release();
  alt_canvas_bitmap.Release();
}

}  // namespace pictora::facade
