// Thumbnails: the sizing rules checked on the written streams, the target file handling,
// the encoder settings each output uses, and the accuracy of shrinking JPEG sources.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "facade/resize.h"
#include "facade/resize_fixtures.h"

namespace pictora::facade {
namespace {

using namespace pictora::facade::testing;

// Fixture holding one folder for the sources and outputs of a test. Resize objects are created by
// the tests themselves, so each case starts with no error text or settings left from another.
class Thumbnail : public ::testing::Test {
 protected:
  // Loads a BMP source of `image` into `resize`.
  void Load(Resize& resize, const Image& image) {
    // The counter gives each load its own file name, so a second Load in one test cannot overwrite
    // a source that an earlier object was given.
    const std::string path = folder_.File("source" + std::to_string(sources_++) + ".bmp");
    WriteFile(path, EncodeBmp(image));
    resize.LoadSoucePic(path);
  }
  static Image Plain(int32_t width, int32_t height, Rgb colour = {30, 60, 220}) {
    return MakeImage(width, height, [=](int32_t, int32_t) { return colour; });
  }
  TempFolder folder_;
  int sources_ = 0;
};

TEST_F(Thumbnail, SizingRulesOnTheWrittenStream) {
  struct Case {
    int32_t width, height;
    bool binary;
    float w, h;
    int32_t type;
    int expected_width, expected_height;
  } cases[] = {
      {800, 600, false, 100, 0, 1, 100, 75},
      {800, 600, false, 0, 75, 2, 100, 75},
      {3, 2, true, 0, 3, 2, 4, 3},
      {3, 2, true, 0, 5, 2, 8, 5},
      {800, 600, false, 100.5f, 75.5f, 0, 100, 76},
      {801, 601, false, 0.5f, 0.5f, 3, 400, 300},
      {800, 600, true, 2, 3, 3, 1600, 1800},
      {800, 600, true, 100, 0, 1, 100, 75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.width << "x" << c.height << (c.binary ? " binary " : " file ") << c.w << ","
                 << c.h << " rule " << c.type);
    Resize resize;
    Load(resize, Plain(c.width, c.height));
    std::vector<uint8_t> stream;
    if (c.binary) {
      // OutputBinary is called with whole numbers, so the binary rows of the table must hold
      // integral w and h or the cast would drop the fraction.
      const BinaryResult result =
          resize.OutputBinary(static_cast<int32_t>(c.w), static_cast<int32_t>(c.h), c.type);
      ASSERT_EQ(result.kind, BinaryResult::Kind::kBytes) << resize.ErrorInfo();
      stream = result.bytes.vector();
    } else {
      const std::string target = folder_.File("out.jpg");
      ASSERT_EQ(resize.OutputSpic(target, c.w, c.h, c.type), 1) << resize.ErrorInfo();
      stream = ReadFile(target);
    }
    const StreamLayout layout = ParseLayout(stream);
    EXPECT_EQ(layout.width, c.expected_width);
    EXPECT_EQ(layout.height, c.expected_height);
    EXPECT_EQ(resize.ErrorInfo(), "");
  }
}

// Under rule 3 the width would be 800 * 3000000 = 2400000000, above the 32-bit limit of
// 2147483647. Under rule 0 the requested width 3e9 is itself too large. The two outputs report
// failure differently, kZero against 0, but both leave a message starting with "6:".
TEST_F(Thumbnail, ProductOverflowIsFailureSixAndZero) {
  Resize resize;
  Load(resize, Plain(800, 600));
  const BinaryResult result = resize.OutputBinary(3000000, 1, 3);
  EXPECT_EQ(result.kind, BinaryResult::Kind::kZero);
  // rfind with position 0 can match only at the start, so this is a prefix test that a message
  // such as "76:" does not pass.
  EXPECT_EQ(resize.ErrorInfo().rfind("6:", 0), 0u) << resize.ErrorInfo();
  EXPECT_EQ(resize.OutputSpic(folder_.File("big.jpg"), 3e9f, 10, 0), 0);
  EXPECT_EQ(resize.ErrorInfo().rfind("6:", 0), 0u) << resize.ErrorInfo();
  EXPECT_FALSE(std::filesystem::exists(folder_.File("big.jpg")));
}

// The old content is three bytes that are no JPEG, so reading a width of 40 afterwards shows that
// the new stream took its place.
TEST_F(Thumbnail, ExistingReadOnlyTargetIsReplaced) {
  const std::string target = folder_.File("old.jpg");
  WriteFile(target, {'o', 'l', 'd'});
  ASSERT_EQ(chmod(target.c_str(), 0444), 0);
  Resize resize;
  Load(resize, Plain(80, 60));
  ASSERT_EQ(resize.OutputSpic(target, 40, 30, 0), 1) << resize.ErrorInfo();
  EXPECT_EQ(ParseLayout(ReadFile(target)).width, 40);
}

// Both failures run on the same object, first the empty name and then the missing folder, so the
// second check also shows that the message of the first call is replaced.
TEST_F(Thumbnail, AnOutputWhoseFileIsNotWrittenFails) {
  const std::string missing_folder = folder_.File("no-such-folder/out.jpg");
  struct Case {
    const char* what;
    // The three methods take different arguments; wrapping them leaves the target path as the one
    // thing the loop varies.
    std::function<int32_t(Resize&, const std::string&)> output;
  } outputs[] = {
      {"OutputSpic", [](Resize& r, const std::string& p) { return r.OutputSpic(p, 20, 10, 0); }},
      {"CropImage", [](Resize& r, const std::string& p) { return r.CropImage(p, 0, 0, 20, 10); }},
      {"RotateImg", [](Resize& r, const std::string& p) { return r.RotateImg(p, 10, 0); }},
  };
  for (const auto& c : outputs) {
    Resize resize;
    Load(resize, Plain(40, 20));
    EXPECT_EQ(c.output(resize, ""), 0) << c.what;
    EXPECT_EQ(resize.ErrorInfo(), "52:文件名或文件号错误") << c.what;
    EXPECT_EQ(c.output(resize, missing_folder), 0) << c.what;
    EXPECT_EQ(resize.ErrorInfo().rfind("76:", 0), 0u) << c.what << ": " << resize.ErrorInfo();
  }
}

// Rule 3 uses factors, so its 1.5 and 0.5 enlarge 90 to 135 across and shrink 70 to 35 down, which
// exercises both directions in one output. The other rules read 61 and 43 as pixels.
TEST_F(Thumbnail, StretchCoversTheWholeCanvas) {
  // Pure blue: any trace of the resource spectrum would show as another hue.
  const Rgb blue{0, 0, 255};
  for (int32_t type : {0, 1, 2, 3}) {
    Resize resize;
    resize.SetQuality(100);
    Load(resize, Plain(90, 70, blue));
    const std::string target = folder_.File("blue.jpg");
    const float w = type == 3 ? 1.5f : 61;
    const float h = type == 3 ? 0.5f : 43;
    ASSERT_EQ(resize.OutputSpic(target, w, h, type), 1) << resize.ErrorInfo();
    const Image out = DecodeJpeg(ReadFile(target));
    // Without this check an empty image would skip the loop below, leave worst at 0 and pass.
    ASSERT_GT(out.width, 0);
    int worst = 0;
    for (const Rgb& p : out.pixels) worst = std::max(worst, ChannelDistance(p, blue));
    EXPECT_LE(worst, 3) << "rule " << type;
  }
}

// The file output uses 2x2 luma with 1x1 chroma, 4 + 1 + 1 = 6 blocks per MCU, in one interleaved
// scan. The binary output gives every component 4x4, which would be 48 blocks; JPEG allows at most
// 10 in an interleaved MCU, hence one scan per component.
TEST_F(Thumbnail, FactorSetsOfTheTwoOutputs) {
  Resize resize;
  Load(resize, Plain(64, 48));
  const std::string target = folder_.File("a.jpg");
  ASSERT_EQ(resize.OutputSpic(target, 64, 48, 0), 1) << resize.ErrorInfo();
  const StreamLayout a = ParseLayout(ReadFile(target));
  ASSERT_EQ(a.components.size(), 3u);
  EXPECT_EQ(a.components[0].h, 2);
  EXPECT_EQ(a.components[0].v, 2);
  for (int c : {1, 2}) {
    EXPECT_EQ(a.components[c].h, 1);
    EXPECT_EQ(a.components[c].v, 1);
  }
  EXPECT_EQ(a.scan_component_counts, std::vector<int>{3});

  const BinaryResult binary = resize.OutputBinary(64, 48, 0);
  ASSERT_EQ(binary.kind, BinaryResult::Kind::kBytes);
  const std::vector<uint8_t>& bytes = binary.bytes.vector();
  const StreamLayout b = ParseLayout(bytes);
  ASSERT_EQ(b.components.size(), 3u);
  for (const auto& component : b.components) {
    EXPECT_EQ(component.h, 4);
    EXPECT_EQ(component.v, 4);
  }
  EXPECT_EQ(b.scan_component_counts, (std::vector<int>{1, 1, 1}));
  // Must come before the next line, where end() - 4 would be out of range on a shorter stream. The
  // expected tail is the end-of-image marker FF D9 followed by two zero bytes.
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()),
            (std::vector<uint8_t>{0xFF, 0xD9, 0, 0}));
}

