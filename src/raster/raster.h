// Raster utilities: the box blur engine CFastBlur, the bitmap object cImage that scripts
// create, and the colour-key mask of the diagnostic methods.
//
// Both classes own a drawing context of the drawing layer with a DIB section selected into
// it. Handles they are given (contexts, bitmaps) may be anything a script passed: the
// drawing layer refuses unknown, stale or foreign ones, so a bad handle draws nothing.
// Pixel memory is reached only through bounds-checked views, never by an address a script
// could name: DataPtr and DIBitsPtr read the drawing layer's opaque token.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/zeroed_memory.h"
#include "platform/gdi.h"
#include "platform/picture.h"
#include "raster/box_blur.h"

namespace pictora::raster {

// One off-screen 32-bit surface and a saved copy of the picture loaded into it, which
// FastBlur always reads: blurring again starts from the loaded picture.
class CFastBlur {
 public:
  CFastBlur() = default;
  CFastBlur(const CFastBlur&) = delete;
  CFastBlur& operator=(const CFastBlur&) = delete;

  int32_t Width() const { return header_.biWidth; }
  int32_t Height() const { return header_.biHeight; }
  gdi::HDC hdc() const { return surface_.hdc(); }
  uint32_t DataPtr() const;  // the token of the surface's pixels, 0 without them
  int32_t WidthBytes() const { return width_bytes_; }

  // A zeroed 32-bit surface of width x height (bottom-up) with zeroed saved pixels. 4 *
  // width or the image size past 32 bits fails with 6; False, holding nothing, when the
  // surface or the saved pixels cannot be made (a top-down or empty size included).
  bool CreateDib(int32_t width, int32_t height);
  // Loads a visible regular file through the picture services. Every failure is False
  // with the object unchanged (or as CreateDib left it); a picture whose pixels cannot be
  // drawn (undecodable data) is False with no surface left.
  bool LoadPictureFormFile(const std::string& filename);
  // The same from a picture; null is False. Failures of its steps reach the caller.
  bool LoadPictureFormPicture(const picture::Picture* stdpic);
  // BitBlt of the surface; a width or height of 0 means the surface's.
  bool OutPut(gdi::HDC out_dc, int32_t x, int32_t y, int32_t width, int32_t height, int32_t src_x,
              int32_t src_y, uint32_t rop) const;
  void Destroy();
  // The box blur of the saved pixels into the surface (reserved bytes kept). Fails with 11
  // for a negative radius and with 9 / 91 without a surface, before writing anything; with
  // 6 where 32-bit arithmetic overflows, the rows written so far staying written.
  bool FastBlur(int32_t radius);

  // The two pixel views of the blur: the saved pixels it reads (the object's own memory)
  // and the surface it writes, rows in memory order (row 0 is the bottom row). Empty
  // without a surface. The surface's view comes with the surface bitmap's lock, held
  // exclusively while `access` lives.
  struct SurfacePixels {
    gdi::PixelAccess access;
    PixelView view;
  };
  PixelView SavedPixels() const;
  SurfacePixels Surface() const;

 private:
  bool LoadPicture(const picture::Picture& stdpic);

  gdi::MemorySurface surface_;
  int32_t width_bytes_ = 0;
  gdi::BITMAPINFOHEADER header_{};
  ZeroedBytes saved_;
};

// A bitmap of 1, 4, 8 or 24 bits per pixel in a memory drawing context. The copy-making
// members make new objects and leave this one as it is.
class cImage {
 public:
  cImage() = default;
  cImage(const cImage&) = delete;
  cImage& operator=(const cImage&) = delete;

  int32_t Width() const { return info_.bmiHeader.biWidth; }
  int32_t Height() const { return info_.bmiHeader.biHeight; }
  int16_t BitCount() const { return static_cast<int16_t>(info_.bmiHeader.biBitCount); }
  gdi::HDC hdc() const { return surface_.hdc(); }
  uint32_t DIBitsPtr() const;  // the token of the pixels, 0 without them
  // Bytes per row by the bit count's rule (6 when the width's arithmetic overflows).
  int32_t BytesPerScanLine() const;

  bool Create(int32_t width, int32_t height, int16_t bit_count);
  // Copies the bitmap `picture_bitmap` (a picture's Handle). A bit count of 0 takes the
  // bitmap's own (16 becomes 24) and is written back. A picture whose pixels cannot be
  // decoded or made, or whose bitmap another context holds, is False, and the object then
  // holds no bitmap.
  bool CopyStdPicture(gdi::HBITMAP picture_bitmap, int16_t& bit_count);
  bool CopyHDC(gdi::HDC src, int32_t width, int32_t height, int16_t bit_count, int32_t src_left,
               int32_t src_top);
  bool CopyPalletHDC(gdi::HDC src);
  void PaintHDC(gdi::HDC dst, int32_t dest_left, int32_t dest_top, uint32_t rop) const;

  std::unique_ptr<cImage> Greyscale() const;
  std::unique_ptr<cImage> Resample(int32_t width, int32_t height) const;
  std::unique_ptr<cImage> Mirror(bool vertical) const;
  // Null for angles that are not 90, 180 or 270 after reduction.
  std::unique_ptr<cImage> Rotate(int32_t degrees) const;

 private:
  void DestroyDib();
  // A new object of this bit count and the given size, with this object's colour table.
  std::unique_ptr<cImage> NewLikeThis(int32_t width, int32_t height) const;

  gdi::MemorySurface surface_;
  gdi::BITMAPINFO256 info_{};
  gdi::RGBQUAD scratch_[256]{};
};

// Draws onto dest_dc at (0, 0) a width x height mask of src_dc's pixels: black where the
// pixel word 0x00RRGGBB equals key, white elsewhere.
void ColorKeyMask(gdi::HDC dest_dc, int32_t width, int32_t height, gdi::HDC src_dc, uint32_t key);

}  // namespace pictora::raster
