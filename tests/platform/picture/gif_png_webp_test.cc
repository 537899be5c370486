// GIF, PNG and WebP through their libraries, recognition by signature, and damaged copies
// of every format.
#include <gtest/gtest.h>

#include <random>

#include "platform/picture.h"
#include "platform/picture/picture_fixtures.h"
#include "platform/picture/readers.h"

namespace pictora::picture {
namespace {

using namespace fixtures;

// Checks the GIF, PNG and WebP readers against pixel functions, then all sample formats against
// damage. The pixel tests build a file in memory with a fixture writer, decode it, and compare the
// result with a lambda that computes the expected colour at (x, y). PngCases feeds two tests: one
// checks DecodePng against the expected colours, the other checks that the alpha-keeping entry,
// composited over white, agrees with DecodePng. The closing tests send the sample files through
// DecodeAny whole, cut short and with bytes changed.
constexpr Bgr kWhite{255, 255, 255};

TEST(GifReader, FirstFrameOnItsScreenWithTransparencyOverWhite) {
  const std::vector<Bgr> palette = Colours(16);
  // Rows fewer than eight apart get different indices, so an interlaced row put back next to its
  // proper place shows up.
  auto index = [](int x, int y) { return static_cast<uint8_t>((x + 2 * y) % 16); };
  for (bool interlace : {false, true}) {
    for (bool local : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "interlace " << interlace << " local map " << local);
      // A 9 x 13 frame at (2, 3) on a 12 x 20 screen; index 1 is transparent.
      GifOptions options{12, 20, 2, 3, interlace, 1, local};
      const Bytes file = WriteGif(options, 9, 13, palette, index);
      ASSERT_EQ(DetectFormat(file), Format::kGif);
      const std::optional<Image> image = DecodeGif(file);
      ASSERT_TRUE(image.has_value());
      EXPECT_TRUE(SamePixels(*image, 12, 20, [&](int x, int y) {
        // Screen to frame coordinates: screen pixel (3, 3) is frame pixel (1, 0), whose index is
        // 1, so it must be white although it lies inside the frame.
        const int fx = x - 2, fy = y - 3;
        if (fx < 0 || fy < 0 || fx >= 9 || fy >= 13) return kWhite;
        const uint8_t i = index(fx, fy);
        return i == 1 ? kWhite : palette[i];
      }));
    }
  }
}

TEST(GifReader, FrameReachingPastTheScreenIsClipped) {
  const std::vector<Bgr> palette = Colours(4);
  // The 5 x 5 frame starts at (2, 2) on a 4 x 4 screen, so only its top left 2 x 2 pixels are
  // visible and the picture keeps the size of the screen.
  const Bytes file = WriteGif({4, 4, 2, 2}, 5, 5, palette, [](int, int) { return uint8_t{3}; });
  const std::optional<Image> image = DecodeGif(file);
  ASSERT_TRUE(image.has_value());
  EXPECT_TRUE(SamePixels(*image, 4, 4,
                         [&](int x, int y) { return x >= 2 && y >= 2 ? palette[3] : kWhite; }));
}

// What each PNG colour type and depth stores for a pixel, and what it must decode to.
struct PngCase {
  const char* name;
  PngOptions options;
  // One value per channel in the file's order (red first, alpha last), at the file's own bit
  // depth; `expected` gives 8-bit blue, green, red.
  std::function<std::vector<uint16_t>(int, int)> samples;
  PixelFn expected;
};

std::vector<PngCase> PngCases() {
  std::vector<PngCase> cases;
  for (int depth : {1, 2, 4, 8, 16}) {
    const int max = (1 << depth) - 1;
    PngOptions s;
    s.colour_type = 0, s.bit_depth = depth;
    cases.push_back({"grey", s,
                     [=](int x, int y) {
                       return std::vector<uint16_t>{static_cast<uint16_t>((x + y) % (max + 1))};
                     },
                     [=](int x, int y) {
                       // For depths 1 to 8, 255 is a multiple of max, so the division is exact: at
                       // depth 2 the samples 0 to 3 become 0, 85, 170 and 255.
                       const uint8_t v = static_cast<uint8_t>(((x + y) % (max + 1)) * 255 / max);
                       return Bgr{v, v, v};
                     }});
  }
  for (int depth : {1, 2, 4, 8}) {
    PngOptions s;
    s.colour_type = 3, s.bit_depth = depth, s.palette = Colours(1 << depth);
    // The lambda below captures this copy by value, because the case is used long after this loop
    // iteration has ended.
    const std::vector<Bgr> p = s.palette;
    cases.push_back({"palette", s,
                     [=](int x, int y) {
                       return std::vector<uint16_t>{
                           static_cast<uint16_t>((x * 3 + y) % (1 << depth))};
                     },
                     [=](int x, int y) { return p[(x * 3 + y) % (1 << depth)]; }});
  }
  // Sample values v * 257 at 16 bits decode to exactly v.
  auto colour = [](int x, int y) {
    // On the 11 x 9 test picture nothing wraps: blue and green reach 200, and red falls from 255
    // to 165.
    return Bgr{static_cast<uint8_t>(x * 20), static_cast<uint8_t>(y * 25),
               static_cast<uint8_t>(255 - x * 9)};
  };
  auto alpha = [](int x, int y) { return (x * 31 + y * 17) % 256; };
  for (int depth : {8, 16}) {
    // 65535 is 255 * 257, so multiplying by 257 stretches 8 bits to the full 16-bit range: 200
    // becomes 51400, which scales back to exactly 200.
    const uint16_t k = depth == 16 ? 257 : 1;
    PngOptions rgb;
    rgb.colour_type = 2, rgb.bit_depth = depth;
    cases.push_back(
        {"RGB", rgb,
         [=](int x, int y) {
           const Bgr c = colour(x, y);
           return std::vector<uint16_t>{uint16_t(c.r * k), uint16_t(c.g * k), uint16_t(c.b * k)};
         },
         colour});
    // Copied from `rgb` for its bit depth; only the colour type differs.
    PngOptions rgba = rgb;
    rgba.colour_type = 6;
    cases.push_back({"RGBA over white", rgba,
                     [=](int x, int y) {
                       const Bgr c = colour(x, y);
                       return std::vector<uint16_t>{uint16_t(c.r * k), uint16_t(c.g * k),
                                                    uint16_t(c.b * k), uint16_t(alpha(x, y) * k)};
                     },
                     [=](int x, int y) {
                       const Bgr c = colour(x, y);
                       const int a = alpha(x, y);
                       return Bgr{OverWhite8(c.b, a), OverWhite8(c.g, a), OverWhite8(c.r, a)};
                     }});
    PngOptions ga = rgb;
    ga.colour_type = 4;
    cases.push_back(
        {"grey and alpha over white", ga,
         [=](int x, int y) {
           return std::vector<uint16_t>{uint16_t(x * 20 * k), uint16_t(alpha(x, y) * k)};
         },
         [=](int x, int y) {
           const uint8_t v = OverWhite8(x * 20, alpha(x, y));
           return Bgr{v, v, v};
         }});
  }
  PngOptions trns;
  // The tRNS list is shorter than the palette. PNG treats the entries past its end as opaque, so
  // index 3 must come out with alpha 255.
  trns.colour_type = 3, trns.bit_depth = 4, trns.palette = Colours(16),
  trns.palette_alpha = {255, 0, 128};
  const std::vector<Bgr> p16 = trns.palette;
  cases.push_back(
      {"palette with tRNS", trns,
       [](int x, int) { return std::vector<uint16_t>{static_cast<uint16_t>(x % 4)}; },
       [=](int x, int) {
         const int i = x % 4, a = i == 1 ? 0 : i == 2 ? 128 : 255;
         return Bgr{OverWhite8(p16[i].b, a), OverWhite8(p16[i].g, a), OverWhite8(p16[i].r, a)};
       }});
  PngOptions grey_key;
  // The key is grey level 0, which only column x = 0 stores. That column must turn white, where
  // ignoring the key would leave it black.
  grey_key.colour_type = 0, grey_key.bit_depth = 8, grey_key.trns_grey = 0;
  cases.push_back({"grey with a transparent key", grey_key,
                   [](int x, int) { return std::vector<uint16_t>{static_cast<uint16_t>(x * 10)}; },
                   [](int x, int) {
                     const uint8_t v = x == 0 ? 255 : static_cast<uint8_t>(x * 10);
                     return Bgr{v, v, v};
                   }});
  PngOptions rgb_key;
  rgb_key.colour_type = 2, rgb_key.bit_depth = 8;
  // The key is pure red. colour() has red 255 only at x = 0 and green 0 only at y = 0, so exactly
  // one pixel matches all three channels and turns white.
  rgb_key.trns_rgb[0] = 255, rgb_key.trns_rgb[1] = 0, rgb_key.trns_rgb[2] = 0;
  cases.push_back({"RGB with a transparent key", rgb_key,
                   [=](int x, int y) {
                     const Bgr c = colour(x, y);
                     return std::vector<uint16_t>{c.r, c.g, c.b};
                   },
                   [=](int x, int y) { return x == 0 && y == 0 ? kWhite : colour(x, y); }});
  // The count is taken before the loop, which appends to the same vector and would otherwise never
  // reach its end.
  const size_t plain = cases.size();
  for (size_t i = 0; i < plain; ++i) {
    PngCase c = cases[i];
    c.options.interlace = true;
    cases.push_back(c);
  }
  return cases;
}

TEST(PngReader, EveryColourTypeAndDepthDecodesToItsPixels) {
  for (const PngCase& c : PngCases()) {
    SCOPED_TRACE(::testing::Message() << c.name << " " << c.options.bit_depth << " bits"
                                      << (c.options.interlace ? " interlaced" : ""));
    // A width of 11 makes rows at 1, 2 and 4 bits end inside a byte (11, 22 and 44 bits), so the
    // handling of padding bits is covered too.
    const Bytes file = WritePng(c.options, 11, 9, c.samples);
    const std::optional<Image> image = DecodePng(file);
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(SamePixels(*image, 11, 9, c.expected));
  }
}

// The PNG watermark's entry keeps the alpha that the picture reader composites over white:
// composited here the same way, every colour type and depth gives the reader's pixels.
TEST(PngReader, AlphaKeepingEntryGivesTheColoursAndAlphaOfEveryColourType) {
  for (const PngCase& c : PngCases()) {
    SCOPED_TRACE(::testing::Message() << c.name << " " << c.options.bit_depth << " bits"
                                      << (c.options.interlace ? " interlaced" : ""));
    const Bytes file = WritePng(c.options, 11, 9, c.samples);
    const std::optional<AlphaPicture> kept = DecodePngKeepingAlpha(file);
    ASSERT_TRUE(kept.has_value());
    ASSERT_EQ(kept->width, 11);
    ASSERT_EQ(kept->height, 9);
    // `p` points to blue, green, red and alpha. The reference here is DecodePng's own output, not
    // c.expected, so the two entries are held to each other.
    EXPECT_TRUE(SamePixels(*DecodePng(file), 11, 9, [&](int x, int y) {
      const uint8_t* p = kept->Row(y) + 4 * x;
      return Bgr{OverWhite8(p[0], p[3]), OverWhite8(p[1], p[3]), OverWhite8(p[2], p[3])};
    }));
  }
  // 16-bit samples are rounded to 8 bits, not cut: 255 of 65535 is 1 of 255, 32767 is 127.
  PngOptions deep;
  deep.colour_type = 6, deep.bit_depth = 16;
  const std::optional<AlphaPicture> rounded =
      DecodePngKeepingAlpha(WritePng(deep, 1, 1, [](int, int) {
        return std::vector<uint16_t>{255, 32767, 65535, 128};
      }));
  ASSERT_TRUE(rounded.has_value());
  // The samples go in as red, green, blue, alpha and come out blue first. Alpha 128 / 257 is 0.498
  // and rounds to 0, yet the colours stay: they are neither cleared nor multiplied by alpha.
  EXPECT_EQ((std::vector<uint8_t>(rounded->bgra.begin(), rounded->bgra.end())),
            (std::vector<uint8_t>{255, 127, 1, 0}));
}

TEST(PngReader, AlphaKeepingEntryRefusesWhatIsNoPngAndKeepsThePixelLimit) {
  PngOptions rgb;
  const Bytes file = WritePng(rgb, 40, 30, [](int x, int y) {
    return std::vector<uint16_t>{uint16_t(x), uint16_t(y), 0};
  });
  // 40 x 30 is 1200 pixels, so the limit is inclusive: 1200 passes and 1199 refuses.
  EXPECT_TRUE(DecodePngAlpha(file, DecodeLimits{1200}).has_value());
  EXPECT_FALSE(DecodePngAlpha(file, DecodeLimits{1199}).has_value());
  // A BMP made by the fixture writer: this entry takes PNG only and does not fall back on the
  // other readers.
  EXPECT_FALSE(DecodePngKeepingAlpha(WriteBmp({}, 2, 2, [](int, int) { return 0u; })).has_value());
  // Cut short inside its image data: refused, not padded.
  EXPECT_FALSE(DecodePngKeepingAlpha(Bytes(file.begin(), file.end() - 20)).has_value());
}

TEST(WebpReader, LosslessExactLossyClose) {
  auto colour = [](int x, int y) {
    // Within 17 x 13 no channel wraps: blue reaches 192, green 180 and red 144.
    return Bgr{static_cast<uint8_t>(x * 12), static_cast<uint8_t>(y * 15),
               static_cast<uint8_t>(128 + x)};
  };
  auto alpha = [](int x, int y) { return (x * 40 + y * 9) % 256; };
  const std::optional<Image> plain =
      DecodeWebp(WriteWebp(17, 13, colour, [](int, int) { return -1; }));
  ASSERT_TRUE(plain.has_value());
  EXPECT_TRUE(SamePixels(*plain, 17, 13, colour));
  const std::optional<Image> with_alpha = DecodeWebp(WriteWebp(17, 13, colour, alpha));
  ASSERT_TRUE(with_alpha.has_value());
  EXPECT_TRUE(SamePixels(*with_alpha, 17, 13, [&](int x, int y) {
    const Bgr c = colour(x, y);
    const int a = alpha(x, y);
    return Bgr{OverWhite8(c.b, a), OverWhite8(c.g, a), OverWhite8(c.r, a)};
  }));
  auto flat = [](int, int) { return Bgr{40, 80, 200}; };
  const std::optional<Image> lossy = DecodeWebp(WriteWebp(
      32, 16, flat, [](int, int) { return -1; }, 95));
  ASSERT_TRUE(lossy.has_value());
  // Lossy coding shifts levels even in a flat picture, so each may be up to 24 off; the lossless
  // comparisons above allow no difference.
  EXPECT_TRUE(SamePixels(*lossy, 32, 16, flat, 24));
}

TEST(Readers, RecogniseFormatsByTheirBytesOnly) {
  for (const Sample& s : SampleFiles()) EXPECT_TRUE(DecodeAny(s.file).has_value()) << s.name;
  const std::string text = "This is a text file, not a picture.\n";
  const Bytes placeable_metafile = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 100, 0, 100, 0};
  // Text, a lone first letter of the BMP signature, and no bytes at all: detection has to check
  // the length before it reads a signature.
  for (const Bytes& none : {Bytes(text.begin(), text.end()), Bytes{'B'}, Bytes{}}) {
    EXPECT_EQ(DetectFormat(none), Format::kNone);
    EXPECT_FALSE(DecodeAny(none).has_value());
  }
  // A metafile's placeable header announces a WMF; with nothing after it, it is no picture.
  EXPECT_EQ(DetectFormat(placeable_metafile), Format::kWmf);
  EXPECT_FALSE(DecodeAny(placeable_metafile).has_value());
}