// The exact HALFTONE reduction of one axis: target t covers [t*n, (t+1)*n), source s
// covers [s*m, (s+1)*m); the weight of s is the overlap.
std::vector<std::vector<std::pair<int32_t, int64_t>>> AreaWeights(int32_t n, int32_t m) {
  // Scaling both axes by n * m keeps the overlaps whole numbers. For n = 3 and m = 2, target 0
  // covers [0, 3) and gets source 0 with weight 2 and source 1 with weight 1; target 1 gets source
  // 1 with 1 and source 2 with 2. The weights of each target sum to n.
  std::vector<std::vector<std::pair<int32_t, int64_t>>> weights(m);
  for (int32_t t = 0; t < m; ++t) {
    const int64_t lo = int64_t{t} * n;
    const int64_t hi = lo + n;
    for (int32_t s = static_cast<int32_t>(lo / m); s < n && int64_t{s} * m < hi; ++s) {
      const int64_t overlap = std::min(hi, int64_t{s + 1} * m) - std::max(lo, int64_t{s} * m);
      if (overlap > 0) weights[t].push_back({s, overlap});
    }
  }
  return weights;
}

// The weight of a source pixel is its column overlap times its row overlap. Those products sum to
// in.width * in.height for each target pixel, which is why one total divides them all.
Image ExactAreaAverage(const Image& in, int32_t width, int32_t height) {
  const auto wx = AreaWeights(in.width, width);
  const auto wy = AreaWeights(in.height, height);
  const int64_t total = int64_t{in.width} * in.height;
  return MakeImage(width, height, [&](int32_t x, int32_t y) {
    int64_t sum[3] = {0, 0, 0};
    for (auto [sy, ky] : wy[y])
      for (auto [sx, kx] : wx[x]) {
        const Rgb p = in.At(sx, sy);
        sum[0] += kx * ky * p.r;
        sum[1] += kx * ky * p.g;
        sum[2] += kx * ky * p.b;
      }
    // Adding half the divisor rounds to the nearest value, and since the weights sum to total the
    // result stays within 0 to 255.
    auto round = [&](int64_t s) { return static_cast<uint8_t>((s + total / 2) / total); };
    return Rgb{round(sum[0]), round(sum[1]), round(sum[2])};
  });
}

TEST_F(Thumbnail, ShrinkingAJpegSourceStaysCloseToTheExactAverage) {
  // Photo-like: smooth gradients, waves of several frequencies and some grain.
  const Image photo = MakeImage(1600, 1200, [](int32_t x, int32_t y) {
    const double u = x / 1600.0;
    const double v = y / 1200.0;
    const double wave = 40 * std::sin(u * 23 + v * 7) + 25 * std::cos(v * 31 - u * 5);
    // A repeatable pattern from -8 to 8, so the source and the figures below do not depend on a
    // random generator.
    const double grain = static_cast<double>((x * 7919 + y * 104729) % 17) - 8;
    // The sums can leave the byte range (red is bounded by 60 + 140 + 65 + 8 = 273), and
    // converting such a double to uint8_t is undefined.
    auto clamp = [](double c) { return static_cast<uint8_t>(std::clamp(c, 0.0, 255.0)); };
    return Rgb{clamp(60 + 140 * u + wave + grain), clamp(200 - 120 * v + 0.5 * wave + grain),
               clamp(90 + 80 * u * v - wave + grain)};
  });
  const std::vector<uint8_t> jpeg = EncodeJpeg(photo, 92);
  const std::string source = folder_.File("photo.jpg");
  WriteFile(source, jpeg);

  // The reference is averaged from the decoded JPEG, not from photo, so the loss of encoding the
  // source is not counted against the thumbnail.
  const Image exact = ExactAreaAverage(DecodeJpeg(jpeg), 200, 150);
  // Size and PSNR against the exact average held within 3% and 0.3 dB of today's figures,
  // so that a drifting shrink or encoder fails, not only a collapse.
  struct Band {
    int32_t quality;
    size_t bytes;
    double psnr;
  };
  for (const Band band : {Band{50, 3203, 39.531}, Band{75, 4471, 42.553}, Band{90, 6732, 45.735},
                          Band{100, 21864, 49.731}}) {
    SCOPED_TRACE(::testing::Message() << "quality " << band.quality);
    Resize resize;
    resize.SetQuality(band.quality);
    resize.LoadSoucePic(source);
    const BinaryResult result = resize.OutputBinary(200, 0, 1);
    ASSERT_EQ(result.kind, BinaryResult::Kind::kBytes) << resize.ErrorInfo();
    const Image thumbnail = DecodeJpeg(result.bytes.vector());
    ASSERT_EQ(thumbnail.width, 200);
    ASSERT_EQ(thumbnail.height, 150);

    double squared = 0;
    // Signed sums, so errors in both directions cancel and a steady colour shift remains. PSNR
    // alone hides the direction: a uniform error of 1 still scores 10 * log10(65025), about 48.1
    // dB.
    double mean_difference[3] = {0, 0, 0};
    for (size_t i = 0; i < exact.pixels.size(); ++i) {
      const Rgb a = thumbnail.pixels[i];
      const Rgb b = exact.pixels[i];
      const int d[3] = {a.r - b.r, a.g - b.g, a.b - b.b};
      for (int c = 0; c < 3; ++c) {
        squared += d[c] * d[c];
        mean_difference[c] += d[c];
      }
    }
    const double pixels = static_cast<double>(exact.pixels.size());
    const double samples = 3.0 * pixels;
    const double psnr = 10 * std::log10(255.0 * 255.0 / (squared / samples));
    const double bytes = static_cast<double>(result.bytes.vector().size());
    EXPECT_NEAR(bytes, static_cast<double>(band.bytes), 0.03 * static_cast<double>(band.bytes));
    EXPECT_NEAR(psnr, band.psnr, 0.3);
    for (double m : mean_difference) EXPECT_LE(std::fabs(m / pixels), 1.0);
  }
}

}  // namespace
}  // namespace pictora::facade
