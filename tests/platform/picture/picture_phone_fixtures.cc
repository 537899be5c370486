/*
 * Builds picture files in memory for tests and gives reference pixels to hold a reader's output
 * against. The writers turn per-pixel functions into HEIC, AVIF, animated WebP or GIF bytes, while
 * ICC profiles are made with lcms2, returned as bytes and inserted into finished JPEG, PNG or WebP
 * files. The same profile bytes can be given to the lcms2 conversions, whose result can then be
 * measured against another picture. The functions share no state, so they can be called in
 * whatever order a test needs. Errors reported by libheif or avifenc become gtest failures that do
 * not stop the test.
 */
#include "platform/picture/picture_phone_fixtures.h"

#include <lcms2.h>
#include <libheif/heif.h>
#include <unistd.h>
#include <webp/encode.h>
#include <webp/mux.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace pictora::picture::fixtures {
namespace {

// libheif's write callback: userdata is the Bytes that WriteHeif passes to heif_context_write. It
// appends, so output handed over in several pieces still ends up whole and in order.
heif_error AppendBytes(heif_context*, const void* data, size_t size, void* userdata) {
  auto* out = static_cast<Bytes*>(userdata);
  const auto* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + size);
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
}

// Records a non-fatal failure and returns, so the caller runs on after an error. That is why
// LibheifPixels tests its handle and image for null before using them.
void Check(heif_error e) {
  if (e.code != heif_error_Ok) {
    ADD_FAILURE() << "libheif: " << e.message;
  }
}

// Takes over the profile and closes it, so the caller must not use the handle afterwards. The
// first save, with no buffer, only asks for the size; the second fills a buffer of that size.
Bytes SaveProfile(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  Bytes bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

// Most significant byte first, as PNG stores its lengths and checksums: 0x01020304 is appended as
// 1, 2, 3, 4.
void PutBig32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

// The bytes libwebp assembled, its buffer freed.
Bytes Taken(WebPData& data) {
  Bytes out(data.bytes, data.bytes + data.size);
  WebPDataClear(&data);
  return out;
}

// Made-up inks: each takes away light and tints the rest; black takes away everything.
cmsInt32Number InkSampler(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
  // Ink amounts come in as 0 to 65535 and are scaled to 0 to 1. Full cyan alone gives L 70, a -42,
  // b -28; full black gives 0, 0, 0 whatever the other inks are.
  const double c = in[0] / 65535.0, m = in[1] / 65535.0, y = in[2] / 65535.0, k = in[3] / 65535.0;
  cmsCIELab lab;
  lab.L = std::clamp(100.0 * (1 - k) * (1 - 0.3 * c - 0.45 * m - 0.1 * y), 0.0, 100.0);
  lab.a = 70.0 * (m - 0.6 * c) * (1 - k);
  lab.b = 70.0 * (y - 0.4 * c - 0.2 * m) * (1 - k);
  // Writes lcms2's version 4 Lab encoding, which goes with the 4.3 profile version set in
  // CmykProfile.
  cmsFloat2LabEncoded(out, &lab);
  return TRUE;
}

// libheif 1.15 writes the size a quarter turn shows into the ispe boxes of an AVIF file; they
// hold the coded picture's size, as libavif and every other reader take them. Each box
// gets its width and height back in their places.
void CodedSizesInIspe(Bytes& file) {
  // `at` points at the box type, which follows a four-byte size, hence the start at 4. Four bytes
  // of version and flags come next, then the width at +8 and the height at +12, four bytes each.
  for (size_t at = 4; at + 16 <= file.size(); ++at) {
    if (std::memcmp(file.data() + at, "ispe", 4) != 0) continue;
    // Swapping byte by byte exchanges the two numbers without decoding them: a 40 x 30 picture
    // whose box says 30 x 40 gets 40 x 30 back.
    for (size_t i = 0; i < 4; ++i) std::swap(file[at + 8 + i], file[at + 12 + i]);
    at += 16;
  }
}

}  // namespace

