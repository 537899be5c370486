// Picture services: decoding picture files into reference-counted picture objects whose
// bitmap lives in the drawing layer, and saving a picture as a bitmap file.
//
// Formats are recognised by their bytes: BMP, JPEG, GIF (first frame), ICO/CUR (largest
// entry), PNG, WebP (an animation's first frame), HEIC and AVIF (the primary image), and
// metafiles (WMF, with or without the placeable header, and EMF), played at their header's
// size at 96 dots per inch onto white (Type 2 or 4; Render plays them at the size drawn).
// Every decoded picture is a 24-bit bitmap; transparency is composited over white; the
// EXIF orientation of a JPEG, PNG (eXIf chunk) or WebP (EXIF chunk) is applied. Pictures
// over the process's pixel limit (256 million unless lowered), or whose header claims more
// data than the bytes hold, are refused. A picture is made from its header alone; its
// pixels are decoded on first use, and when they then prove undecodable (corrupt or
// cut-short data) its bitmap has none and gdi::PixelsFailureOf says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/bitmap_pixels.h"
#include "platform/gdi.h"

namespace pictora::picture {

constexpr int16_t PICTYPE_BITMAP = 1;
constexpr int16_t PICTYPE_METAFILE = 2;
constexpr int16_t PICTYPE_ENHMETAFILE = 4;

class Picture {
 public:
  virtual ~Picture() = default;
  // The picture's 24-bit bitmap in the drawing layer's table (owned by the picture).
  virtual gdi::HBITMAP Handle() const = 0;
  // Extent in HIMETRIC units (hundredths of a millimetre) at 96 dots per inch.
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  virtual int16_t Type() const = 0;
  // Draws the source rectangle (HIMETRIC, y up from the bottom as the platform counts it; a
  // negative cySrc draws upright) into the destination rectangle (pixels) of `hdc`.
  virtual bool Render(gdi::HDC hdc, int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t xSrc,
                      int32_t ySrc, int32_t cxSrc, int32_t cySrc) const = 0;
  // Writes the bitmap as a 24-bit BMP file; throws the file Failure when it cannot.
  virtual void SaveAsBitmapFile(const std::string& path) const = 0;
};

using PicturePtr = std::shared_ptr<Picture>;

// A picture from the bytes of a picture file, or nullptr when its header is none we read
// (or memory runs out). Never throws.
PicturePtr LoadPictureFromBytes(std::span<const uint8_t> bytes);
// The same for bytes the picture shares instead of copying: they stay alive, unchanged,
// while its pixels may still be decoded from them. Null bytes give no picture.
using SharedBytes = std::shared_ptr<const std::vector<uint8_t>>;
PicturePtr LoadPictureFromShared(SharedBytes bytes);

// Decoded pixels kept from one picture of a file's bytes for the next pictures made from
// the same bytes, so that an owner that draws one loaded file many times decodes it at
// most twice at a scale. The first decode of the bytes keeps nothing (an owner that uses
// its file once needs no more memory than before); from the second on, what is decoded
// whole is kept. It holds at most one scale, the largest made so far: the whole picture,
// or a reduced decode at 1/2, 1/4 or 1/8 (a reduced decode is never derived from the
// whole, so every picture sees the pixels a fresh decode would give). What is kept was
// decoded under the limits in force now and fits the bitmap limit; a change of the limits
// drops it. Pixels that a picture still reads stay alive with it after Clear. Thread-safe;
// each owner has its own, so nothing is shared between owners.
class KeptPixels {
 public:
  struct Rows;  // 24-bit rows of one scale (platform/picture/kept_pixels.h)

  KeptPixels();
  ~KeptPixels();
  KeptPixels(const KeptPixels&) = delete;
  KeptPixels& operator=(const KeptPixels&) = delete;

  void Clear();
  // The scale kept (1, 2, 4 or 8; 0 when nothing is) and its memory in bytes.
  uint32_t denominator() const;
  uint64_t bytes() const;

