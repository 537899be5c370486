// Encoding: JPEG through the component's own encoder, WebP through libwebp, AVIF through
// libavif with the aom encoder, PNG through libpng (encode_png.cc); and saving through the
// platform's atomic file writer.
#include <avif/avif.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cerrno>
#include <cmath>
#include <memory>

#include "base/failure.h"
#include "jpeg/plain_stream.h"
#include "pipeline/encode_png.h"
#include "pipeline/ops.h"
#include "pipeline/pixel_ops.h"
#include "platform/files.h"

namespace pictora::pipeline {
namespace {

// Gives the fallback when no quality is set; otherwise the value must lie between lowest and 100,
// both included. The range is tested before the cast to int32_t, so a huge number is refused, not
// cut down to one that happens to fit.
int32_t QualityOf(const EncodeOptions& o, int32_t fallback, int32_t lowest) {
  if (!o.quality) return fallback;
  if (*o.quality < lowest || *o.quality > 100)
    throw Error(ErrorKind::kValue, "quality must be " + std::to_string(lowest) + " to 100");
  return static_cast<int32_t>(*o.quality);
}

// Hands back the stream unchanged when there is no EXIF, or when it lacks even the two bytes of
// the start marker that the segment has to follow.
std::vector<uint8_t> WithJpegExif(std::vector<uint8_t> stream, const std::vector<uint8_t>& exif) {
  if (exif.empty() || stream.size() < 2) return stream;
  // APP1 "Exif" right after the start marker, before the JFIF segment as cameras write it.
  std::vector<uint8_t> segment{0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  // The length field counts itself (2 bytes) and the identifier (6) but not the marker: 300 bytes
  // of EXIF give 308, stored as 0x01 0x34. The field has 16 bits, so the block may hold at most
  // 65,527 bytes, the bound ExifWithOrientationReset keeps.
  const size_t length = exif.size() + 8;
  segment[2] = static_cast<uint8_t>(length >> 8), segment[3] = static_cast<uint8_t>(length);
  segment.insert(segment.end(), exif.begin(), exif.end());
  stream.insert(stream.begin() + 2, segment.begin(), segment.end());
  return stream;
}

std::vector<uint8_t> EncodeJpeg(const Image& image, const EncodeOptions& o) {
  if (o.lossless) throw Error(ErrorKind::kValue, "JPEG has no lossless mode here");
  // The lowest quality is 1 and not 0 as for the other formats, because the scaling of the
  // quantisation tables divides 5000 by it.
  const int32_t quality = QualityOf(o, 75, 1);
  // JPEG carries no alpha, so transparency is resolved before encoding. The loop below counts on 3
  // bytes a pixel.
  const Pixels rgb = FlattenedOnWhite(image.pixels());
  if (rgb.width > 65500 || rgb.height > 65500)
    throw Error(ErrorKind::kValue, "JPEG holds at most 65,500 pixels a side");
  // The encoder samples B,G,R rows.
  std::vector<uint8_t> bgr(rgb.data.size());
  for (size_t i = 0; i < bgr.size(); i += 3)
    bgr[i] = rgb.data[i + 2], bgr[i + 1] = rgb.data[i + 1], bgr[i + 2] = rgb.data[i];
  // Swapping red and blue leaves the row length as it was, so the stride of rgb serves for bgr
  // too.
  const pixels::PixelView view =
      pixels::PixelView::Of(bgr.data(), rgb.width, rgb.height, static_cast<ptrdiff_t>(rgb.stride()),
                            pixels::PixelFormat::kBgr24);
  // A pair of sampling factors for each component: luma 2 by 2, both chroma planes 1 by 1, so one
  // chroma sample covers a square of four pixels.
  static constexpr int32_t k420[6] = {2, 2, 1, 1, 1, 1};
  // The encoder reports trouble as a Failure; it is turned into the pipeline's own Error here,
  // with the description kept, so callers need to catch one type.
  try {
    return WithJpegExif(jpeg::EncodeWithoutFixedComment(view, quality, k420),
                        o.strip ? std::vector<uint8_t>{} : image.exif());
  } catch (const Failure& f) {
    throw Error(ErrorKind::kLimit, "the JPEG encoder failed: " + f.description());
  }
}

std::vector<uint8_t> EncodeWebp(const Image& image, const EncodeOptions& o) {
  const Pixels& p = image.pixels();
  if (p.width > WEBP_MAX_DIMENSION || p.height > WEBP_MAX_DIMENSION)
    throw Error(ErrorKind::kValue, "WebP holds at most 16,383 pixels a side");
  WebPConfig config;
  if (!WebPConfigInit(&config)) throw Error(ErrorKind::kLimit, "libwebp cannot be set up");
  // In lossless mode libwebp reads this number as the effort spent on compression, not as picture
  // quality, hence the separate default. Zero is allowed in both modes.
  config.quality = static_cast<float>(QualityOf(o, o.lossless ? 75 : 80, 0));
  config.lossless = o.lossless ? 1 : 0;
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) throw Error(ErrorKind::kLimit, "libwebp cannot be set up");
  // use_argb has to be set before the import below: it decides whether the samples are kept as
  // ARGB, which lossless coding needs, or converted to YUV at once.
  picture.width = p.width, picture.height = p.height, picture.use_argb = o.lossless ? 1 : 0;
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  const int rgb_ok =
      p.channels == 4 ? WebPPictureImportRGBA(&picture, p.data.data(), static_cast<int>(p.stride()))
                      : WebPPictureImportRGB(&picture, p.data.data(), static_cast<int>(p.stride()));
  // A failed import skips the encoder. The picture is freed on both outcomes, and the encoded
  // bytes outlive it because they sit in the writer's own buffer.
  const bool ok = rgb_ok && WebPEncode(&config, &picture);
  WebPPictureFree(&picture);
  // After a failure the range is empty, so partial output is not copied. The writer is cleared
  // before the throw below, which would otherwise leak its buffer.
  std::vector<uint8_t> out(writer.mem, writer.mem + (ok ? writer.size : 0));
  WebPMemoryWriterClear(&writer);
  if (!ok) throw Error(ErrorKind::kLimit, "the WebP encoder failed");
  if (o.strip || image.exif().empty()) return out;
  // EXIF goes in through the container library, which writes the extended header.
  const WebPData still{out.data(), out.size()}, exif{image.exif().data(), image.exif().size()};
  std::unique_ptr<WebPMux, void (*)(WebPMux*)> mux(WebPMuxNew(), WebPMuxDelete);
  WebPData assembled{nullptr, 0};
  // The conditions run in order and stop at the first that fails. The argument 1 has the container
  // library copy the data it is given.
  if (!mux || WebPMuxSetImage(mux.get(), &still, 1) != WEBP_MUX_OK ||
      WebPMuxSetChunk(mux.get(), "EXIF", &exif, 1) != WEBP_MUX_OK ||
      WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK) {
    throw Error(ErrorKind::kLimit, "the WebP container could not be written");
  }
  // The assembled file is allocated by the library, so it is copied into out before WebPDataClear
  // releases it.
  out.assign(assembled.bytes, assembled.bytes + assembled.size);
  WebPDataClear(&assembled);
  return out;
}

std::vector<uint8_t> EncodeAvif(const Image& image, const EncodeOptions& o) {
  if (o.lossless) throw Error(ErrorKind::kValue, "lossless is offered for WebP only");
  const int32_t quality = QualityOf(o, 50, 0);
  // Turns quality round into the AV1 quantizer scale of 0 (best) to 63: quality 100 gives 0,
  // quality 0 gives 63, and the default 50 gives 31.5, which lround takes to 32.
  const int quantizer = static_cast<int>(std::lround(63.0 * (100 - quality) / 100.0));
  const Pixels& p = image.pixels();
  std::unique_ptr<avifImage, void (*)(avifImage*)> avif(
      avifImageCreate(p.width, p.height, 8, AVIF_PIXEL_FORMAT_YUV420), avifImageDestroy);
  if (!avif) throw Error(ErrorKind::kLimit, "out of memory for the AVIF picture");
  // sRGB primaries and curve, BT.601 matrix, full range: what avifenc writes for sRGB input.
  avif->colorPrimaries = AVIF_COLOR_PRIMARIES_BT709;
  avif->transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_SRGB;
  avif->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_BT601;
  avif->yuvRange = AVIF_RANGE_FULL;
  avifRGBImage rgb;
  // Takes width, height and depth from the AVIF picture, so it must come before the format, pixels
  // and row length are filled in, or it would overwrite them.
  avifRGBImageSetDefaults(&rgb, avif.get());
  rgb.format = p.channels == 4 ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
  rgb.pixels = const_cast<uint8_t*>(p.data.data());  // only read
  rgb.rowBytes = static_cast<uint32_t>(p.stride());
  // The conversion reads the matrix and range set above; setting them afterwards would label the
  // samples with values they were not computed by.
  if (avifImageRGBToYUV(avif.get(), &rgb) != AVIF_RESULT_OK)
    throw Error(ErrorKind::kLimit, "the AVIF colour conversion failed");
  if (!o.strip && !image.exif().empty())
    avifImageSetMetadataExif(avif.get(), image.exif().data(), image.exif().size());
  std::unique_ptr<avifEncoder, void (*)(avifEncoder*)> encoder(avifEncoderCreate(),
                                                               avifEncoderDestroy);
  if (!encoder) throw Error(ErrorKind::kLimit, "out of memory for the AVIF encoder");
  encoder->codecChoice = AVIF_CODEC_CHOICE_AOM;
  encoder->speed = 6;
  encoder->maxThreads = 1;
  // Equal bounds leave the encoder no room to vary the quantizer, so the quality asked for fixes
  // it.
  encoder->minQuantizer = encoder->maxQuantizer = quantizer;
  avifRWData out = AVIF_DATA_EMPTY;
  const avifResult result = avifEncoderWrite(encoder.get(), avif.get(), &out);
  // Copied before the buffer is freed, and empty on failure. The result is tested only after the
  // free, so the throw leaks nothing.
  std::vector<uint8_t> bytes(out.data, out.data + (result == AVIF_RESULT_OK ? out.size : 0));
  avifRWDataFree(&out);
  if (result != AVIF_RESULT_OK)
    throw Error(ErrorKind::kLimit,
                std::string("the AVIF encoder failed: ") + avifResultToString(result));
  return bytes;
}

// The errno a file failure of the platform stands for, and its English text.
std::pair<int, const char*> FileErrorOf(int32_t number) {
  // The texts of 53 and 76 differ although both become ENOENT: the first is a missing file, the
  // second a missing folder. Numbers without a case of their own end in the default.
  switch (number) {
    case 52:
      return {EINVAL, "the file name is empty or malformed"};
    case 53:
      return {ENOENT, "file not found"};
    case 57:
      return {EIO, "device or I/O error"};
    case 58:
      return {EEXIST, "file already exists"};
    case 61:
      return {ENOSPC, "disk full"};
    case 67:
      return {EMFILE, "too many open files"};
    case 70:
      return {EACCES, "permission denied"};
    case 76:
      return {ENOENT, "folder not found"};
    default:
      return {EISDIR, "the path cannot be written (a folder, a device or a name too long)"};
  }
}

}  // namespace

Format FormatNamed(const std::string& name) {
  std::string n;
  // Lowers ASCII letters by hand, so the result does not depend on the locale: "JPG" and "jpg"
  // name the same format.
  for (char c : name) n += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (n == "jpeg" || n == "jpg") return Format::kJpeg;
  if (n == "webp") return Format::kWebp;
  if (n == "avif") return Format::kAvif;
  if (n == "png") return Format::kPng;
  throw Error(ErrorKind::kValue, "unknown format \"" + name + "\": use jpeg, webp, avif or png");
}

Format FormatOfPath(const std::string& path) {
  // A dot before the last slash belongs to a folder: in "a.b/c" the dot is at 1 and the slash at
  // 3, so the name has no suffix.
  const size_t dot = path.rfind('.'), slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    throw Error(ErrorKind::kValue,
                "the file name has no suffix to tell the format by: give format=");
  try {
    // A path ending in a dot passes an empty name, which fails like an unknown one. The error is
    // replaced because the caller gave a path, not a format name.
    return FormatNamed(path.substr(dot + 1));
  } catch (const Error&) {
    throw Error(ErrorKind::kValue, "unknown suffix \"" + path.substr(dot) + "\": give format=");
  }
}

std::vector<uint8_t> Encode(const Image& image, const EncodeOptions& o) {
  switch (o.format) {
    case Format::kJpeg:
      return EncodeJpeg(image, o);
    case Format::kWebp:
      return EncodeWebp(image, o);
    case Format::kAvif:
      return EncodeAvif(image, o);
    case Format::kPng:
      // Options that PNG cannot honour are refused, not ignored, so a caller learns that the
      // setting has no effect.
      if (o.lossless)
        throw Error(ErrorKind::kValue, "PNG is always lossless: leave lossless unset");
      if (o.quality) throw Error(ErrorKind::kValue, "PNG takes no quality");
      return EncodePng(image.pixels(), o.strip ? std::vector<uint8_t>{} : image.exif());
  }
  // Reached only when o.format holds a value outside the cases above.
  return {};
}

void SaveFile(const Image& image, const std::string& path, const EncodeOptions& o) {
  // Encoding finishes before the path is touched, so a picture that cannot be encoded leaves an
  // existing file as it was.
  const std::vector<uint8_t> bytes = Encode(image, o);
  try {
    files::WriteWholeFile(path, bytes, files::WriteMode::kReplace);
  } catch (const Failure& f) {
    // The platform's number becomes an errno for the Error's last argument, while the message gets
    // the path and the English text.
    const auto [error, text] = FileErrorOf(f.number());
    throw Error(ErrorKind::kFile, path + ": " + text, error);
  }
}

}  // namespace pictora::pipeline