Bytes WriteHeif(const HeifOptions& o, int width, int height, const PixelFn& pixel,
                const std::function<int(int x, int y)>& alpha) {
  // The pixel at (0, 0) decides for the whole picture: a negative alpha there means three channels
  // and no further calls of alpha, otherwise each pixel's alpha is stored.
  const bool has_alpha = alpha(0, 0) >= 0;
  const bool deep = o.bit_depth > 8;
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  Check(heif_context_get_encoder_for_format(
      context, o.avif ? heif_compression_AV1 : heif_compression_HEVC, &encoder));
  heif_encoder_set_lossy_quality(encoder, o.quality);
  if (o.lossless) heif_encoder_set_lossless(encoder, 1);
  // Subsampled chroma would lose colour detail even with a lossless encoder, so exact pixels need
  // 4:4:4 as well.
  if (o.lossless) heif_encoder_set_parameter(encoder, "chroma", "444");
  const heif_chroma chroma =
      deep ? (has_alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
           : (has_alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
  heif_image* image = nullptr;
  Check(heif_image_create(width, height, heif_colorspace_RGB, chroma, &image));
  Check(heif_image_add_plane(image, heif_channel_interleaved, width, height, o.bit_depth));
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  const int channels = has_alpha ? 4 : 3;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Bgr c = pixel(x, y);
      const int v[4] = {c.r, c.g, c.b, has_alpha ? alpha(x, y) : 255};
      for (int i = 0; i < channels; ++i) {
        if (deep) {  // 8-bit values as 10-bit ones: v * 1023 / 255
          // Adding 127 before the division rounds to nearest: 255 becomes 1023, and 128 becomes
          // 131071 / 255 = 514.
          const uint16_t s = static_cast<uint16_t>((v[i] * 1023 + 127) / 255);
          // Samples take two bytes here, so a pixel is 6 bytes wide, or 8 with alpha. The stride
          // is already in bytes and must not be doubled.
          uint8_t* p =
              plane + static_cast<size_t>(y) * stride + (static_cast<size_t>(x) * channels + i) * 2;
          // Low byte first, to match the _LE chroma formats chosen above: 1023 is stored as FF 03.
          p[0] = static_cast<uint8_t>(s), p[1] = static_cast<uint8_t>(s >> 8);
        } else {
          plane[static_cast<size_t>(y) * stride + static_cast<size_t>(x) * channels + i] =
              static_cast<uint8_t>(v[i]);
        }
      }
    }
  }
  if (!o.icc.empty())
    Check(heif_image_set_raw_color_profile(image, "prof", o.icc.data(), o.icc.size()));
  heif_encoding_options* options = heif_encoding_options_alloc();
  options->image_orientation = static_cast<heif_orientation>(o.orientation);
  heif_color_profile_nclx* nclx = nullptr;
  // Lossless coding needs this profile even when the caller asks for no primaries, because the
  // matrix that keeps R, G and B as they are is set through it. Primaries then fall back to 1.
  if (o.nclx_primaries != 0 || o.lossless) {
    nclx = heif_nclx_color_profile_alloc();
    heif_nclx_color_profile_set_color_primaries(
        nclx, static_cast<uint16_t>(o.nclx_primaries != 0 ? o.nclx_primaries : 1));
    heif_nclx_color_profile_set_transfer_characteristics(nclx,
                                                         static_cast<uint16_t>(o.nclx_transfer));
    // Matrix 0 is the identity, so the planes hold R, G and B themselves; 6 is the BT.601 matrix,
    // whose rounding to YCbCr would already change pixels.
    heif_nclx_color_profile_set_matrix_coefficients(nclx, o.lossless ? 0 : 6);
    nclx->full_range_flag = 1;
    options->output_nclx_profile = nclx;
    options->macOS_compatibility_workaround_no_nclx_profile = 0;
    // With both an ICC profile and nclx values given, both colr boxes are written, so a test can
    // check which one a reader follows.
    options->save_two_colr_boxes_when_ICC_and_nclx_available = 1;
    Check(heif_image_set_nclx_color_profile(image, nclx));
  }
  Check(heif_context_encode_image(context, image, encoder, options, nullptr));
  Bytes out;
  heif_writer writer{1, AppendBytes};
  Check(heif_context_write(context, &writer, &out));
  // Orientations 5 to 8 include a quarter turn and so exchange width and height; 1 to 4 leave the
  // two sizes as they are.
  if (o.avif && o.orientation >= 5) CodedSizesInIspe(out);
  // The options point at this profile, so it is freed only after the encoding that reads it.
  if (nclx != nullptr) heif_nclx_color_profile_free(nclx);
  heif_encoding_options_free(options);
  heif_image_release(image);
  heif_encoder_release(encoder);
  heif_context_free(context);
  return out;
}

