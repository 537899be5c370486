// The pipeline's reads keep alpha where the component composites over white; its JPEG
// stream is the component's encoder's, byte for byte; every operation of the table runs.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>

#include "jpeg/cjpeg.h"
#include "pipeline/table.h"
#include "platform/gdi.h"
#include "platform/picture.h"
#include "support/picture_files.h"

namespace pictora::pipeline {
namespace {

using testing::Bgr;
using testing::Bytes;

// A fixed pattern in which the channels depend differently on x and y, so swapped channels or axes
// give other values.
Bgr Colour(int x, int y) {
  return Bgr{static_cast<uint8_t>(x * 37 % 256), static_cast<uint8_t>(y * 53 % 256),
             static_cast<uint8_t>((x + y) * 11 % 256)};
}

// The value at (0,0) is 0, so the pattern includes a fully transparent pixel.
int AlphaAt(int x, int y) { return (x * 29 + y * 7) % 256; }

// One file to be read by both paths, with the alpha expected from the one that keeps it.
struct AlphaCase {
  const char* name;
  Bytes file;
  std::function<int(int, int)> alpha;  // the alpha each pixel must keep
};

// Covers the ways a file can carry transparency: an alpha channel, a transparent palette index and
// a mask. The order matters, as the header test takes the ICO at index 3.
std::vector<AlphaCase> AlphaCases() {
  const int w = 9, h = 7;
  std::vector<AlphaCase> cases;
  testing::PngOptions rgba;
  // Colour type 6 is truecolour with alpha, hence four samples per pixel below, in the order R, G,
  // B, A.
  rgba.colour_type = 6;
  cases.push_back(
      {"png rgba",
       testing::WritePng(
           rgba, w, h,
           [](int x, int y) {
             const Bgr c = Colour(x, y);
             return std::vector<uint16_t>{c.r, c.g, c.b, static_cast<uint16_t>(AlphaAt(x, y))};
           }),
       AlphaAt});
  cases.push_back({"webp lossless", testing::WriteWebp(w, h, Colour, AlphaAt), AlphaAt});
  const std::vector<Bgr> palette = testing::Colours(4);
  testing::GifOptions gif{w, h};
  // Pixels with palette index 2 must come out with alpha 0 and the rest with 255; a GIF has
  // nothing in between.
  gif.transparent = 2;
  const auto index = [](int x, int y) { return static_cast<uint8_t>((x + y) % 4); };
  cases.push_back({"gif transparent index", testing::WriteGif(gif, w, h, palette, index),
                   [&](int x, int y) { return index(x, y) == 2 ? 0 : 255; }});
  // Marks one pixel in three along each row as transparent, shifted from row to row. The 24-bit
  // icon has no alpha of its own, so the mask alone decides.
  const auto mask = [](int x, int y) { return (x + 2 * y) % 3 == 0; };
  cases.push_back({"ico and mask",
                   testing::WriteIco({{w, h, 24,
                                       testing::WriteIconDib(
                                           24, w, h, {},
                                           [](int x, int y) {
                                             const Bgr c = Colour(x, y);
                                             return uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
                                           },
                                           mask)}}),
                   [&](int x, int y) { return mask(x, y) ? 0 : 255; }});
  cases.push_back({"ico 32-bit alpha",
                   testing::WriteIco({{w, h, 32,
                                       testing::WriteIconDib(
                                           32, w, h, {},
                                           [](int x, int y) {
                                             const Bgr c = Colour(x, y);
                                             // Alpha sits in the top byte of the 32-bit pixel. The
                                             // mask below is false everywhere, so the expected
                                             // transparency can come only from this byte.
                                             return uint32_t(AlphaAt(x, y)) << 24 |
                                                    uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
                                           },
                                           [](int, int) { return false; })}}),
                   AlphaAt});
  return cases;
}

TEST(PipelineDecode, KeepsAlphaWhereTheComponentCompositesOverWhite) {
  for (const AlphaCase& c : AlphaCases()) {
    SCOPED_TRACE(c.name);
    const std::optional<picture::PipelinePixels> p = picture::DecodeForPipeline(c.file);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->channels, 4);
    const picture::PicturePtr composited = picture::LoadPictureFromBytes(c.file);
    ASSERT_TRUE(composited);
    // Reads the picture the component made of the same file: three bytes per pixel in B, G, R
    // order, already blended with white.
    const gdi::PixelAccess shown = gdi::PixelAccess::Read(composited->Handle());
    ASSERT_TRUE(shown.ok());
    for (int y = 0; y < p->height; ++y) {
      for (int x = 0; x < p->width; ++x) {
        // Rows are packed without padding, four bytes per pixel. The cast comes first so that the
        // product is computed in size_t.
        const uint8_t* s = p->data.data() + (static_cast<size_t>(y) * p->width + x) * 4;
        ASSERT_EQ(s[3], c.alpha(x, y)) << x << "," << y;
        // Where a pixel is seen at all, its colour is kept; and the component's path still
        // shows exactly this colour over white.
        const uint8_t* q = shown.view().Row(y) + x * 3;
        // One buffer is R, G, B and the other B, G, R, so channel k here is 2 - k there.
        for (int k = 0; k < 3; ++k)
          ASSERT_EQ(q[2 - k], testing::OverWhite8(s[k], s[3])) << x << "," << y << " channel " << k;
      }
    }
  }
}

TEST(PipelineDecode, HeaderGivesFormatSizeAndAlphaWithoutPixels) {
  // Stored as 30x20. Orientation 6 is a quarter turn, so the header has to report the sides
  // exchanged.
  const Bytes jpeg = testing::WriteJpeg({.orientation = 6}, 30, 20, Colour);
  const std::optional<picture::PictureHeader> h = picture::ReadPictureHeader(jpeg);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->format, "jpeg");
  EXPECT_EQ(h->width, 20);  // as shown: orientation 6 turns it
  EXPECT_EQ(h->height, 30);
  EXPECT_EQ(h->has_alpha, false);
  // Index 3 is the 24-bit icon with a mask.
  const Bytes ico = AlphaCases()[3].file;
  ASSERT_TRUE(picture::ReadPictureHeader(ico));
  EXPECT_EQ(picture::ReadPictureHeader(ico)->format, "ico");
  // Bytes of no known format give an empty result.
  EXPECT_FALSE(picture::ReadPictureHeader(Bytes{'n', 'o', 'p', 'e'}));
}

// The stream cJpeg::SaveFile writes for the pixels drawn into a context.
Bytes ComponentStream(const Pixels& p, int quality) {
  // p must have three channels, as the copy below steps three bytes per pixel.
  const gdi::MemorySurface surface = gdi::MemorySurface::Create(p.width, p.height, 24);
  {
    // The access lives only in this block, so writing has ended before SampleHDC reads the
    // surface.
    const gdi::PixelAccess access = surface.Write();
    const pixels::PixelView& v = access.writable();
    for (int32_t y = 0; y < p.height; ++y) {
      for (int32_t x = 0; x < p.width; ++x) {
        const uint8_t* s = p.Row(y) + x * 3;
        uint8_t* d = v.Row(y) + x * 3;
        // The pipeline holds R, G, B and the surface B, G, R, so the outer two channels change
        // places.
        d[0] = s[2], d[1] = s[1], d[2] = s[0];
      }
    }
  }
  jpeg::cJpeg encoder;
  encoder.SetQuality(quality);
  EXPECT_EQ(encoder.SampleHDC(surface.hdc(), p.width, p.height), 0);
  return encoder.FileStream();
}

TEST(PipelineEncode, JpegIsTheComponentStreamWithoutItsFixedComment) {
  struct Case {
    int width, height, quality;
  };
  // The sizes include a single pixel and sides that do not fill whole blocks, such as 17x9; the
  // qualities include both ends, 1 and 100.
  for (const Case c :
       {Case{1, 1, 75}, Case{17, 9, 75}, Case{64, 48, 80}, Case{33, 70, 1}, Case{16, 16, 100}}) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " q" << c.quality);
    Pixels p = NewPixels(c.width, c.height, 3);
    for (int32_t y = 0; y < c.height; ++y) {
      for (int32_t x = 0; x < c.width; ++x) {
        const Bgr b = Colour(x, y);
        uint8_t* d = p.Row(y) + x * 3;
        d[0] = b.r, d[1] = b.g, d[2] = b.b;
      }
    }
    const Bytes component = ComponentStream(p, c.quality);
    EncodeOptions o;
    o.quality = c.quality;
    const Bytes ours = Encode(Image::FromPixels(p), o);
    // SaveFile: SOI, JFIF, COM "JPEG Encoder Class", then the tables, frame and scan.
    const char comment[] = "JPEG Encoder Class";
    // SOI takes 2 bytes and the JFIF segment 18, its marker plus a length of 16, so the comment
    // starts at byte 20.
    const size_t com = 2 + 18;  // after SOI and the JFIF segment
    ASSERT_GT(component.size(), com + 4);
    ASSERT_EQ(component[com], 0xFF);
    ASSERT_EQ(component[com + 1], 0xFE);
    ASSERT_EQ(std::memcmp(component.data() + com + 4, comment, sizeof comment - 1), 0);
    // The length counts itself but not the marker. With 18 characters it is 20, so the next
    // segment starts at 20 + 2 + 20 = 42.
    const size_t after = com + 2 + (component[com + 2] << 8 | component[com + 3]);
    // Cuts out just the comment segment; everything on either side of it must match byte for byte.
    Bytes expected(component.begin(), component.begin() + com);
    expected.insert(expected.end(), component.begin() + after, component.end());
    EXPECT_EQ(ours, expected);
    EXPECT_EQ(ours[ours.size() - 2], 0xFF);
    EXPECT_EQ(ours.back(), 0xD9);  // no trailing zeros
  }
}

