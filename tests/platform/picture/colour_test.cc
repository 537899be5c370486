// Colour profiles: a Display P3 picture (JPEG, PNG, WebP, HEIC, AVIF) comes out as lcms2
// converts it to sRGB; an sRGB profile, by its colorimetry, or none leaves every byte as
// it was; CMYK JPEGs convert through their profile; transforms are shared by profile.
#include <gtest/gtest.h>

// The drawing layer's TRUE and FALSE come before libjpeg's macros of the same names.
// clang-format off
#include "platform/picture.h"
// clang-format on

#include <atomic>
#include <cstdio>
#include <thread>

#include <jpeglib.h>

#include "platform/picture/colour_profile.h"
#include "platform/picture/picture_phone_fixtures.h"
#include "platform/picture/readers.h"

namespace pictora::picture {
namespace {

using namespace fixtures;

// Saturated and pale colours both: P3 to sRGB moves the first a long way, the second little.
Bgr Colourful(int x, int y) {
  return Bgr{static_cast<uint8_t>(x * 17), static_cast<uint8_t>(255 - y * 17),
             static_cast<uint8_t>((x * y * 7) % 256)};
}
constexpr int kSide = 16;

std::vector<uint16_t> PngSamples(int x, int y) {
  const Bgr c = Colourful(x, y);
  return {c.r, c.g, c.b};
}

// Each format's file without a profile, and the same file carrying `icc`.
struct Carrier {
  const char* name;
  Bytes plain;
  std::function<Bytes(const Bytes& icc)> with;
};

std::vector<Carrier> Carriers() {
  const Bytes jpeg = WriteJpeg({}, kSide, kSide, Colourful);
  const Bytes png = WritePng({}, kSide, kSide, PngSamples);
  const Bytes webp = WriteWebp(kSide, kSide, Colourful, [](int, int) { return -1; });
  return {
      {"jpeg", jpeg, [=](const Bytes& icc) { return WithJpegIcc(jpeg, icc); }},
      {"jpeg in three segments", jpeg, [=](const Bytes& icc) { return WithJpegIcc(jpeg, icc, 3); }},
      {"png", png, [=](const Bytes& icc) { return WithPngChunk(png, "iCCP", PngIccpData(icc)); }},
      {"webp", webp, [=](const Bytes& icc) { return WithWebpIcc(webp, icc); }},
  };
}

TEST(ColourProfiles, DisplayP3IsConvertedAsLcmsConvertsIt) {
  const Bytes p3 = DisplayP3Profile();
  for (const Carrier& c : Carriers()) {
    SCOPED_TRACE(c.name);
    const std::optional<Image> plain = DecodeAny(c.plain);
    const std::optional<Image> converted = DecodeAny(c.with(p3));
    ASSERT_TRUE(plain && converted);
    EXPECT_LE(MaxDifference(*converted, LcmsToSrgb(*plain, p3)), 1);
    EXPECT_GT(MaxDifference(*converted, *plain), 20);  // P3's saturated colours lie outside sRGB
  }
}

TEST(ColourProfiles, SrgbByColorimetryAndDamagedProfilesLeaveTheBytesAlone) {
  Bytes damaged = DisplayP3Profile();
  damaged.resize(damaged.size() / 2);
  // CMYK profiles describe no RGB picture; they are not applied to one.
  for (const auto& [what, icc] : std::vector<std::pair<const char*, Bytes>>{
           {"sRGB", SrgbProfile()}, {"half a profile", damaged}, {"CMYK", CmykProfile()}}) {
    for (const Carrier& c : Carriers()) {
      SCOPED_TRACE(::testing::Message() << what << " in " << c.name);
      const std::optional<Image> plain = DecodeAny(c.plain);
      const std::optional<Image> tagged = DecodeAny(c.with(icc));
      ASSERT_TRUE(plain && tagged);
      EXPECT_EQ(tagged->pixels, plain->pixels);
    }
  }
}

TEST(ColourProfiles, JpegProfileWithAMissingSegmentIsNotUsed) {
  const Bytes jpeg = WriteJpeg({}, kSide, kSide, Colourful);
  const Bytes three = WithJpegIcc(jpeg, DisplayP3Profile(), 3);
  // Take out the second APP2 segment.
  const size_t first = 2, second = first + 2 + ((three[first + 2] << 8) | three[first + 3]);
  const size_t third = second + 2 + ((three[second + 2] << 8) | three[second + 3]);
  Bytes gap(three.begin(), three.begin() + static_cast<ptrdiff_t>(second));
  gap.insert(gap.end(), three.begin() + static_cast<ptrdiff_t>(third), three.end());
  EXPECT_EQ(DecodeAny(gap)->pixels, DecodeAny(jpeg)->pixels);
}

TEST(ColourProfiles, PngColourChunksInTheirOrderOfPrecedence) {
  const Bytes png = WritePng({}, kSide, kSide, PngSamples);
  const std::optional<Image> plain = DecodePng(png);
  auto chrm = [](std::initializer_list<double> xy) {
    Bytes data;
    for (double v : xy) {
      const uint32_t u = static_cast<uint32_t>(v * 100000 + 0.5);
      for (int s = 24; s >= 0; s -= 8) data.push_back(static_cast<uint8_t>(u >> s));
    }
    return data;
  };
  const Bytes gamma = {0, 0, 0xB1, 0x8F};  // 45455: 1/2.2
  const Bytes p3_chrm = chrm({0.3127, 0.3290, 0.680, 0.320, 0.265, 0.690, 0.150, 0.060});
  const Bytes srgb_chrm = chrm({0.3127, 0.3290, 0.640, 0.330, 0.300, 0.600, 0.150, 0.060});
  const Bytes p3_described = WithPngChunk(WithPngChunk(png, "cHRM", p3_chrm), "gAMA", gamma);
  // gAMA and cHRM of P3: as the Display P3 profile (the gamma of 1/2.2 taken as sRGB's curve).
  EXPECT_LE(MaxDifference(*DecodePng(p3_described), LcmsToSrgb(*plain, DisplayP3Profile())), 1);
  // The same with sRGB's chromaticities, or with an sRGB chunk: untouched.
  EXPECT_EQ(DecodePng(WithPngChunk(WithPngChunk(png, "cHRM", srgb_chrm), "gAMA", gamma))->pixels,
            plain->pixels);
  EXPECT_EQ(DecodePng(WithPngChunk(p3_described, "sRGB", {0}))->pixels, plain->pixels);
  // A gamma alone describes no colours: untouched.
  EXPECT_EQ(DecodePng(WithPngChunk(png, "gAMA", gamma))->pixels, plain->pixels);
  // The PNG watermark (alpha kept) converts its colours the same way and keeps its alpha.
  const Bytes tagged = WithPngChunk(png, "iCCP", PngIccpData(DisplayP3Profile()));
  const std::optional<AlphaPicture> mark = DecodePngAlpha(tagged);
  const std::optional<Image> picture = DecodePng(tagged);
  ASSERT_TRUE(mark && picture);
  EXPECT_TRUE(SamePixels(*picture, kSide, kSide, [&](int x, int y) {
    const uint8_t* p = mark->bgra.data() + (static_cast<size_t>(y) * kSide + x) * 4;
    EXPECT_EQ(p[3], 255);
    return Bgr{p[0], p[1], p[2]};
  }));
}

TEST(ColourProfiles, HeicAndAvifProfilesAndNclxDescriptions) {
  const Bytes p3 = DisplayP3Profile();
  const Image stored = ImageOf(kSide, kSide, Colourful);
  const Image expected = LcmsToSrgb(stored, p3);
  auto opaque = [](int, int) { return -1; };
  for (bool avif : {false, true}) {
    SCOPED_TRACE(avif ? "AVIF" : "HEIC");
    HeifOptions options;
    options.avif = avif, options.lossless = true;
    // Lossless coding is within a level, lcms2's tables within another.
    EXPECT_LE(
        MaxDifference(*DecodeHeif(WriteHeif(options, kSide, kSide, Colourful, opaque)), stored), 1);
    HeifOptions icc = options;
    icc.icc = p3;
    EXPECT_LE(MaxDifference(*DecodeHeif(WriteHeif(icc, kSide, kSide, Colourful, opaque)), expected),
              2);
    HeifOptions nclx = options;
    nclx.nclx_primaries = 12;  // P3 with D65 white, sRGB's transfer
    EXPECT_LE(
        MaxDifference(*DecodeHeif(WriteHeif(nclx, kSide, kSide, Colourful, opaque)), expected), 2);
  }
}

// The C, M, Y, K values libjpeg reads from a CMYK file, as stored.
std::vector<uint8_t> StoredCmyk(const Bytes& file, bool* adobe) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&cinfo, TRUE);
  *adobe = cinfo.saw_Adobe_marker;
  cinfo.out_color_space = JCS_CMYK;
  jpeg_start_decompress(&cinfo);
  std::vector<uint8_t> cmyk(static_cast<size_t>(cinfo.output_width) * cinfo.output_height * 4);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row =
        cmyk.data() + static_cast<size_t>(cinfo.output_scanline) * cinfo.output_width * 4;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return cmyk;
}