Image LibheifPixels(const Bytes& file) {
  heif_context* context = heif_context_alloc();
  // The context reads straight from the caller's bytes, so `file` has to stay alive and unchanged
  // until the context is freed below.
  Check(heif_context_read_from_memory_without_copy(context, file.data(), file.size(), nullptr));
  heif_image_handle* handle = nullptr;
  Check(heif_context_get_primary_image_handle(context, &handle));
  const bool alpha = handle != nullptr && heif_image_handle_has_alpha_channel(handle) != 0;
  heif_image* image = nullptr;
  if (handle != nullptr) {
    heif_decoding_options* options = heif_decoding_options_alloc();
    options->convert_hdr_to_8bit = 1;
    Check(heif_decode_image(handle, &image, heif_colorspace_RGB,
                            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                            options));
    heif_decoding_options_free(options);
  }
  // Stays a default Image when the file cannot be opened or decoded; Check has recorded the
  // failure by then.
  Image out;
  if (image != nullptr) {
    out = *NewImage(heif_image_get_width(image, heif_channel_interleaved),
                    heif_image_get_height(image, heif_channel_interleaved), {});
    int stride = 0;
    const uint8_t* rows = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    const int channels = alpha ? 4 : 3;
    for (int32_t y = 0; y < out.height; ++y) {
      for (int32_t x = 0; x < out.width; ++x) {
        const uint8_t* in =
            rows + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * channels;
        const int a = alpha ? in[3] : 255;
        // libheif gives R,G,B and Image rows hold B,G,R, so channel c is read from 2 - c. Without
        // an alpha channel `a` is 255.
        for (int c = 0; c < 3; ++c) out.Row(y)[x * 3 + c] = OverWhite(in[2 - c], a);
      }
    }
    heif_image_release(image);
  }
  if (handle != nullptr) heif_image_handle_release(handle);
  heif_context_free(context);
  return out;
}

