// DebugInfo and Test2: the blur engine and the colour-key mask on a picture file. Unlike
// every other method they trap nothing and leave the object's state alone; everything
// they make is released before they return or fail.
#include "base/failure.h"
#include "facade/picture_loading.h"
#include "facade/resize.h"
#include "facade/resize_output.h"
#include "raster/box_blur.h"
#include "raster/raster.h"

namespace pictora::facade {
namespace {

// The picture of srcFile with its bitmap selected into a memory context of its own.
class SelectedPicture {
 public:
  explicit SelectedPicture(const std::string& src_file)
      : picture_(PictureFromBytes(ReadFileBytes(src_file))) {
    // No picture: the first use of it fails, before anything is drawn or written.
    if (!picture_) throw Failure(FailureCode::kNoObject);
    selected_ = gdi::MemorySurface::Wrap(picture_->Handle());
  }

  gdi::HDC dc() const { return selected_.hdc(); }
  gdi::HBITMAP bitmap() const { return picture_->Handle(); }
  SourceSize Size() const { return BitmapSize(picture_->Handle()); }
  // The saver replaces a file (or a link, as a link) whole, never anything else (75).
  void Save(const std::string& save_file) const { picture_->SaveAsBitmapFile(save_file); }

 private:
  picture::PicturePtr picture_;
  gdi::MemorySurface selected_;
};

// A blur surface loaded afresh from srcFile and blurred. A picture the loader cannot draw
// is no picture (91), before anything is written.
void LoadAndBlur(raster::CFastBlur& blur, const std::string& src_file, int32_t blur_value) {
  if (!blur.LoadPictureFormFile(src_file)) throw Failure(FailureCode::kNoObject);
  blur.FastBlur(blur_value);
}

// Test2's blur in the picture's own rows, where the engine's surface would hold exactly
// those pixels (a bitmap picture drawn at its own size) and would be drawn nowhere else
// (no context given): then no 32-bit surface and saved copy of the picture's size are
// made. The file is loaded as the engine loads it, so the same files are refused (91).
// False when this does not apply (nothing of the picture is then relied on: the engine's
// path draws over all of it).
bool BlurInPlace(const SelectedPicture& picture, const std::string& src_file, int32_t des_dc,
                 int32_t blur_value) {
  if (des_dc != 0) return false;
  const SourceSize size = picture.Size();
  try {
    const picture::PicturePtr loaded = picture::LoadPictureFromPath(src_file);
    if (loaded == nullptr) throw Failure(FailureCode::kNoObject);
    if (loaded->Type() != picture::PICTYPE_BITMAP ||
        picture::HiMetricToPixels(loaded->Width()) != size.width ||
        picture::HiMetricToPixels(loaded->Height()) != size.height) {
      return false;
    }
  } catch (const Failure&) {
    throw Failure(FailureCode::kNoObject);
  }
  // Pixels that cannot be decoded or held: the engine's loader refuses them too.
  const gdi::PixelAccess rows = gdi::PixelAccess::Write(picture.bitmap());
  if (!rows.ok()) throw Failure(FailureCode::kNoObject);
  if (blur_value < 0) throw Failure(FailureCode::kDivisionByZero);
  return raster::BoxBlurInPlace(rows.writable(), blur_value) == raster::BlurResult::kDone;
}

}  // namespace

int32_t Resize::DebugInfo(const std::string& src_file, const std::string& save_file,
                          int32_t cr_mask, int32_t des_dc, int32_t blur_value) {
  SelectedPicture picture(src_file);
  const SourceSize size = picture.Size();
  raster::ColorKeyMask(picture.dc(), size.width, size.height, picture.dc(),
                       static_cast<uint32_t>(cr_mask));
  raster::CFastBlur blur;
  LoadAndBlur(blur, src_file, blur_value);
  blur.OutPut(static_cast<gdi::HDC>(des_dc), 0, 0, 0, 0, 0, 0, gdi::SRCCOPY);
  picture.Save(save_file);
  return 0;
}

int32_t Resize::Test2(const std::string& src_file, const std::string& save_file,
                      int32_t /*cr_mask*/, int32_t des_dc, int32_t blur_value) {
  SelectedPicture picture(src_file);
  if (BlurInPlace(picture, src_file, des_dc, blur_value)) {
    picture.Save(save_file);
    return 0;
  }
  raster::CFastBlur blur;
  LoadAndBlur(blur, src_file, blur_value);
  blur.OutPut(picture.dc(), 0, 0, 0, 0, 0, 0, gdi::SRCCOPY);
  blur.OutPut(static_cast<gdi::HDC>(des_dc), 0, 0, 0, 0, 0, 0, gdi::SRCCOPY);
  picture.Save(save_file);
  return 0;
}

}  // namespace pictora::facade