// Every cut that loses picture data gives no picture. (A GIF without its trailer, a PNG
// without its IEND chunk or a JPEG without its end marker still holds every pixel, and is
// read.)
TEST(Readers, TruncatedCopiesGiveNoPicture) {
  for (const Sample& s : SampleFiles()) {
    for (const Bytes& cut : Truncations(s.file)) {
      // s.trailer is the number of closing bytes a file can lose with its pixels intact. Cuts that
      // remove no more than that may still decode, so they are skipped.
      if (cut.size() >= s.file.size() - s.trailer) continue;
      EXPECT_FALSE(DecodeAny(cut).has_value()) << s.name << " cut to " << cut.size();
    }
  }
}

// Changed bytes may or may not leave a readable picture; they must never crash a reader or
// make it read outside its input (the sanitizer build checks the latter).
TEST(Readers, ChangedBytesNeverCrash) {
  // The fixed seed repeats the same changes on every run, so a failing round can be reproduced.
  std::mt19937 random(12345);
  for (const Sample& s : SampleFiles()) {
    SCOPED_TRACE(s.name);
    for (int round = 0; round < 300; ++round) {
      Bytes copy = s.file;
      // Rounds cycle through 1 to 4 changed bytes. A new byte may happen to equal the old one, so
      // a copy can also stay intact.
      const int changes = 1 + round % 4;
      for (int i = 0; i < changes; ++i) {
        copy[random() % copy.size()] = static_cast<uint8_t>(random());
      }
      // The limit of 1048576 pixels keeps a damaged size field from making a reader allocate a
      // huge picture.
      const std::optional<Image> image = DecodeAny(copy, DecodeLimits{1 << 20});
      if (image) {
        // Whatever size the changed header declares, the pixel buffer must hold exactly stride
        // times height bytes, since code that walks the rows relies on it. The cast widens the
        // product before it is computed.
        EXPECT_EQ(image->pixels.size(), static_cast<size_t>(image->stride) * image->height);
      }
    }
  }
}

}  // namespace
}  // namespace pictora::picture