// Goes through real files because avifenc is a command-line program. The options are put into the
// shell command unquoted, so one string can carry several of them.
Bytes Avifenc(const Bytes& png, const std::string& options) {
  // The process id keeps test programs running at the same time out of each other's directory.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("pictora-avifenc-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path in = dir / "in.png", out = dir / "out.avif";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // avifenc opens the file.
  std::ofstream(in, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  const std::string command =
      "avifenc " + options + " '" + in.string() + "' '" + out.string() + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream file(out, std::ios::binary);
  // If avifenc wrote nothing, the stream fails to open and this yields empty bytes, after the
  // expectation above has failed.
  Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(dir);
  return bytes;
}

Bytes DisplayP3Profile() {
  const cmsCIExyY d65{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE p3{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
  // Parameters of lcms2's curve type 4, in the order gamma, a, b, c, d: (a * x + b) ^ gamma from d
  // upwards, c * x below it.
  const cmsFloat64Number srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&d65, &p3, curves);
  cmsFreeToneCurve(curve);
  return SaveProfile(profile);
}

Bytes SrgbProfile() { return SaveProfile(cmsCreate_sRGBProfile()); }

Bytes CmykProfile() {
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(profile, 4.3);
  // An output profile with only an AToB0 table: it can be the source of a transform but not its
  // destination. AToB0 is the perceptual table, the intent LcmsTransform asks for.
  cmsSetDeviceClass(profile, cmsSigOutputClass);
  cmsSetColorSpace(profile, cmsSigCmykData);
  cmsSetPCS(profile, cmsSigLabData);
  cmsPipeline* lut = cmsPipelineAlloc(nullptr, 4, 3);
  // Nine grid points for each of four inks make 9 ^ 4 = 6561 nodes of three Lab values; colours
  // between nodes are interpolated.
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
  cmsStageSampleCLut16bit(clut, InkSampler, nullptr, 0);
  // lutAtoBType wants curves on both sides of the table: identities.
  cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
  cmsPipelineInsertStage(lut, cmsAT_END, clut);
  cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
  cmsWriteTag(profile, cmsSigAToB0Tag, lut);
  cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  // Frees the stages too, since inserting them handed them to the pipeline. The tag has its own
  // copy by now.
  cmsPipelineFree(lut);
  return SaveProfile(profile);
}

// Copies the two-byte start marker, puts the segments right behind it, then copies the rest.
// `parts` must be 1 to 255, and a part can hold at most 65,519 bytes for its length to fit 16
// bits.
Bytes WithJpegIcc(const Bytes& jpeg, const Bytes& icc, int parts) {
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  // Rounded up, so the last part takes what is left: 10 bytes in 3 parts become 4, 4 and 2. With
  // more parts than are needed, the min calls below leave the later ones empty.
  const size_t per = (icc.size() + parts - 1) / parts;
  for (int i = 0; i < parts; ++i) {
    const size_t begin = std::min(icc.size(), i * per), end = std::min(icc.size(), begin + per);
    // The length counts its own two bytes and the 14 of name, terminator, part number and part
    // count, but not the FF E2 marker.
    const size_t length = 2 + 14 + (end - begin);
    out.insert(out.end(),
               {0xFF, 0xE2, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
    const char marker[] = "ICC_PROFILE";
    out.insert(out.end(), marker, marker + 12);
    out.push_back(static_cast<uint8_t>(i + 1));
    out.push_back(static_cast<uint8_t>(parts));
    out.insert(out.end(), icc.begin() + begin, icc.begin() + end);
  }
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

Bytes WithPngChunk(const Bytes& png, const std::string& type, const Bytes& data) {
  // Signature, IHDR's length and type, its 13 data bytes and its checksum: 33 bytes. An iCCP chunk
  // has to stand before PLTE and IDAT, and this place meets that for any PNG.
  constexpr size_t kAfterIhdr = 8 + 8 + 13 + 4;
  Bytes chunk;
  PutBig32(chunk, static_cast<uint32_t>(data.size()));
  chunk.insert(chunk.end(), type.begin(), type.end());
  chunk.insert(chunk.end(), data.begin(), data.end());
  // The checksum covers type and data but not the length, hence the four bytes skipped. `type`
  // must be four characters long.
  PutBig32(chunk,
           static_cast<uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4))));
  Bytes out(png.begin(), png.begin() + kAfterIhdr);
  out.insert(out.end(), chunk.begin(), chunk.end());
  out.insert(out.end(), png.begin() + kAfterIhdr, png.end());
  return out;
}

Bytes PngIccpData(const Bytes& icc) {
  Bytes data = {'P', '3', 0, 0};  // name, its terminator, compression method 0
  uLongf size = compressBound(static_cast<uLong>(icc.size()));
  Bytes packed(size);
  compress(packed.data(), &size, icc.data(), static_cast<uLong>(icc.size()));
  // compress has lowered `size` from the upper bound to the real length, so the unused end of the
  // buffer is left out.
  data.insert(data.end(), packed.begin(), packed.begin() + size);
  return data;
}

Bytes WithWebpIcc(const Bytes& webp, const Bytes& icc) { return WithWebpChunk(webp, "ICCP", icc); }

Bytes WithWebpChunk(const Bytes& webp, const char* fourcc, const Bytes& data) {
  const WebPData in{webp.data(), webp.size()}, payload{data.data(), data.size()};
  WebPMux* mux = WebPMuxCreate(&in, 1);
  WebPMuxSetChunk(mux, fourcc, &payload, 1);
  WebPData assembled;
  WebPDataInit(&assembled);
  WebPMuxAssemble(mux, &assembled);
  WebPMuxDelete(mux);
  return Taken(assembled);
}

// Each frame is shown for 100 ms. `alphas` needs an entry for every frame, as both lists are read
// with the same index.
Bytes WriteAnimatedWebp(int width, int height, const std::vector<PixelFn>& frames,
                        const std::vector<std::function<int(int x, int y)>>& alphas) {
  WebPAnimEncoderOptions options;
  WebPAnimEncoderOptionsInit(&options);
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(width, height, &options);
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = 1;
  // Keeps the colour values of fully transparent pixels, which the encoder may otherwise change to
  // compress better.
  config.exact = 1;
  int timestamp = 0;
  for (size_t f = 0; f < frames.size(); ++f, timestamp += 100) {
    Bytes bgra(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const Bgr c = frames[f](x, y);
        uint8_t* p = bgra.data() + (static_cast<size_t>(y) * width + x) * 4;
        p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = static_cast<uint8_t>(alphas[f](x, y));
      }
    }
    WebPPicture picture;
    WebPPictureInit(&picture);
    // Must be set before the import: otherwise the pixels are converted to YUV there and the file
    // is no longer lossless.
    picture.use_argb = 1;
    picture.width = width, picture.height = height;
    WebPPictureImportBGRA(&picture, bgra.data(), width * 4);
    WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
    WebPPictureFree(&picture);
  }
  // A null frame marks the end and gives the last frame its duration: two frames start at 0 and
  // 100 and end at 200.
  WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
  WebPData assembled;
  WebPDataInit(&assembled);
  WebPAnimEncoderAssemble(encoder, &assembled);
  WebPAnimEncoderDelete(encoder);
  return Taken(assembled);
}

namespace {

// lcms2's own transform from `icc` to sRGB B,G,R, perceptual intent.
class LcmsTransform {
 public:
  LcmsTransform(const Bytes& icc, cmsUInt32Number input) {
    cmsHPROFILE in = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    transform_ =
        cmsCreateTransform(in, input, srgb, TYPE_BGR_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    // A transform does not need its profiles once it is created, so only transform_ is kept and
    // freed by the destructor.
    cmsCloseProfile(srgb);
    cmsCloseProfile(in);
  }
  ~LcmsTransform() { cmsDeleteTransform(transform_); }
  LcmsTransform(const LcmsTransform&) = delete;
  LcmsTransform& operator=(const LcmsTransform&) = delete;
  void Run(const void* in, void* out, size_t count) const {
    cmsDoTransform(transform_, in, out, static_cast<cmsUInt32Number>(count));
  }

 private:
  cmsHTRANSFORM transform_;
};

}  // namespace

Image LcmsToSrgb(const Image& bgr, const Bytes& icc) {
  const LcmsTransform t(icc, TYPE_BGR_8);
  Image out = bgr;
  // Row by row, so only the pixels of a row are converted, whatever lies between one row and the
  // next.
  for (int32_t y = 0; y < out.height; ++y)
    t.Run(bgr.Row(y), out.Row(y), static_cast<size_t>(out.width));
  return out;
}

std::vector<Bgr> LcmsCmykToSrgb(const std::vector<uint8_t>& cmyk, const Bytes& icc, bool inverted) {
  // Four ink bytes make one pixel; lcms2 writes three bytes for each straight into the Bgr
  // elements. Inverted input counts 255 as no ink.
  std::vector<Bgr> out(cmyk.size() / 4);
  LcmsTransform(icc, inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8)
      .Run(cmyk.data(), out.data(), out.size());
  return out;
}

int MaxDifference(const Image& a, const Image& b) {
  // 256 is more than two bytes can differ by, so a size mismatch exceeds every real difference.
  // Two pictures without pixels give 0.
  if (a.width != b.width || a.height != b.height) return 256;
  int worst = 0;
  for (int32_t y = 0; y < a.height; ++y) {
    for (int32_t i = 0; i < a.width * 3; ++i)
      worst = std::max(worst, std::abs(a.Row(y)[i] - b.Row(y)[i]));
  }
  return worst;
}

namespace {

// LZW as GIF writers code it: codes grow a bit wider once the next free code needs it
// (up to 12 bits), and a clear code starts over when the table is full.
Bytes LzwCodes(const std::vector<uint8_t>& pixels, int min_code_size) {
  const int clear = 1 << min_code_size, end = clear + 1;
  int width = min_code_size + 1, next = clear + 2;
  std::map<std::pair<int, int>, int> table;
  Bytes out;
  uint32_t bits = 0;
  int count = 0;
  // Codes are packed from the lowest bit up, and full bytes leave at once, so at most 7 bits wait
  // between calls.
  auto put = [&](int code) {
    bits |= static_cast<uint32_t>(code) << count;
    for (count += width; count >= 8; count -= 8, bits >>= 8)
      out.push_back(static_cast<uint8_t>(bits));
    // Runs before the caller adds its entry because a decoder is one entry behind. With a size of
    // 2, `next` is 6, 7 and 8 at the first three codes after the clear, so the third still takes 3
    // bits and the fourth takes 4.
    if (next >= (1 << width) && width < 12) ++width;
  };
  put(clear);
  int prefix = pixels[0];
  for (size_t i = 1; i < pixels.size(); ++i) {
    const int k = pixels[i];
    if (const auto found = table.find({prefix, k}); found != table.end()) {
      prefix = found->second;
      continue;
    }
    put(prefix);
    // The highest code handed out is 4094. The clear code still goes out at the old width, so the
    // width is reset only after it.
    if (next >= 4095) {
      put(clear);
      table.clear();
      next = clear + 2;
      width = min_code_size + 1;
    } else {
      table[{prefix, k}] = next++;
    }
    // The pixel that ended the match has not been written yet, so it starts the next string, after
    // a clear as well.
    prefix = k;
  }
  put(prefix);
  put(end);
  if (count > 0) out.push_back(static_cast<uint8_t>(bits));
  return out;
}

}  // namespace

Bytes WriteGifWithCodeSize(int width, int height, const std::vector<Bgr>& palette,
                           const std::function<uint8_t(int x, int y)>& index, int min_code_size) {
  // The smallest depth whose table holds the palette, at least 1: 4 colours give 2, 5 give 3. The
  // header stores depth - 1, and the unused entries are filled below so the table has its full
  // size.
  int depth = 1;
  while ((1 << depth) < static_cast<int>(palette.size())) ++depth;
  Bytes gif = {'G',
               'I',
               'F',
               '8',
               '9',
               'a',
               static_cast<uint8_t>(width),
               static_cast<uint8_t>(width >> 8),
               static_cast<uint8_t>(height),
               static_cast<uint8_t>(height >> 8),
               static_cast<uint8_t>(0x80 | (depth - 1)),
               0,
               0};
  for (int i = 0; i < (1 << depth); ++i) {
    const Bgr c = i < static_cast<int>(palette.size()) ? palette[i] : Bgr{};
    gif.insert(gif.end(), {c.r, c.g, c.b});
  }
  gif.insert(gif.end(),
             {0x2C, 0, 0, 0, 0, static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8),
              static_cast<uint8_t>(height), static_cast<uint8_t>(height >> 8), 0,
              static_cast<uint8_t>(min_code_size)});
  std::vector<uint8_t> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels.push_back(index(x, y));
  }
  const Bytes codes = LzwCodes(pixels, min_code_size);
  // Code data is cut into blocks of at most 255 bytes, each after its length: 600 bytes become
  // 255, 255 and 90. The zero length below ends them.
  for (size_t at = 0; at < codes.size(); at += 255) {
    const size_t n = std::min<size_t>(255, codes.size() - at);
    gif.push_back(static_cast<uint8_t>(n));
    gif.insert(gif.end(), codes.begin() + static_cast<ptrdiff_t>(at),
               codes.begin() + static_cast<ptrdiff_t>(at + n));
  }
  gif.push_back(0);
  gif.push_back(0x3B);
  return gif;
}

}  // namespace pictora::picture::fixtures

// x265 keeps one block of its own for the life of the process once it has encoded (the
// HEIC fixtures); LeakSanitizer is told so, and still sees every other allocation.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }
