// CFastBlur: the blur surface, its loaders and the blur itself.
#include <cstring>

#include "base/failure.h"
#include "base/numeric.h"
#include "raster/raster.h"

namespace pictora::raster {

uint32_t CFastBlur::DataPtr() const { return gdi::PixelToken(surface_.bitmap()); }

bool CFastBlur::CreateDib(int32_t width, int32_t height) {
  Destroy();
  header_ = gdi::MakeBitmapHeader(width, height, 32);
  width_bytes_ = CheckedMul(4, width);
  const int32_t image_size = CheckedMul(height, width_bytes_);
  header_.biSizeImage = static_cast<uint32_t>(image_size);
  // A top-down (negative height) or empty surface has no saved pixels to match it: refused
  // like a surface the layer cannot make.
  if (image_size <= 0 || height <= 0) return false;
  surface_ = gdi::MemorySurface::Create(width, height, 32);
  saved_ = surface_.ok() ? MakeZeroedBytes(static_cast<size_t>(image_size)) : ZeroedBytes();
  if (!saved_) {
    Destroy();
    return false;
  }
  return true;
}

bool CFastBlur::LoadPicture(const picture::Picture& stdpic) {
  const int32_t w = picture::HiMetricToPixels(stdpic.Width());
  const int32_t h = picture::HiMetricToPixels(stdpic.Height());
  if (!CreateDib(w, h)) return false;
  // The negative source height with the origin at the picture's height draws it upright.
  // A picture that cannot be drawn (its pixels undecodable) leaves no surface behind, so
  // that nothing reads the zeros it would hold as the picture.
  if (!stdpic.Render(hdc(), 0, 0, w, h, 0, stdpic.Height(), stdpic.Width(), -stdpic.Height())) {
    Destroy();
    return false;
  }
  const SurfacePixels surface = Surface();
  std::memcpy(saved_.get(), surface.view.top, header_.biSizeImage);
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
  return gdi::BitBlt(out_dc, x, y, width, height, hdc(), src_x, src_y, rop) != 0;
}

void CFastBlur::Destroy() {
  surface_ = gdi::MemorySurface();
  header_ = {};
  width_bytes_ = 0;
  saved_.reset();
}

CFastBlur::SurfacePixels CFastBlur::Surface() const {
  SurfacePixels pixels{surface_.Write(), {}};
  PixelView view = pixels.access.writable();
  if (view.empty()) return pixels;
  // Memory row 0 is the view's bottom row.
  if (view.bottom_up())
    view = PixelView::Of(view.Row(view.height - 1), view.width, view.height, -view.stride,
                         view.format);
  pixels.view = view;
  return pixels;
}

PixelView CFastBlur::SavedPixels() const {
  if (!saved_ || !surface_.ok()) return {};
  return PixelView::Of(saved_.get(), Width(), Height(), width_bytes_, pixels::PixelFormat::kBgrx32);
}

bool CFastBlur::FastBlur(int32_t radius) {
  if (radius < 0) throw Failure(FailureCode::kDivisionByZero);
  // The blur's tables have one entry per column: none at all is out of range.
  if (Width() <= 0) throw Failure(FailureCode::kSubscriptOutOfRange);
  const SurfacePixels surface = Surface();
  if (surface.view.empty()) throw Failure(FailureCode::kNoObject);
  switch (BoxBlur(SavedPixels(), surface.view, radius)) {
    case BlurResult::kDone:
      return true;
    case BlurResult::kOverflow:
      throw Failure(FailureCode::kOverflow);
    case BlurResult::kRefused:
      break;
  }
  throw Failure(FailureCode::kNoObject);
}

}  // namespace pictora::raster
