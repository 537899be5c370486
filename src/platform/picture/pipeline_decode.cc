// The image pipeline's reads: a picture's header alone, and its pixels as R,G,B or R,G,B,A
// with the transparency kept (the component's own path composites over white instead).
#include <webp/decode.h>

#include <algorithm>
#include <cstring>

#include "platform/picture.h"
#include "platform/picture/jpeg_reader.h"
#include "platform/picture/readers.h"

namespace pictora::picture {
namespace {

// A PNG has transparency when its colour type carries alpha or a tRNS chunk comes before
// the first IDAT.
bool PngHasAlpha(std::span<const uint8_t> bytes) {
  const ByteView v(bytes);
  // The 8-byte signature is followed by IHDR's length and type (8 bytes), width and height (8),
  // then bit depth at 24 and colour type at 25, so bytes 8 to 25 must be there.
  if (!v.Has(8, 18)) return false;
  const uint8_t colour_type = v.U8(25);
  if (colour_type == 4 || colour_type == 6) return true;
  for (size_t at = 8; v.Has(at, 8);) {
    const uint32_t length = v.U32BE(at);
    if (std::memcmp(bytes.data() + at + 4, "tRNS", 4) == 0) return true;
    if (std::memcmp(bytes.data() + at + 4, "IDAT", 4) == 0) return false;
    if (length > bytes.size()) return false;
    // Length, type and checksum take 4 bytes each beside the data: IHDR with its 13 bytes moves
    // `at` from 8 to 33.
    at += size_t{length} + 12;
  }
  return false;
}

// For formats whose transparency is judged from the decoded pixels: a single alpha below 255 is
// enough, and an empty picture counts as opaque.
bool AnyTransparent(const AlphaPicture& p) {
  for (size_t i = 3; i < p.bgra.size(); i += 4) {
    if (p.bgra[i] != 255) return true;
  }
  return false;
}

// B,G,R,A into R,G,B,A, or R,G,B when the alpha is to be dropped.
PipelinePixels FromBgra(const AlphaPicture& p, bool keep_alpha) {
  PipelinePixels out;
  out.width = p.width;
  out.height = p.height;
  out.channels = keep_alpha ? 4 : 3;
  // Widened before multiplying, because 50,000 by 50,000 pixels would already overflow 32 bits.
  const size_t count = static_cast<size_t>(p.width) * static_cast<size_t>(p.height);
  out.data.resize(count * out.channels);
  const uint8_t* in = p.bgra.data();
  uint8_t* o = out.data.data();
  for (size_t i = 0; i < count; ++i, in += 4, o += out.channels) {
    o[0] = in[2], o[1] = in[1], o[2] = in[0];
    if (keep_alpha) o[3] = in[3];
  }
  return out;
}

// A 24-bit reader's B,G,R rows into tight R,G,B rows.
PipelinePixels FromBgr(const Image& image) {
  // `channels` keeps its default here and in DecodeJpegPixels, while the data is laid out with
  // three bytes a pixel, so that default has to stay 3.
  PipelinePixels out;
  out.width = image.width;
  out.height = image.height;
  out.data.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3);
  uint8_t* o = out.data.data();
  for (int32_t y = 0; y < image.height; ++y) {
    // Each row is fetched anew because the image's rows may be padded, while the output runs on
    // without gaps.
    const uint8_t* in = image.Row(y);
    for (int32_t x = 0; x < image.width; ++x, in += 3, o += 3)
      o[0] = in[2], o[1] = in[1], o[2] = in[0];
  }
  return out;
}

std::optional<PipelinePixels> DecodeJpegPixels(std::span<const uint8_t> bytes,
                                               uint32_t denominator) {
  const std::optional<JpegInfo> info = ReadJpegInfo(bytes);
  if (!info) return std::nullopt;
  PipelinePixels out;
  ReducedJpegSize(*info, denominator, &out.width, &out.height);
  out.data.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 3);
  // Decoded straight into the tight rows as B,G,R, then turned into R,G,B in place.
  const pixels::PixelView view =
      pixels::PixelView::Of(out.data.data(), out.width, out.height,
                            static_cast<ptrdiff_t>(out.width) * 3, pixels::PixelFormat::kBgr24);
  if (!DecodeJpegInto(bytes, *info, denominator, view)) return std::nullopt;
  // Writing the bound as `i + 2 < size` keeps the loop from running on empty data, where `size -
  // 2` would wrap round.
  for (size_t i = 0; i + 2 < out.data.size(); i += 3) std::swap(out.data[i], out.data[i + 2]);
  return out;
}

}  // namespace

