// PNG through libpng: every colour type and bit depth, interlaced or not, with alpha (and
// tRNS transparency) composited over white for pictures, or kept for the PNG watermark.
// libpng reports errors by longjmp, so the calls into it sit in C-style functions whose
// frames hold no C++ objects.
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/picture.h"
#include "platform/picture/colour_profile.h"
#include "platform/picture/exif.h"
#include "platform/picture/orientation.h"
#include "platform/picture/readers.h"

namespace pictora::picture {
namespace {

struct PngShim {
  png_structp png;
  png_infop info;
  const uint8_t* data;
  size_t size;
  size_t pos;
  uint32_t width;
  uint32_t height;
  uint32_t channels;  // 3 (B,G,R) or 4 (B,G,R,A) after the transformations
  bool keep_alpha;    // every pixel gets an alpha byte, 255 where the file has none
  // The colour description: an ICC profile (kept by libpng until the close), the sRGB
  // chunk, or a gamma with chromaticities.
  const uint8_t* icc;
  uint32_t icc_size;
  bool srgb;
  bool described;
  double gamma;        // the file's encoding exponent, 1/2.2 for most
  double chrm[8];      // white x, y; red x, y; green x, y; blue x, y
  int orientation;     // of the eXIf chunk before the image data; 1 without one
  size_t max_block;    // the largest block libpng may have (see Allocate)
  bool out_of_memory;  // a block within that size could not be had
};

// What libpng needs beyond the bytes of a chunk: its own state and zlib's, one row of the
// widest picture it reads (65,535 pixels of 16-bit R,G,B,A, with its padding) and a colour
// profile that decompresses to more than its chunk holds.
constexpr size_t kLibpngOwnBytes = (size_t{1} << 20) + size_t{65535} * 8 + 64;
// Ancillary chunks libpng keeps (texts, suggested palettes); none of them is used here.
constexpr png_uint_32 kKeptChunks = 32;

// libpng allocates (and clears) the whole length a chunk declares before it finds that the
// bytes do not hold it: a 61-byte file declaring a 2 GB text chunk would cost 2 GB. No block
// it needs for a file it can read is larger than the file plus its own allocation above, so
// larger requests are refused (libpng then skips the chunk or gives up on the file), and
// allocation failure within that size is recorded as memory running out.
png_voidp Allocate(png_structp png, png_alloc_size_t size) {
  PngShim* s = static_cast<PngShim*>(png_get_mem_ptr(png));
  if (size > s->max_block) return nullptr;
  void* block = std::malloc(size);
  if (block == nullptr) s->out_of_memory = true;
  return block;
}

void Release(png_structp, png_voidp block) { std::free(block); }

// The colour description and the EXIF orientation.
void ReadDescriptionChunks(PngShim* s) {
  png_charp name;
  int compression;
  png_bytep profile;
  png_uint_32 length;
  if (png_get_iCCP(s->png, s->info, &name, &compression, &profile, &length) != 0) {
    s->icc = profile;
    s->icc_size = length;
  }
  int intent;
  s->srgb = png_get_sRGB(s->png, s->info, &intent) != 0;
  double* c = s->chrm;
  s->described =
      png_get_gAMA(s->png, s->info, &s->gamma) != 0 &&
      png_get_cHRM(s->png, s->info, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]) != 0;
  png_bytep exif;
  png_uint_32 exif_size;
  s->orientation = png_get_eXIf_1(s->png, s->info, &exif_size, &exif) != 0
                       ? ExifChunkOrientation({exif, exif_size})
                       : 1;
}

void ReadData(png_structp png, png_bytep out, size_t length) {
  PngShim* s = static_cast<PngShim*>(png_get_io_ptr(png));
  if (length > s->size - s->pos) png_error(png, "truncated");
  std::memcpy(out, s->data + s->pos, length);
  s->pos += length;
}

void Error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void Warning(png_structp, png_const_charp) {}

bool PngShimOpen(PngShim* s) {
  s->max_block = s->size + kLibpngOwnBytes;
  s->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, s, Error, Warning, s, Allocate, Release);
  if (s->png == nullptr) return false;
  s->info = png_create_info_struct(s->png);
  if (s->info == nullptr) return false;
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_set_read_fn(s->png, s, ReadData);
  png_set_user_limits(s->png, 65535, 65535);
  png_set_chunk_cache_max(s->png, kKeptChunks);
  png_set_chunk_malloc_max(s->png, s->max_block);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  // Fuzzing only: mutated bytes would almost never pass the checksums, and the fuzzer
  // would never get past them to the decoding itself.
  png_set_crc_action(s->png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#endif
  png_read_info(s->png, s->info);
  ReadDescriptionChunks(s);
  png_set_expand(s->png);  // palette to colour, grey below 8 bits to 8, tRNS to alpha
  png_set_scale_16(s->png);
  png_set_gray_to_rgb(s->png);
  png_set_bgr(s->png);
  if (s->keep_alpha) png_set_add_alpha(s->png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(s->png);
  png_read_update_info(s->png, s->info);
  s->width = png_get_image_width(s->png, s->info);
  s->height = png_get_image_height(s->png, s->info);
  s->channels = png_get_channels(s->png, s->info);
  return (s->channels == 4 || (s->channels == 3 && !s->keep_alpha)) &&
         png_get_rowbytes(s->png, s->info) == static_cast<size_t>(s->width) * s->channels;
}

bool PngShimRead(PngShim* s, png_bytepp rows) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_read_image(s->png, rows);
  return true;
}

void PngShimClose(PngShim* s) {
  if (s->png != nullptr) png_destroy_read_struct(&s->png, s->info ? &s->info : nullptr, nullptr);
}

// The picture's rows into memory at `top`, `row_bytes` apart.
bool ReadRows(PngShim& s, uint8_t* top, size_t row_bytes) {
  std::vector<png_bytep> rows(s.height);
  for (uint32_t y = 0; y < s.height; ++y) rows[y] = top + static_cast<size_t>(y) * row_bytes;
  return PngShimRead(&s, rows.data());
}

// The conversion the colour chunks ask for, in their order of precedence: an ICC profile,
// then the sRGB chunk (nothing to do), then gamma with chromaticities. A gamma of 1/2.2
// is what writers put beside sRGB's chromaticities to mean sRGB, and is taken so.
ColourTransformPtr ColourOf(const PngShim& s, ColourInput input) {
  if (s.icc != nullptr) return TransformToSrgb({s.icc, s.icc_size}, input);
  if (s.srgb || !s.described || !(s.gamma > 0)) return nullptr;
  const double exponent = 1.0 / s.gamma;
  const bool srgb_like = std::fabs(exponent / 2.2 - 1.0) < 0.01;
  const Chromaticities c{s.chrm[0], s.chrm[1], s.chrm[2], s.chrm[3],
                         s.chrm[4], s.chrm[5], s.chrm[6], s.chrm[7]};
  return TransformToSrgb(
      DescribedProfile(c, srgb_like ? TransferCurve::kSrgb : TransferCurve::kGamma, exponent),
      input);
}

// The picture as stored, before its orientation.
std::optional<Image> DecodeStored(PngShim& s, const DecodeLimits& limits) {
  std::optional<Image> image = NewImage(s.width, s.height, limits);
  if (!image || image->SizeOnly()) return image;
  if (s.channels == 3) {
    if (!ReadRows(s, image->Row(0), image->stride)) return std::nullopt;
  } else {
    std::vector<uint8_t> bgra(static_cast<size_t>(s.width) * s.height * 4);
    if (!ReadRows(s, bgra.data(), static_cast<size_t>(s.width) * 4)) return std::nullopt;
    CompositeBgraOverWhite(bgra.data(), static_cast<size_t>(s.width) * 4, *image);
  }
  if (const ColourTransformPtr transform = ColourOf(s, ColourInput::kBgr))
    transform->ConvertRows(image->View());
  return image;
}

std::optional<Image> Decode(PngShim& s, const DecodeLimits& limits) {
  if (!PngShimOpen(&s)) return std::nullopt;
  std::optional<Image> stored = DecodeStored(s, limits);
  if (!stored) return std::nullopt;
  return Turned(std::move(*stored), s.orientation);
}

std::optional<AlphaPicture> DecodeAlpha(PngShim& s, const DecodeLimits& limits) {
  if (!PngShimOpen(&s) || !SizeAllowed(s.width, s.height, limits)) return std::nullopt;
  AlphaPicture picture;
  picture.width = static_cast<int32_t>(s.width);
  picture.height = static_cast<int32_t>(s.height);
  picture.bgra.resize(static_cast<size_t>(s.width) * s.height * 4);
  if (!ReadRows(s, picture.bgra.data(), static_cast<size_t>(s.width) * 4)) return std::nullopt;
  if (const ColourTransformPtr transform = ColourOf(s, ColourInput::kBgra)) {
    transform->Convert(picture.bgra.data(), picture.bgra.data(), s.width * s.height);
  }
  TurnAlpha(picture, s.orientation);
  return picture;
}

// Runs `decode` on a shim over the bytes and closes it whatever the outcome. Memory running
// out, in libpng or here, throws std::bad_alloc to the caller, which tells it from no
// picture; libpng may have gone on without a block it could not have (skipping a colour
// profile), so its result then counts for nothing.
template <typename Decoder>
auto WithShim(std::span<const uint8_t> bytes, bool keep_alpha, Decoder&& decode) {
  struct Closer {
    PngShim shim{};
    ~Closer() { PngShimClose(&shim); }
  } closer;
  closer.shim.data = bytes.data();
  closer.shim.size = bytes.size();
  closer.shim.keep_alpha = keep_alpha;
  auto result = decode(closer.shim);
  if (closer.shim.out_of_memory) throw std::bad_alloc();
  return result;
}

}  // namespace

std::optional<Image> DecodePng(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
  if (DetectFormat(bytes) != Format::kPng) return std::nullopt;
  return WithShim(bytes, false, [&](PngShim& shim) { return Decode(shim, limits); });
}

std::optional<AlphaPicture> DecodePngAlpha(std::span<const uint8_t> bytes,
                                           const DecodeLimits& limits) {
  if (DetectFormat(bytes) != Format::kPng) return std::nullopt;
  return WithShim(bytes, true, [&](PngShim& shim) { return DecodeAlpha(shim, limits); });
}

std::optional<AlphaPicture> DecodePngKeepingAlpha(std::span<const uint8_t> bytes) {
  return DecodePngAlpha(bytes);
}

}  // namespace pictora::picture
