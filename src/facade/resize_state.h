// The state of one Resize object and the method frame its public methods run in. Private
// to the facade: the files that implement Resize's methods share it.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "base/byte_array.h"
#include "base/failure.h"
#include "facade/resize.h"
#include "jpeg/cjpeg.h"
#include "platform/gdi.h"
#include "platform/picture.h"

namespace pictora::facade {

// A memory context the object owns. It remembers the bitmap the context was made with, so
// that a bitmap owned by someone else (a picture's) can be taken out again before its
// owner deletes it: the drawing layer refuses to delete a bitmap that is still selected.
class ContextSlot {
 public:
  ContextSlot() = default;
  ContextSlot(const ContextSlot&) = delete;
  ContextSlot& operator=(const ContextSlot&) = delete;
  ~ContextSlot() { Release(); }

  // Makes a new context compatible with the screen and puts it in, releasing the old one
  // first. Fails with 7 when the drawing layer cannot make one.
  gdi::HDC Renew();
  void Release();
  // Selects the context's own bitmap again when `bitmap` is the one selected.
  void Deselect(gdi::HBITMAP bitmap);
  gdi::HDC get() const { return dc_; }

 private:
  gdi::HDC dc_ = 0;
  gdi::HGDIOBJ own_bitmap_ = 0;
};

// A bitmap the object owns; a new one releases the old one first.
class BitmapSlot {
 public:
  BitmapSlot() = default;
  BitmapSlot(const BitmapSlot&) = delete;
  BitmapSlot& operator=(const BitmapSlot&) = delete;
  ~BitmapSlot() { Release(); }

  void Replace(gdi::HBITMAP bitmap);
  void Release();
  gdi::HBITMAP get() const { return bitmap_; }

 private:
  gdi::HBITMAP bitmap_ = 0;
};

// Every slot of one Resize object; the helpers of its methods take it by this name too.
struct ResizeState {
  ResizeState();
  ~ResizeState();
  ResizeState(const ResizeState&) = delete;
  ResizeState& operator=(const ResizeState&) = delete;

  // The pictures' bitmaps may be selected into the contexts; they come out before the
  // picture that owns them goes.
  void SetSourcePicture(picture::PicturePtr next);
  void SetMarkPicture(picture::PicturePtr next);
  // Free: the contexts, then the bitmaps, each once.
  void ReleaseGraphics();

  // Shared with the source picture, which decodes from them without a copy of its own.
  std::shared_ptr<const ByteArray> source_bytes;
  // The source's decoded pixels, kept from one output to the next (LoadSoucePic and Free
  // drop them).
  const std::shared_ptr<picture::KeptPixels> kept_source = std::make_shared<picture::KeptPixels>();
  ByteArray mark_bytes;
  picture::PicturePtr source_picture;
  picture::PicturePtr mark_picture;
  std::unique_ptr<jpeg::cJpeg> jpeg_encoder;
  std::string error_text;

  int32_t quality = 0;
  std::string txt_mark_font;
  int32_t txt_mark_width = 0;
  int32_t txt_mark_height = 0;
  int32_t mark_rotate = 0;
  int16_t txt_mark_italic = 0;
  int16_t txt_mark_underline = 0;
  int16_t txt_mark_strikethrough = 0;
  int16_t txt_mark_bond = 0;

  BitmapSlot alt_canvas_bitmap;
  BitmapSlot canvas_bitmap;
  ContextSlot canvas_dc;
  ContextSlot source_dc;
};

// The method frame: runs `steps` under the failure trap. A trapped failure (or memory
// running out, failure 7) replaces the error text with "number:description" and gives
// false; nothing done before it is undone.
template <typename Steps>
bool RunFramed(std::string& error_text, Steps&& steps) {
  try {
    steps();
    return true;
  } catch (const Failure& failure) {
    error_text = failure.ErrorText();
  } catch (const std::bad_alloc&) {
    error_text = Failure(FailureCode::kOutOfMemory).ErrorText();
  }
  return false;
}

// Message of the methods that find no source picture (the thumbnail file output appends
// its own variant instead).
inline constexpr const char kNoSourcePicture[] = "装载文件失败,请检查原文件的合法性!";
inline constexpr const char kNoSourcePictureAppended[] = "装载文件失败,请检查原文件的合法性---!";
// Message of AddImgMark when the watermark picture is missing or does not decode.
inline constexpr const char kNoMarkPicture[] = "装载文件失败,请检查水印文件的合法性!";

}  // namespace pictora::facade