// Joins B,G,R rows with a separate alpha plane. The plane has one byte per pixel, in the order
// Row(0) onwards and without padding, so it must hold at least width times height values; an empty
// one means fully opaque.
AlphaPicture WithAlpha(const Image& image, const std::vector<uint8_t>& alpha) {
  AlphaPicture p;
  p.width = image.width;
  p.height = image.height;
  p.bgra.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4);
  uint8_t* o = p.bgra.data();
  size_t i = 0;
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* in = image.Row(y);
    for (int32_t x = 0; x < image.width; ++x, in += 3, o += 4, ++i) {
      o[0] = in[0], o[1] = in[1], o[2] = in[2];
      o[3] = alpha.empty() ? 255 : alpha[i];
    }
  }
  return p;
}

// JPEG returns from inside the switch with the size from its own header reader. The other formats
// only settle their name and, where the header can tell, their alpha there, then share the
// size-only decode at the end. GIF, icons and HEIF leave has_alpha at its default, since
// DecodeForPipeline decides it for them from the pixels.
std::optional<PictureHeader> ReadPictureHeader(std::span<const uint8_t> bytes) {
  PictureHeader h;
  const Format format = DetectFormat(bytes);
  // Only the size is wanted, so a picture with more pixels than a decode would accept can still be
  // described.
  DecodeLimits limits{UINT64_MAX};
  limits.size_only = true;
  std::optional<Image> size;
  switch (format) {
    case Format::kNone:
      return std::nullopt;
    case Format::kJpeg: {
      const std::optional<JpegInfo> info = ReadJpegInfo(bytes, limits);
      if (!info) return std::nullopt;
      h.format = "jpeg", h.width = info->width, h.height = info->height, h.has_alpha = false;
      return h;
    }
    case Format::kBmp:
      h.format = "bmp", h.has_alpha = false;
      break;
    case Format::kPng:
      h.format = "png", h.has_alpha = PngHasAlpha(bytes);
      break;
    case Format::kWebp: {
      h.format = "webp";
      WebPBitstreamFeatures features;
      if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK)
        return std::nullopt;
      h.has_alpha = features.has_alpha != 0;
      break;
    }
    case Format::kGif:
      h.format = "gif";
      break;
    case Format::kIco:
      // The type field at offset 2 of the icon header is 1 for an icon and 2 for a cursor; both
      // share the rest of the layout.
      h.format = bytes[2] == 2 ? "cur" : "ico";
      break;
    case Format::kHeif:
      h.format = IsAvif(bytes) ? "avif" : "heic";
      break;
    case Format::kWmf:
      h.format = "wmf", h.has_alpha = false;
      break;
    case Format::kEmf:
      h.format = "emf", h.has_alpha = false;
      break;
  }
  size = DecodeAny(bytes, limits);
  if (!size) return std::nullopt;
  h.width = size->width, h.height = size->height;
  return h;
}

// Only JPEG uses the denominator; other formats come out at full size. PNG and WebP keep a fourth
// channel when the file declares transparency, even if every pixel turns out opaque, which agrees
// with what ReadPictureHeader reports for them.
std::optional<PipelinePixels> DecodeForPipeline(std::span<const uint8_t> bytes,
                                                uint32_t jpeg_denominator) {
  std::optional<AlphaPicture> alpha;
  switch (DetectFormat(bytes)) {
    case Format::kNone:
      return std::nullopt;
    case Format::kJpeg:
      return DecodeJpegPixels(bytes, jpeg_denominator);
    case Format::kBmp:
    case Format::kWmf:
    case Format::kEmf: {  // no transparency: the component's own reading
      const std::optional<Image> image = DecodeAny(bytes);
      if (!image) return std::nullopt;
      return FromBgr(*image);
    }
    case Format::kPng:
      alpha = DecodePngAlpha(bytes);
      if (!alpha) return std::nullopt;
      // DecodePngAlpha gives every pixel an alpha byte, 255 where the file has none, so the file
      // itself must be asked whether that byte means anything.
      return FromBgra(*alpha, PngHasAlpha(bytes));
    case Format::kWebp: {
      alpha = DecodeWebpAlpha(bytes);
      WebPBitstreamFeatures features;
      if (!alpha || WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK)
        return std::nullopt;
      return FromBgra(*alpha, features.has_alpha != 0);
    }
    case Format::kGif:
      alpha = DecodeGifAlpha(bytes);
      break;
    case Format::kIco:
      alpha = DecodeIcoAlpha(bytes);
      break;
    case Format::kHeif:
      alpha = DecodeHeifAlpha(bytes);
      break;
  }
  // Reached by GIF, icons and HEIF alone, as the other cases have returned by now.
  if (!alpha) return std::nullopt;
  // One pixel with alpha 254 gives the whole picture four channels; if all are 255, the alpha is
  // dropped and three remain.
  return FromBgra(*alpha, AnyTransparent(*alpha));
}

}  // namespace pictora::picture