// A value for a required parameter (its default for an optional one).
Value SampleArgument(const ParamSpec& param, const Image& image) {
  // Optional parameters run with their declared default, so the values below serve required ones
  // only.
  if (!param.required) return param.default_value;
  switch (param.kind) {
    case ParamKind::kInt:
      return int64_t{8};
    case ParamKind::kNumber:
      return 30.0;
    case ParamKind::kImage:
      // The image worked on doubles as the image argument, so an operation taking a second picture
      // gets the same one twice.
      return image;
    case ParamKind::kChoice:
      // Needs a choice parameter to list at least one choice.
      return param.choices.back();
    default:
      return std::string("Ab");
  }
}

TEST(PipelineTable, EveryOperationRunsWithItsDefaults) {
  Pixels p = NewPixels(24, 16, 4);
  // Four channels are filled alike, so alpha varies too and the operations also meet partly
  // transparent pixels.
  for (size_t i = 0; i < p.data.size(); ++i) p.data[i] = static_cast<uint8_t>(i * 7);
  const Image image = Image::FromPixels(p);
  for (const OpSpec& op : Operations()) {
    // Other kinds of operation are left out of this run.
    if (op.kind != OpKind::kImageOp && op.kind != OpKind::kEncode) continue;
    SCOPED_TRACE(op.name);
    std::vector<Value> args(op.params.size());
    // Arguments go by position, one for each declared parameter in the table's order.
    for (size_t i = 0; i < op.params.size(); ++i) args[i] = SampleArgument(op.params[i], image);
    const Result r = pipeline::Run(op, &image, args);
    // An empty result would mean the operation ran without giving an image or bytes.
    EXPECT_FALSE(std::holds_alternative<std::monostate>(r));
    // tobytes is the one operation whose PHP name is checked against its own name instead of the
    // table's php_name.
    EXPECT_EQ(PhpName(op.name), op.name == "tobytes" ? "tobytes" : op.php_name);
  }
}

}  // namespace
}  // namespace pictora::pipeline

namespace pictora::pipeline {
namespace {

// One opened image shared by several threads: its first decode happens once, whichever
// thread asks first, and every thread's job gives the bytes one thread alone gives.
TEST(PipelineThreads, ASharedImageGivesEveryThreadTheSameBytes) {
  const testing::Bytes jpeg = testing::WriteJpeg({}, 320, 240, Colour);
  auto bytes = std::make_shared<const std::vector<uint8_t>>(jpeg);
  const Image mark = Image::FromPixels([] {
    Pixels p = NewPixels(40, 40, 4);
    for (size_t i = 0; i < p.data.size(); ++i) p.data[i] = static_cast<uint8_t>(i * 13);
    return p;
  }());
  // The whole chain from source to encoded bytes. The mark is captured by reference, so the
  // threads share it as well as the source.
  auto job = [&](const Image& source) {
    TextOptions text;
    text.size = 14;
    text.shadow = Shadow{};
    OverlayOptions over;
    over.anchor = Anchor::kTopRight;
    over.width = MarkWidth{true, 0.15};
    const Image made =
        Overlay(DrawText(Thumbnail(source, 120, std::nullopt, Fit::kInside, Crop::kCentre),
                         "Pictora", text),
                mark, over);
    EncodeOptions webp;
    webp.format = Format::kWebp;
    return Encode(made, webp);
  };
  // The reference result comes from an Image opened separately. Using the shared one here would
  // decode it before the threads start and leave nothing to race for.
  const std::vector<uint8_t> alone = job(Image::Open(bytes));
  const Image shared = Image::Open(bytes);
  // Sized before the threads start and not resized after, so each thread can write its own element
  // without a lock.
  std::vector<std::vector<uint8_t>> results(8);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < results.size(); ++t) {
    // t is captured by value because the loop changes it while earlier threads are still running.
    threads.emplace_back([&, t] {
      results[t] = job(shared);
      (void)shared.pixels();  // the full decode, raced against the others' reductions
    });
  }
  // All threads must have finished before their results are read.
  for (std::thread& t : threads) t.join();
  for (const std::vector<uint8_t>& r : results) EXPECT_EQ(r, alone);
}

}  // namespace
}  // namespace pictora::pipeline