TEST(ColourProfiles, CmykAndYcckJpegsConvertThroughTheirProfile) {
  const Bytes profile = CmykProfile();
  for (JpegColour colour :
       {JpegColour::kCmykAdobe, JpegColour::kYcckAdobe, JpegColour::kCmykPlain}) {
    SCOPED_TRACE(static_cast<int>(colour));
    JpegOptions options;
    options.colour = colour;
    const Bytes file = WithJpegIcc(WriteJpeg(options, kSide, kSide, Colourful), profile);
    bool adobe = false;
    const std::vector<uint8_t> stored = StoredCmyk(file, &adobe);
    const std::vector<Bgr> expected = LcmsCmykToSrgb(stored, profile, adobe);
    EXPECT_EQ(adobe, colour != JpegColour::kCmykPlain);
    const std::optional<Image> image = DecodeJpeg(file);
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(SamePixels(
        *image, kSide, kSide, [&](int x, int y) { return expected[y * kSide + x]; }, 1));
  }
}

TEST(ColourProfiles, TransformsAreSharedByProfileBytes) {
  const Bytes p3 = DisplayP3Profile();
  const ColourTransformPtr a = TransformToSrgb(p3, ColourInput::kBgr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(TransformToSrgb(Bytes(p3), ColourInput::kBgr), a);
  EXPECT_EQ(TransformToSrgb(SrgbProfile(), ColourInput::kBgr), nullptr);
  EXPECT_EQ(TransformToSrgb(Bytes(200, 7), ColourInput::kBgr), nullptr);
  EXPECT_EQ(TransformToSrgb(p3, ColourInput::kCmyk), nullptr);
  EXPECT_NE(TransformToSrgb(CmykProfile(), ColourInput::kCmykInverted), nullptr);
}

// Threads meeting the same new profiles at once share one transform each and convert alike
// (the thread-sanitizer run of the test command runs this).
TEST(ColourProfileThreads, TransformsAreSharedSafely) {
  const Bytes plain = WriteJpeg({}, kSide, kSide, Colourful);
  const Bytes p3 = DisplayP3Profile();
  Bytes other = p3;
  other[other.size() - 1] ^= 1;  // the same colours under other bytes: a second cache entry
  const std::vector<Bytes> files = {WithJpegIcc(plain, p3), WithJpegIcc(plain, other)};
  const std::vector<uint8_t> expected = DecodeAny(files[0])->pixels;
  std::vector<std::thread> threads;
  std::atomic<int> mismatches{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        const std::optional<Image> image = DecodeAny(files[(t + i) % 2]);
        if (!image || image->pixels != expected) ++mismatches;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace pictora::picture