  // For the pictures that use it: the rows kept for `bytes` at 1/denominator, or null.
  std::shared_ptr<const Rows> Find(const SharedBytes& bytes, uint32_t denominator);
  // Whether rows of `bytes` decoded at 1/denominator now would be kept: not on the bytes'
  // first decode, nor when as large a scale is kept already.
  bool WouldKeep(const SharedBytes& bytes, uint32_t denominator);
  // Counts a decode of `bytes` that ran (whole, reduced, in bands, kept or not).
  void CountDecode(const SharedBytes& bytes);
  // Keeps `rows` of `bytes` unless as large a scale of them is kept, dropping what was
  // kept before.
  void Offer(const SharedBytes& bytes, std::shared_ptr<const Rows> rows);

 private:
  void ForBytesLocked(const SharedBytes& bytes);
  bool LargerLocked(uint32_t denominator) const;

  mutable std::mutex mutex_;
  SharedBytes bytes_;
  uint32_t decodes_ = 0;  // of bytes_
  std::shared_ptr<const Rows> rows_;
};
// Whether a picture made with KeptPixels may keep what it decodes whole, or only reuse what
// is kept: a picture that will be drawn on in place keeps nothing, since keeping would take
// a second copy of its pixels.
enum class Keeping : uint8_t { kKeepAndReuse, kReuseOnly };
// LoadPictureFromShared whose pixels come from `kept` where it holds them, and that puts
// there what it decodes whole, as `keeping` says.
PicturePtr LoadPictureFromShared(SharedBytes bytes, const std::shared_ptr<KeptPixels>& kept,
                                 Keeping keeping);
// The same from a file path (nullptr when missing, unreadable, too large for
// files::ReadPictureFile or not a picture).
PicturePtr LoadPictureFromPath(const std::string& path);

// A picture with its transparency kept: B, G, R, A bytes per pixel, rows top-down and
// 4 * width bytes apart, alpha 0 fully transparent to 255 opaque.
struct AlphaPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> bgra;
  const uint8_t* Row(int32_t y) const { return bgra.data() + static_cast<size_t>(y) * width * 4; }
};
// A PNG's pixels with their alpha, for drawing a PNG over a picture: palette transparency
// and grey with alpha expanded, alpha 255 where the file has none, 16-bit samples rounded
// to 8 bits. nullopt for bytes that are no PNG we read whole, or a picture over the pixel
// limit. Memory running out throws std::bad_alloc.
std::optional<AlphaPicture> DecodePngKeepingAlpha(std::span<const uint8_t> bytes);

// What the image pipeline reads of a picture file before it decodes: the format's name
// ("bmp", "jpeg", "gif", "png", "webp", "ico", "cur", "heic", "avif", "wmf", "emf"), the size as
// shown (after a JPEG's EXIF orientation) and, for formats whose header tells it (PNG, WebP, JPEG,
// BMP), whether the pixels carry transparency. nullopt for bytes that are no picture we read. The
// size is the header's, whatever the limits.
struct PictureHeader {
  std::string format;
  int32_t width = 0;
  int32_t height = 0;
  std::optional<bool> has_alpha;
};
std::optional<PictureHeader> ReadPictureHeader(std::span<const uint8_t> bytes);

// A picture's pixels for the image pipeline, its transparency kept: R,G,B (channels 3) or
// R,G,B,A (channels 4, alpha 0 fully transparent) bytes, rows top-down and tightly packed.
// PNG, WebP, GIF, ICO/CUR, HEIC and AVIF keep their alpha (channels 4 when the file has
// transparency); JPEG and BMP come as R,G,B. Colour profiles and orientations are applied
// as LoadPictureFromBytes applies them.
struct PipelinePixels {
  int32_t width = 0;
  int32_t height = 0;
  uint8_t channels = 3;
  std::vector<uint8_t> data;
};
// Decodes the whole picture; a JPEG at 1/jpeg_denominator (1, 2, 4 or 8: libjpeg's
// reduced size, ceil(side / denominator)). nullopt for bytes that are no picture, damaged
// data or a picture over the pixel limit; memory running out throws std::bad_alloc.
std::optional<PipelinePixels> DecodeForPipeline(std::span<const uint8_t> bytes,
                                                uint32_t jpeg_denominator = 1);

// Pixels <-> HIMETRIC at 96 dots per inch (2540 per inch), rounded half to even.
// HiMetricToPixels computes himetric * 1440 in 32 bits (failure 6 past 1,491,308), then
// divides by 2540 and by the screen's 15 twips per pixel.
int32_t PixelsToHiMetric(int32_t pixels);
int32_t HiMetricToPixels(int32_t himetric);

}  // namespace pictora::picture
