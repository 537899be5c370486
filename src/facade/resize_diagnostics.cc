// DebugInfo and Test2: the blur engine and the colour-key mask on a picture file. Unlike
// every other method they trap nothing and leave the object's state alone; everything
// they make is released before they return or fail.
#include "base/failure.h"
#include "facade/picture_loading.h"
#include "facade/resize.h"
#include "facade/resize_output.h"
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
  raster::CFastBlur blur;
  LoadAndBlur(blur, src_file, blur_value);
  blur.OutPut(picture.dc(), 0, 0, 0, 0, 0, 0, gdi::SRCCOPY);
  blur.OutPut(static_cast<gdi::HDC>(des_dc), 0, 0, 0, 0, 0, 0, gdi::SRCCOPY);
  picture.Save(save_file);
  return 0;
}

}  // namespace pictora::facade
