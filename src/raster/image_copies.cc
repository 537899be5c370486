// cImage's copy-making members: each makes a new object and leaves this one as it is.
#include "raster/raster.h"

namespace pictora::raster {

std::unique_ptr<cImage> cImage::NewLikeThis(int32_t width, int32_t height) const {
  auto copy = std::make_unique<cImage>();
  copy->Create(width, height, BitCount());
  if (BitCount() != 24) copy->CopyPalletHDC(hdc());
  return copy;
}

std::unique_ptr<cImage> cImage::Greyscale() const {
  // The 8-bit grey ramp: each colour becomes its nearest grey entry in the transfer.
  auto grey = std::make_unique<cImage>();
  grey->Create(Width(), Height(), 8);
  gdi::BitBlt(grey->hdc(), 0, 0, Width(), Height(), hdc(), 0, 0, gdi::SRCCOPY);
  return grey;
}

std::unique_ptr<cImage> cImage::Resample(int32_t width, int32_t height) const {
  auto copy = NewLikeThis(width, height);
  if (width == Width() && height == Height()) {
    gdi::BitBlt(copy->hdc(), 0, 0, width, height, hdc(), 0, 0, gdi::SRCCOPY);
  } else {
    if (gdi::SetStretchBltMode(copy->hdc(), gdi::HALFTONE) == 0) {
      gdi::SetStretchBltMode(copy->hdc(), gdi::COLORONCOLOR);
    }
    gdi::StretchBlt(copy->hdc(), 0, 0, width, height, hdc(), 0, 0, Width(), Height(), gdi::SRCCOPY);
  }
  return copy;
}

std::unique_ptr<cImage> cImage::Mirror(bool vertical) const {
  const int32_t w = Width();
  const int32_t h = Height();
  auto copy = NewLikeThis(w, h);
  // Where the source's upper-left, upper-right and lower-left corners go.
  const gdi::POINT top_bottom[3] = {{0, h}, {w, h}, {0, 0}};
  const gdi::POINT left_right[3] = {{w, 0}, {0, 0}, {w, h}};
  gdi::PlgBlt(copy->hdc(), vertical ? top_bottom : left_right, hdc(), 0, 0, w, h, 0, 0, 0);
  return copy;
}

std::unique_ptr<cImage> cImage::Rotate(int32_t degrees) const {
  int32_t d = degrees % 360;
  if (d < 0) d += 360;
  const int32_t w = Width();
  const int32_t h = Height();
  gdi::POINT corners[3];
  switch (d) {
    case 90:  // a quarter turn counter-clockwise
      corners[0] = {0, w}, corners[1] = {0, 0}, corners[2] = {h, w};
      break;
    case 180:
      corners[0] = {w, h}, corners[1] = {0, h}, corners[2] = {w, 0};
      break;
    case 270:  // a quarter turn clockwise
      corners[0] = {h, 0}, corners[1] = {h, w}, corners[2] = {0, 0};
      break;
    default:
      return nullptr;
  }
  auto copy = d == 180 ? NewLikeThis(w, h) : NewLikeThis(h, w);
  gdi::PlgBlt(copy->hdc(), corners, hdc(), 0, 0, w, h, 0, 0, 0);
  return copy;
}

}  // namespace pictora::raster
