// AVIF through libavif with dav1d: the primary image, its clean aperture cut out, then
// turned and mirrored as its irot and imir boxes say (libavif only reports them), alpha
// composited over white, converted to sRGB when its colour description asks. The boxes'
// declared sizes are checked before libavif reads them (heif_boxes.h), libavif's own
// limits are set from the resource limits, and the decoded picture must be the size the
// header declared. With limits.size_only the size comes from the boxes alone.
#include <avif/avif.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "platform/picture.h"
#include "platform/picture/colour_profile.h"
#include "platform/picture/heif_boxes.h"
#include "platform/picture/orientation.h"
#include "platform/picture/readers.h"
#include "platform/picture/yuv_rows.h"

namespace pictora::picture {
namespace {

struct DecoderDestroy {
  void operator()(avifDecoder* d) const { avifDecoderDestroy(d); }
};
struct ImageDestroy {
  void operator()(avifImage* i) const { avifImageDestroy(i); }
};
using DecoderPtr = std::unique_ptr<avifDecoder, DecoderDestroy>;
using ImagePtr = std::unique_ptr<avifImage, ImageDestroy>;

// The EXIF orientation (1-8) that a turn of `angle` quarter turns counter-clockwise (irot)
// followed by a mirroring (imir: mode 0 exchanges top and bottom, mode 1 left and right)
// amounts to; the boxes apply in that order.
int OrientationOf(const avifImage& image) {
  static constexpr int kTurned[4] = {1, 8, 3, 6};
  static constexpr int kMirrored[2][4] = {{4, 5, 2, 7}, {2, 7, 4, 5}};
  const int angle = (image.transformFlags & AVIF_TRANSFORM_IROT) != 0 ? image.irot.angle & 3 : 0;
  if ((image.transformFlags & AVIF_TRANSFORM_IMIR) == 0) return kTurned[angle];
  return kMirrored[image.imir.mode & 1][angle];
}

// The file's boxes parsed (the bytes must outlive the result), and how its picture shows.
struct Primary {
  DecoderPtr decoder;
  uint32_t coded_width = 0, coded_height = 0;  // the coded picture the header declares
  avifCropRect crop{};                         // its clean aperture
  int orientation = 1;
  int32_t width = 0, height = 0;  // as shown
};

std::optional<Primary> OpenPrimary(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
  if (!IsAvif(bytes) || !DeclaredSizesFitTheBoxes(bytes, limits) || !Av1SizesMatchTheBoxes(bytes))
    return std::nullopt;
  Primary p;
  p.decoder.reset(avifDecoderCreate());
  if (!p.decoder) throw std::bad_alloc();
  avifDecoder& d = *p.decoder;
  d.codecChoice = AVIF_CODEC_CHOICE_DAV1D;
  // One thread, as every other reader: a server decodes many pictures at once.
  d.maxThreads = 1;
  d.requestedSource = AVIF_DECODER_SOURCE_PRIMARY_ITEM;
  d.imageSizeLimit = static_cast<uint32_t>(
      std::clamp<uint64_t>(limits.max_pixels, 1, AVIF_DEFAULT_IMAGE_SIZE_LIMIT));
  d.imageDimensionLimit = 65535;  // what a bitmap can hold a side
  d.ignoreExif = AVIF_TRUE;
  d.ignoreXMP = AVIF_TRUE;
  // Files of older encoders lack a pixi box or an alpha plane's ispe, and are read all the
  // same; a clean aperture that is no valid crop is refused.
  d.strictFlags = AVIF_STRICT_CLAP_VALID;
  if (avifDecoderSetIOMemory(&d, bytes.data(), bytes.size()) != AVIF_RESULT_OK) return std::nullopt;
  const avifResult parsed = avifDecoderParse(&d);
  if (parsed == AVIF_RESULT_OUT_OF_MEMORY) throw std::bad_alloc();
  if (parsed != AVIF_RESULT_OK || d.image == nullptr) return std::nullopt;
  const avifImage& image = *d.image;
  p.coded_width = image.width, p.coded_height = image.height;
  if (!SizeAllowed(p.coded_width, p.coded_height, limits)) return std::nullopt;
  p.crop = avifCropRect{0, 0, image.width, image.height};
  if ((image.transformFlags & AVIF_TRANSFORM_CLAP) != 0) {
    avifDiagnostics diagnostics{};
    if (!avifCropRectConvertCleanApertureBox(&p.crop, &image.clap, image.width, image.height,
                                             image.yuvFormat, &diagnostics)) {
      return std::nullopt;
    }
  }
  p.orientation = OrientationOf(image);
  const bool swap = SwapsSides(p.orientation);
  p.width = static_cast<int32_t>(swap ? p.crop.height : p.crop.width);
  p.height = static_cast<int32_t>(swap ? p.crop.width : p.crop.height);
  if (!SizeAllowed(p.width, p.height, limits)) return std::nullopt;
  return p;
}

// libavif 0.11 ends the process when an allocation of its own fails (dav1d's pictures
// fail cleanly): before the decode, the most it and dav1d take is asked for once, so that
// a picture memory cannot hold fails as running out of memory does. Three planes and an
// alpha plane of up to 16 bits a sample, twice (the decoder's pictures and libavif's grid
// canvas). The block is never touched.
void RequireDecodeMemory(const Primary& p) {
  const size_t bytes = static_cast<size_t>(p.coded_width) * p.coded_height * 4 * 2 * 2;
  void* block = std::malloc(bytes);
  std::free(block);
  if (block == nullptr) throw std::bad_alloc();
}

// Decodes the coded picture; false when the stream is damaged or its picture is not the
// coded size and depth the header declared.
bool DecodeCoded(const Primary& p) {
  RequireDecodeMemory(p);
  const avifResult decoded = avifDecoderNextImage(p.decoder.get());
  if (decoded == AVIF_RESULT_OUT_OF_MEMORY) throw std::bad_alloc();
  const avifImage* image = p.decoder->image;
  return decoded == AVIF_RESULT_OK && image != nullptr && image->width == p.coded_width &&
         image->height == p.coded_height && image->yuvPlanes[AVIF_CHAN_Y] != nullptr &&
         (image->depth == 8 || image->depth == 10 || image->depth == 12);
}

// The primaries libavif knows by their code (H.273); for others it would answer BT.709's.
bool KnownPrimaries(avifColorPrimaries code) {
  static constexpr int kKnown[] = {1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 22};
  return std::find(std::begin(kKnown), std::end(kKnown), static_cast<int>(code)) !=
         std::end(kKnown);
}

// The ICC profile the file carries, or one built from its nclx description (or, without
// one, the coded stream's).
std::vector<uint8_t> ProfileOf(const avifImage& image) {
  if (image.icc.size > 0) return {image.icc.data, image.icc.data + image.icc.size};
  if (!KnownPrimaries(image.colorPrimaries)) return {};
  float v[8];  // red, green, blue, white: x and y each
  avifColorPrimariesGetValues(image.colorPrimaries, v);
  const Chromaticities c{v[6], v[7], v[0], v[1], v[2], v[3], v[4], v[5]};
  return CicpProfile(c, image.transferCharacteristics);
}

// Rows of the shown picture are made a band of coded rows at a time, so that no R,G,B copy
// of the whole picture is ever made. An even number, so that a band of a 4:2:0 picture
// starts on a row of chroma.
constexpr uint32_t kBandRows = 32;

// Where a band of shown rows `first` to `first + count` of the cut picture lands in `out`,
// as `out`'s view: turned orientations take a run of its columns, the others of its rows,
// counted from the far side when the turn reverses them.
pixels::PixelView BandTarget(const pixels::PixelView& out, int orientation, uint32_t total,
                             uint32_t first, uint32_t count, size_t pixel_bytes) {
  const bool reversed =
      orientation == 3 || orientation == 4 || orientation == 6 || orientation == 7;
  const auto at = static_cast<ptrdiff_t>(reversed ? total - first - count : first);
  pixels::PixelView v = out;
  if (SwapsSides(orientation)) {
    v.top += at * static_cast<ptrdiff_t>(pixel_bytes);
    v.width = static_cast<int32_t>(count);
  } else {
    v.top += at * out.stride;
    v.height = static_cast<int32_t>(count);
  }
  return v;
}

// The weights when the row kernels convert the decoded picture as libavif would (8-bit
// colour with no alpha, a matrix of luma weights, chroma that starts on the cut's first
// column); nothing when libavif itself converts it.
std::optional<YuvWeights> KernelWeights(const Primary& p, bool alpha) {
  const avifImage& image = *p.decoder->image;
  const bool subsampled_x =
      image.yuvFormat == AVIF_PIXEL_FORMAT_YUV420 || image.yuvFormat == AVIF_PIXEL_FORMAT_YUV422;
  if (alpha || image.depth != 8 || (!subsampled_x && image.yuvFormat != AVIF_PIXEL_FORMAT_YUV444) ||
      (subsampled_x && p.crop.x % 2 != 0) ||
      (image.yuvFormat == AVIF_PIXEL_FORMAT_YUV420 && p.crop.y % 2 != 0)) {
    return std::nullopt;
  }
  return WeightsOf(image.matrixCoefficients, image.yuvRange == AVIF_RANGE_FULL);
}

// Rows `first` to `first + count` of the clean aperture through the row kernels into B,G,R
// rows `stride` bytes apart from `to`.
void KernelRows(const Primary& p, const YuvWeights& w, uint32_t first, uint32_t count, uint8_t* to,
                ptrdiff_t stride) {
  const avifImage& image = *p.decoder->image;
  const YuvPlanes planes{image.yuvPlanes[AVIF_CHAN_Y],
                         image.yuvPlanes[AVIF_CHAN_U],
                         image.yuvPlanes[AVIF_CHAN_V],
                         image.yuvRowBytes[AVIF_CHAN_Y],
                         image.yuvRowBytes[AVIF_CHAN_U],
                         image.yuvRowBytes[AVIF_CHAN_V],
                         image.yuvFormat == AVIF_PIXEL_FORMAT_YUV444 ? 0 : 1,
                         image.yuvFormat == AVIF_PIXEL_FORMAT_YUV420 ? 1 : 0};
  YuvRowsToBgr(ChosenYuvKernels(), planes, w, p.crop.x, p.crop.width, p.crop.y + first, count, to,
               stride);
}

// Converts the decoded picture's clean aperture to 8-bit B,G,R (`alpha`: B,G,R,A, the
// colours not premultiplied) a band at a time, hands `put` each band (its view and the
// shown rows it holds). False when libavif cannot convert it.
template <typename Put>
bool ConvertBands(const Primary& p, bool alpha, Put put) {
  const avifImage& image = *p.decoder->image;
  const ImagePtr band(avifImageCreateEmpty());
  if (!band) throw std::bad_alloc();
  const std::optional<YuvWeights> weights = KernelWeights(p, alpha);
  const size_t pixel_bytes = alpha ? 4 : 3;
  const uint32_t rows = std::min(kBandRows, p.crop.height);
  std::vector<uint8_t> pixels(static_cast<size_t>(p.crop.width) * pixel_bytes * rows);
  for (uint32_t first = 0; first < p.crop.height; first += rows) {
    const uint32_t count = std::min(rows, p.crop.height - first);
    const auto row_bytes = static_cast<ptrdiff_t>(p.crop.width * pixel_bytes);
    const auto view = pixels::PixelView::Of(
        pixels.data(), static_cast<int32_t>(p.crop.width), static_cast<int32_t>(count), row_bytes,
        alpha ? pixels::PixelFormat::kBgrx32 : pixels::PixelFormat::kBgr24);
    if (weights) {
      KernelRows(p, *weights, first, count, pixels.data(), row_bytes);
      put(view, first, count);
      continue;
    }
    const avifCropRect rect{p.crop.x, p.crop.y + first, p.crop.width, count};
    if (avifImageSetViewRect(band.get(), &image, &rect) != AVIF_RESULT_OK) return false;
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, band.get());
    rgb.depth = 8;
    rgb.format = alpha ? AVIF_RGB_FORMAT_BGRA : AVIF_RGB_FORMAT_BGR;
    // Each pixel takes the chroma sample it lies on: bands then join without a seam.
    rgb.chromaUpsampling = AVIF_CHROMA_UPSAMPLING_NEAREST;
    rgb.avoidLibYUV = AVIF_TRUE;
    rgb.alphaPremultiplied = AVIF_FALSE;
    rgb.pixels = pixels.data();
    rgb.rowBytes = static_cast<uint32_t>(row_bytes);
    const avifResult converted = avifImageYUVToRGB(band.get(), &rgb);
    if (converted == AVIF_RESULT_OUT_OF_MEMORY) throw std::bad_alloc();
    if (converted != AVIF_RESULT_OK) return false;
    put(view, first, count);
  }
  return true;
}

bool HasAlpha(const Primary& p) {
  return p.decoder->alphaPresent && p.decoder->image->alphaPlane != nullptr;
}

// Converts `out` to sRGB where the file's colour description asks; true.
bool ConvertedToSrgb(const Primary& p, const pixels::PixelView& out) {
  if (const ColourTransformPtr transform =
          TransformToSrgb(ProfileOf(*p.decoder->image), ColourInput::kBgr)) {
    transform->ConvertRows(out);
  }
  return true;
}

// Decodes the primary image into `out` (24 bits, the shown size): alpha over white, turned
// and mirrored, then converted to sRGB where the file's colour description asks.
bool DecodePrimary(const Primary& p, const pixels::PixelView& out) {
  if (out.width != p.width || out.height != p.height || out.format != pixels::PixelFormat::kBgr24)
    return false;
  if (!DecodeCoded(p)) return false;
  const bool alpha = HasAlpha(p);
  const std::optional<YuvWeights> weights = KernelWeights(p, alpha);
  if (weights && p.orientation == 1) {  // as it is shown: straight into the rows
    KernelRows(p, *weights, 0, p.crop.height, out.top, out.stride);
    return ConvertedToSrgb(p, out);
  }
  std::vector<uint8_t> over_white;
  const bool converted =
      ConvertBands(p, alpha, [&](pixels::PixelView band, uint32_t first, uint32_t count) {
        if (alpha) {  // B,G,R,A over white, in place into the first three bytes of each four
          over_white.resize(static_cast<size_t>(band.width) * 3 * count);
          for (int32_t y = 0; y < band.height; ++y) {
            const uint8_t* in = band.Row(y);
            uint8_t* o = over_white.data() + static_cast<size_t>(y) * band.width * 3;
            for (int32_t x = 0; x < band.width; ++x, in += 4, o += 3) {
              for (int c = 0; c < 3; ++c) o[c] = OverWhite(in[c], in[3]);
            }
          }
          band = pixels::PixelView::Of(over_white.data(), band.width, band.height, band.width * 3,
                                       pixels::PixelFormat::kBgr24);
        }
        ApplyOrientation(band, p.orientation,
                         BandTarget(out, p.orientation, p.crop.height, first, count, 3));
      });
  return converted && ConvertedToSrgb(p, out);
}

// The same as B,G,R,A with the alpha kept.
std::optional<AlphaPicture> DecodePrimaryBgra(const Primary& p) {
  if (!DecodeCoded(p)) return std::nullopt;
  AlphaPicture picture;
  picture.width = p.width;
  picture.height = p.height;
  picture.bgra.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 4);
  const pixels::PixelView out =
      pixels::PixelView::Of(picture.bgra.data(), p.width, p.height,
                            static_cast<ptrdiff_t>(p.width) * 4, pixels::PixelFormat::kBgrx32);
  // Without an alpha plane libavif gives every pixel alpha 255.
  const bool converted =
      ConvertBands(p, true, [&](const pixels::PixelView& band, uint32_t first, uint32_t count) {
        ApplyOrientation(band, p.orientation,
                         BandTarget(out, p.orientation, p.crop.height, first, count, 4));
      });
  if (!converted) return std::nullopt;
  if (const ColourTransformPtr transform =
          TransformToSrgb(ProfileOf(*p.decoder->image), ColourInput::kBgra)) {
    transform->Convert(picture.bgra.data(), picture.bgra.data(),
                       static_cast<uint32_t>(picture.bgra.size() / 4));
  }
  return picture;
}

}  // namespace

std::optional<Image> DecodeAvif(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
  const std::optional<Primary> p = OpenPrimary(bytes, limits);
  if (!p) return std::nullopt;
  std::optional<Image> image = NewImage(p->width, p->height, limits);
  if (!image || image->SizeOnly()) return image;
  if (!DecodePrimary(*p, image->View())) return std::nullopt;
  return image;
}

bool DecodeAvifInto(std::span<const uint8_t> bytes, const DecodeLimits& limits,
                    const pixels::PixelView& out) {
  const std::optional<Primary> p = OpenPrimary(bytes, limits);
  return p && DecodePrimary(*p, out);
}

std::optional<AlphaPicture> DecodeAvifAlpha(std::span<const uint8_t> bytes,
                                            const DecodeLimits& limits) {
  const std::optional<Primary> p = OpenPrimary(bytes, limits);
  if (!p) return std::nullopt;
  return DecodePrimaryBgra(*p);
}

}  // namespace pictora::picture
