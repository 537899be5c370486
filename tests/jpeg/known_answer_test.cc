// Whole streams of a few small pictures against hashes recorded in data/known_streams.txt,
// which data/make_known_streams.sh writes after decoding every stream with libjpeg-turbo.
// With PICTORA_JPEG_KAT_OUT set to a folder, the test writes the streams there instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "encode_helper.h"
#include "support/hashes.h"

namespace pictora::jpeg {
namespace {

// Each case fixes an encoder setup and a picture size, and the test turns it into a stream through
// a fresh cJpeg. The pixels come from a seeded generator, so no input pictures are stored. The
// stream, less its last two bytes, is either hashed and checked under the case's name or written
// to a file of that name.
struct Case {
  const char* name;
  int factors[6];
  int quality;
  int width, height;
  const char* comment;
};

constexpr Case kCases[] = {
    {"default_16x16_q75", {2, 2, 1, 1, 1, 1}, 75, 16, 16, ""},
    {"default_37x23_q50", {2, 2, 1, 1, 1, 1}, 50, 37, 23, "Pictora"},
    {"grey_20x11_q90", {1, 1, 0, 0, 0, 0}, 90, 20, 11, ""},
    {"full_9x7_q100", {1, 1, 1, 1, 1, 1}, 100, 9, 7, ""},
    {"f444444_25x19_q30", {4, 4, 4, 4, 4, 4}, 30, 25, 19, ""},
    {"f441111_41x35_q75", {4, 4, 1, 1, 1, 1}, 75, 41, 35, ""},
    {"f331111_50x27_q5", {3, 3, 1, 1, 1, 1}, 5, 50, 27, "caf\xC3\xA9"},
};

std::map<std::string, std::string> RecordedHashes() {
  return pictora::testing::ReadRecordedHashes(std::string(PICTORA_JPEG_TEST_DATA) +
                                              "/known_streams.txt");
}

TEST(KnownAnswer, StreamsMatchRecordedHashes) {
  const char* out_folder = std::getenv("PICTORA_JPEG_KAT_OUT");
  const auto hashes = RecordedHashes();
  // Raised before each use, so a case's pixels depend on its place in kCases: the first gets 101,
  // the third 103. Inserting a case anywhere but at the end changes the pictures of those after
  // it, and their recorded hashes stop matching.
  uint32_t seed = 100;
  for (const Case& c : kCases) {
    cJpeg encoder;
    encoder.SetQuality(c.quality);
    const int* f = c.factors;
    encoder.SetSamplingFrequencies(f[0], f[1], f[2], f[3], f[4], f[5]);
    encoder.SetComment(c.comment);
    testing::SamplePicture(encoder, testing::RandomPicture(c.width, c.height, ++seed));
    const ByteArray stream = encoder.SaveBinary();
    // One length serves both the written file and the hash, so they cover the same bytes.
    const size_t size = stream.size() - 2;
    if (out_folder != nullptr) {
      std::ofstream(std::string(out_folder) + "/" + c.name + ".jpg", std::ios::binary)
          .write(reinterpret_cast<const char*>(stream.data()), std::streamsize(size));
      continue;
    }
    const auto recorded = hashes.find(c.name);
    // A missing name ends the test here, while a wrong hash lets the remaining cases run.
    ASSERT_NE(recorded, hashes.end()) << c.name << " has no recorded hash";
    EXPECT_EQ(testing::Fnv1a64(stream.data(), size), recorded->second) << c.name;
  }
}

}  // namespace
}  // namespace pictora::jpeg
