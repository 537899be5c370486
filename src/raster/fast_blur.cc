// CFastBlur: the blur surface, its loaders and the blur itself.
#include <cstring>

#include "base/failure.h"
#include "base/numeric.h"
#include "base/simd_policy.h"
#include "raster/raster.h"

namespace pictora::raster {

uint32_t CFastBlur::DataPtr() const { return bits_ ? gdi::PixelToken(surface_) : 0; }

bool CFastBlur::CreateDib(int32_t width, int32_t height) {
  Destroy();
  hdc_ = gdi::CreateCompatibleDC(0);
  if (hdc_ == 0) return false;
  header_ = {};
  header_.biSize = sizeof(gdi::BITMAPINFOHEADER);
  header_.biWidth = width;
  header_.biHeight = height;
  header_.biPlanes = 1;
  header_.biBitCount = 32;
  header_.biCompression = gdi::BI_RGB;
  width_bytes_ = CheckedMul(4, width);
  const int32_t image_size = CheckedMul(height, width_bytes_);
  header_.biSizeImage = static_cast<uint32_t>(image_size);
  // A top-down (negative height) or empty surface has no saved pixels to match it: refused
  // like a surface the layer cannot make.
  if (image_size <= 0 || height <= 0) return false;
  void* bits = nullptr;
  surface_ = gdi::CreateDIBSection(hdc_, reinterpret_cast<const gdi::BITMAPINFO*>(&header_),
                                   gdi::DIB_RGB_COLORS, &bits, 0, 0);
  if (surface_ == 0) return false;
  previous_ = gdi::SelectObject(hdc_, surface_);
  saved_ = MakeZeroedBytes(static_cast<size_t>(image_size));
  if (!saved_) {
    Destroy();
    return false;
  }
  bits_ = static_cast<uint8_t*>(bits);
  return true;
}

bool CFastBlur::LoadPicture(const picture::Picture& stdpic) {
  const int32_t w = picture::HiMetricToPixels(stdpic.Width());
  const int32_t h = picture::HiMetricToPixels(stdpic.Height());
  if (!CreateDib(w, h)) return false;
  // The negative source height with the origin at the picture's height draws it upright.
  stdpic.Render(hdc_, 0, 0, w, h, 0, stdpic.Height(), stdpic.Width(), -stdpic.Height());
  std::memcpy(saved_.get(), bits_, header_.biSizeImage);
  return true;
}

bool CFastBlur::LoadPictureFormFile(const std::string& filename) {
  try {
    const picture::PicturePtr stdpic = picture::LoadPictureFromPath(filename);
    return stdpic != nullptr && LoadPicture(*stdpic);
  } catch (const Failure&) {
    return false;
  }
}

bool CFastBlur::LoadPictureFormPicture(const picture::Picture* stdpic) {
  return stdpic != nullptr && LoadPicture(*stdpic);
}

bool CFastBlur::OutPut(gdi::HDC out_dc, int32_t x, int32_t y, int32_t width, int32_t height,
                       int32_t src_x, int32_t src_y, uint32_t rop) const {
  if (width == 0) width = Width();
  if (height == 0) height = Height();
  return gdi::BitBlt(out_dc, x, y, width, height, hdc_, src_x, src_y, rop) != 0;
}

void CFastBlur::Destroy() {
  if (hdc_ != 0) {
    if (surface_ != 0) {
      gdi::SelectObject(hdc_, previous_);
      gdi::DeleteObject(surface_);
    }
    gdi::DeleteDC(hdc_);
    header_.biBitCount = 0;
    header_.biWidth = 0;
    header_.biHeight = 0;
    header_.biSizeImage = 0;
  }
  hdc_ = 0;
  surface_ = 0;
  previous_ = 0;
  bits_ = nullptr;
  width_bytes_ = 0;
  saved_.reset();
}

ConstBgrx32 CFastBlur::SavedPixels() const {
  if (!bits_) return {};
  return {saved_.get(), Width(), Height(), width_bytes_};
}

MutableBgrx32 CFastBlur::Surface() const {
  if (!bits_) return {};
  return {bits_, Width(), Height(), width_bytes_};
}

bool CFastBlur::FastBlur(int32_t radius) {
  if (radius < 0) throw Failure(FailureCode::kDivisionByZero);
  // The blur's tables have one entry per column: none at all is out of range.
  if (Width() <= 0) throw Failure(FailureCode::kSubscriptOutOfRange);
  if (!bits_) throw Failure(FailureCode::kNoObject);
  if (BoxBlur(SavedPixels(), Surface(), radius, !ScalarKernelsForced()) != BlurResult::kDone) {
    throw Failure(FailureCode::kOverflow);
  }
  return true;
}

}  // namespace pictora::raster
