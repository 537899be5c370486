// Phone-photo fixtures made by the tests: HEIC and AVIF files written with libheif's
// encoders, colour profiles built with lcms2 and embedded into JPEG, PNG and WebP files,
// animated WebP files, and lcms2's own conversion to sRGB to check the readers against.
#pragma once

#include <string>
#include <vector>

#include "platform/picture/image.h"
#include "platform/picture/picture_fixtures.h"

namespace pictora::picture::fixtures {

struct HeifOptions {
  bool avif = false;    // AV1 (aom) instead of HEVC (x265)
  int orientation = 1;  // 1-8 as EXIF counts them, written as irot/imir boxes
  int bit_depth = 8;    // 8, or 10 (from 16-bit samples)
  int quality = 95;
  bool lossless = false;     // R,G,B planes coded losslessly (no YCbCr): exact pixels
  std::vector<uint8_t> icc;  // a colour profile (a prof colr box)
  int nclx_primaries = 0;    // non-zero: an nclx colr box with these primaries and
  int nclx_transfer = 13;    // this transfer (H.273 codes)
};
// The picture as stored (before the orientation); alpha(x, y) < 0 means no alpha.
Bytes WriteHeif(const HeifOptions& options, int width, int height, const PixelFn& pixel,
                const std::function<int(int x, int y)>& alpha);

// The primary image as libheif decodes it (turned and mirrored by libheif, 8 bits, alpha
// over white, no colour profile applied): the reference the AVIF reader's pixels are
// compared with.
Image LibheifPixels(const Bytes& file);

// An AVIF written by avifenc from a PNG with the given options (avifenc's own choices
// besides: its chroma subsampling, range and matrix).
Bytes Avifenc(const Bytes& png, const std::string& options);
// A 10-bit 4:4:4 AVIF written by avifenc from a PNG (aom cannot be given 10-bit R,G,B
// through libheif).
inline Bytes AvifencTenBit(const Bytes& png) {
  return Avifenc(png, "-d 10 -y 444 --min 0 --max 4");
}

// ICC profiles built by lcms2: Display P3 (P3 primaries, D65, sRGB's curve); sRGB written
// out by lcms2 (colorimetrically sRGB, not byte for byte any camera's); and a CMYK profile
// of made-up inks (tables from CMYK to Lab).
Bytes DisplayP3Profile();
Bytes SrgbProfile();
Bytes CmykProfile();

// The JPEG with its profile in APP2 segments (split into `parts` of about equal size).
Bytes WithJpegIcc(const Bytes& jpeg, const Bytes& icc, int parts = 1);
// The PNG with one more chunk after IHDR; `data` as the chunk holds it.
Bytes WithPngChunk(const Bytes& png, const std::string& type, const Bytes& data);
// An iCCP chunk's data for the profile (named, zlib-compressed).
Bytes PngIccpData(const Bytes& icc);
// The WebP with an ICCP chunk, or with a chunk of another kind libwebpmux places (EXIF,
// "XMP ").
Bytes WithWebpIcc(const Bytes& webp, const Bytes& icc);
Bytes WithWebpChunk(const Bytes& webp, const char* fourcc, const Bytes& data);
// An animated WebP of two frames on a width x height canvas: frame(i)(x, y) < 0 alpha
// leaves a pixel transparent. Lossless.
Bytes WriteAnimatedWebp(int width, int height, const std::vector<PixelFn>& frames,
                        const std::vector<std::function<int(int x, int y)>>& alphas);

// lcms2's conversion (perceptual intent) of every pixel of a B,G,R picture (or of C,M,Y,K
// pixels, `inverted` as Adobe stores them) from `icc` to sRGB.
Image LcmsToSrgb(const Image& bgr, const Bytes& icc);
std::vector<Bgr> LcmsCmykToSrgb(const std::vector<uint8_t>& cmyk, const Bytes& icc, bool inverted);

// A GIF of one frame with a global colour table, its LZW codes starting at
// `min_code_size` bits whatever the table's size (giflib's writer always starts them at
// the table's own depth).
Bytes WriteGifWithCodeSize(int width, int height, const std::vector<Bgr>& palette,
                           const std::function<uint8_t(int x, int y)>& index, int min_code_size);

// Largest difference of any channel between two pictures of the same size.
int MaxDifference(const Image& a, const Image& b);

}  // namespace pictora::picture::fixtures
