// HEIC through libheif (AVIF files go to the AVIF reader): the primary image, with its
// rotation, mirroring and cropping applied, alpha composited over white, converted to sRGB
// when its colour description asks. With limits.size_only the size comes from the boxes
// alone.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "platform/picture.h"
#include "platform/picture/colour_profile.h"
#include "platform/picture/heif_boxes.h"
#include "platform/picture/heif_library.h"
#include "platform/picture/readers.h"

namespace pictora::picture {
namespace {

struct ContextFree {
  void operator()(heif_context* c) const { Heif()->context_free(c); }
};
struct HandleRelease {
  void operator()(const heif_image_handle* h) const { Heif()->image_handle_release(h); }
};
struct ImageRelease {
  void operator()(const heif_image* i) const { Heif()->image_release(i); }
};
struct OptionsFree {
  void operator()(heif_decoding_options* o) const { Heif()->decoding_options_free(o); }
};
struct NclxFree {
  void operator()(heif_color_profile_nclx* n) const { Heif()->nclx_color_profile_free(n); }
};
using ContextPtr = std::unique_ptr<heif_context, ContextFree>;
using HandlePtr = std::unique_ptr<const heif_image_handle, HandleRelease>;
using ImagePtr = std::unique_ptr<const heif_image, ImageRelease>;

// The file's boxes, parsed from `bytes` without a copy (they must outlive the result).
struct Primary {
  ContextPtr context;
  HandlePtr handle;
  int32_t width = 0, height = 0;
};

std::optional<Primary> OpenPrimary(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
  if (DetectFormat(bytes) != Format::kHeif || !DeclaredSizesFitTheBoxes(bytes, limits))
    return std::nullopt;
  if (Heif() == nullptr) return std::nullopt;  // without libheif a HEIF file is no picture here
  Primary p;
  p.context.reset(Heif()->context_alloc());
  if (!p.context) return std::nullopt;
  Heif()->context_set_maximum_image_size_limit(p.context.get(), 65535);
  // Tiles are decoded on the calling thread: a server decodes many pictures at once, and
  // one picture must not take more of the machine than any other reader does.
  Heif()->context_set_max_decoding_threads(p.context.get(), 0);
  if (Heif()
          ->context_read_from_memory_without_copy(p.context.get(), bytes.data(), bytes.size(),
                                                  nullptr)
          .code != heif_error_Ok) {
    return std::nullopt;
  }
  heif_image_handle* handle = nullptr;
  if (Heif()->context_get_primary_image_handle(p.context.get(), &handle).code != heif_error_Ok)
    return std::nullopt;
  p.handle.reset(handle);
  p.width = Heif()->image_handle_get_width(handle);
  p.height = Heif()->image_handle_get_height(handle);
  if (!SizeAllowed(p.width, p.height, limits)) return std::nullopt;
  return p;
}

// The ICC profile the file carries, or one built from its nclx description.
std::vector<uint8_t> ProfileOf(const heif_image_handle* handle, const heif_image* image) {
  std::vector<uint8_t> icc(Heif()->image_handle_get_raw_color_profile_size(handle));
  if (!icc.empty()) {
    if (Heif()->image_handle_get_raw_color_profile(handle, icc.data()).code == heif_error_Ok)
      return icc;
    return {};
  }
  // libheif may hand over a profile with an error too (unknown primaries): it is freed
  // whatever the outcome.
  heif_color_profile_nclx* raw = nullptr;
  heif_error error = Heif()->image_handle_get_nclx_color_profile(handle, &raw);
  std::unique_ptr<heif_color_profile_nclx, NclxFree> nclx(raw);
  if (error.code != heif_error_Ok) {
    raw = nullptr;
    error = Heif()->image_get_nclx_color_profile(image, &raw);
    nclx.reset(raw);
  }
  if (error.code != heif_error_Ok || !nclx) return {};
  if (nclx->color_primaries == heif_color_primaries_unspecified) return {};
  const Chromaticities c{nclx->color_primary_white_x, nclx->color_primary_white_y,
                         nclx->color_primary_red_x,   nclx->color_primary_red_y,
                         nclx->color_primary_green_x, nclx->color_primary_green_y,
                         nclx->color_primary_blue_x,  nclx->color_primary_blue_y};
  return CicpProfile(c, static_cast<uint16_t>(nclx->transfer_characteristics));
}

// Interleaved R,G,B or R,G,B,A rows into B,G,R, alpha over white (premultiplied alpha
// already holds the colour times alpha: only the white shows through). One loop for each
// case: the opaque one is most of what phones write, and it runs over every pixel.
void CopyPixels(const uint8_t* rgb, size_t stride, bool alpha, bool premultiplied,
                const pixels::PixelView& image) {
  const auto w = static_cast<size_t>(image.width);
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* in = rgb + static_cast<size_t>(y) * stride;
    uint8_t* out = image.Row(y);
    if (!alpha) {
      for (size_t x = 0; x < w; ++x, in += 3, out += 3)
        out[0] = in[2], out[1] = in[1], out[2] = in[0];
    } else if (premultiplied) {
      for (size_t x = 0; x < w; ++x, in += 4, out += 3) {
        const uint32_t white = 255u - in[3];
        for (int c = 0; c < 3; ++c)
          out[c] = static_cast<uint8_t>(std::min<uint32_t>(255, in[2 - c] + white));
      }
    } else {
      for (size_t x = 0; x < w; ++x, in += 4, out += 3) {
        for (int c = 0; c < 3; ++c) out[c] = OverWhite(in[2 - c], in[3]);
      }
    }
  }
}

// libheif reports memory running out under several errors: an allocation error, an error
// of its decoder plugin, a colour conversion it calls unsupported (a step that could not
// make its image). Whether memory was the cause shows by asking for what the decode takes
// at most: the decoder's planes and libheif's copy of them (three samples of up to 16 bits
// a pixel each) and the interleaved result. The block is never touched.
bool DecodeMemoryIsThere(const Primary& p) {
  const size_t bytes = static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * (2 * 6 + 4);
  void* block = std::malloc(bytes);
  std::free(block);
  return block != nullptr;
}

// The primary image decoded as interleaved R,G,B (or R,G,B,A with `alpha`) rows of 8 bits,
// turned and mirrored by libheif; nothing when the stream is damaged (or only warned
// about) or the result is not the size the boxes declared. Memory running out throws
// std::bad_alloc.
struct DecodedRows {
  ImagePtr image;
  const uint8_t* rows = nullptr;
  size_t stride = 0;
};
std::optional<DecodedRows> DecodeRows(const Primary& p, bool alpha) {
  const std::unique_ptr<heif_decoding_options, OptionsFree> options(
      Heif()->decoding_options_alloc());
  if (!options) throw std::bad_alloc();
  options->convert_hdr_to_8bit = 1;
  // Damage that libheif decodes around it reports as a decoding warning, and such a picture
  // is refused below. Strict decoding would make those errors instead, but libheif 1.15
  // then leaks the image it had decoded (an AVIF the fuzzer found), so the warnings decide.
  options->strict_decoding = 0;
  heif_image* raw = nullptr;
  const heif_error error = Heif()->decode_image(
      p.handle.get(), &raw, heif_colorspace_RGB,
      alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
  DecodedRows d;
  d.image.reset(raw);
  if (error.code != heif_error_Ok) {
    if (error.subcode != heif_suberror_Security_limit_exceeded && !DecodeMemoryIsThere(p))
      throw std::bad_alloc();
    return std::nullopt;
  }
  if (Heif()->image_get_decoding_warnings(raw, 0, nullptr, 0) != 0)
    return std::nullopt;  // see above
  int stride = 0;
  d.rows = Heif()->image_get_plane_readonly(d.image.get(), heif_channel_interleaved, &stride);
  // The decoded image must be the size the boxes declared, in 8 bits a sample.
  if (d.rows == nullptr || stride <= 0 ||
      Heif()->image_get_width(d.image.get(), heif_channel_interleaved) != p.width ||
      Heif()->image_get_height(d.image.get(), heif_channel_interleaved) != p.height ||
      Heif()->image_get_bits_per_pixel_range(d.image.get(), heif_channel_interleaved) != 8 ||
      static_cast<size_t>(stride) < static_cast<size_t>(p.width) * (alpha ? 4 : 3)) {
    return std::nullopt;
  }
  d.stride = static_cast<size_t>(stride);
  return d;
}

// Decodes the primary image into `out`, which has its size: libheif turns and mirrors it,
// then the pixels are copied with alpha over white and converted to sRGB where the file's
// colour description asks.
bool DecodePrimary(const Primary& p, const pixels::PixelView& out) {
  if (out.width != p.width || out.height != p.height || out.format != pixels::PixelFormat::kBgr24)
    return false;
  const heif_image_handle* handle = p.handle.get();
  const bool alpha = Heif()->image_handle_has_alpha_channel(handle) != 0;
  const std::optional<DecodedRows> d = DecodeRows(p, alpha);
  if (!d) return false;
  CopyPixels(d->rows, d->stride, alpha, Heif()->image_handle_is_premultiplied_alpha(handle) != 0,
             out);
  const std::vector<uint8_t> icc = ProfileOf(handle, d->image.get());
  if (const ColourTransformPtr transform = TransformToSrgb(icc, ColourInput::kBgr))
    transform->ConvertRows(out);
  return true;
}

// The same as B,G,R,A with the alpha kept (premultiplied colours divided back out).
std::optional<AlphaPicture> DecodePrimaryBgra(const Primary& p) {
  const heif_image_handle* handle = p.handle.get();
  const bool alpha = Heif()->image_handle_has_alpha_channel(handle) != 0;
  const bool premultiplied = Heif()->image_handle_is_premultiplied_alpha(handle) != 0;
  const std::optional<DecodedRows> d = DecodeRows(p, alpha);
  if (!d) return std::nullopt;
  AlphaPicture picture;
  picture.width = p.width;
  picture.height = p.height;
  picture.bgra.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 4);
  const size_t in_bytes = alpha ? 4 : 3;
  for (int32_t y = 0; y < p.height; ++y) {
    const uint8_t* in = d->rows + static_cast<size_t>(y) * d->stride;
    uint8_t* out = picture.bgra.data() + static_cast<size_t>(y) * p.width * 4;
    for (int32_t x = 0; x < p.width; ++x, in += in_bytes, out += 4) {
      const uint32_t a = alpha ? in[3] : 255;
      for (int c = 0; c < 3; ++c) {
        const uint32_t v = in[2 - c];
        out[c] = static_cast<uint8_t>(!premultiplied || a == 255 ? v
                                      : a == 0                   ? 0
                                               : std::min<uint32_t>(255, (v * 255 + a / 2) / a));
      }
      out[3] = static_cast<uint8_t>(a);
    }
  }
  const std::vector<uint8_t> icc = ProfileOf(handle, d->image.get());
  if (const ColourTransformPtr transform = TransformToSrgb(icc, ColourInput::kBgra)) {
    transform->Convert(picture.bgra.data(), picture.bgra.data(),
                       static_cast<uint32_t>(picture.bgra.size() / 4));
  }
  return picture;
}

}  // namespace

std::optional<Image> DecodeHeif(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
  if (IsAvif(bytes)) return DecodeAvif(bytes, limits);
  const std::optional<Primary> p = OpenPrimary(bytes, limits);
  if (!p) return std::nullopt;
  std::optional<Image> image = NewImage(p->width, p->height, limits);
  if (!image || image->SizeOnly()) return image;
  if (!DecodePrimary(*p, image->View())) return std::nullopt;
  return image;
}

bool DecodeHeifInto(std::span<const uint8_t> bytes, const DecodeLimits& limits,
                    const pixels::PixelView& out) {
  if (IsAvif(bytes)) return DecodeAvifInto(bytes, limits, out);
  const std::optional<Primary> p = OpenPrimary(bytes, limits);
  return p && DecodePrimary(*p, out);
}

std::optional<AlphaPicture> DecodeHeifAlpha(std::span<const uint8_t> bytes,
                                            const DecodeLimits& limits) {
  if (IsAvif(bytes)) return DecodeAvifAlpha(bytes, limits);
  const std::optional<Primary> p = OpenPrimary(bytes, limits);
  if (!p) return std::nullopt;
  return DecodePrimaryBgra(*p);
}

}  // namespace pictora::picture
