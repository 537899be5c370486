// Writes the sample files as seed inputs for the fuzz targets when PICTORA_FUZZ_SEEDS names
// a folder (scripts/test.d/50-fuzz.sh does); otherwise skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/picture_fixtures.h"

namespace pictora::picture {
namespace {

namespace fs = std::filesystem;

// Creating a folder that already exists does nothing, so each seed can ask for its own; binary
// mode keeps the bytes from being changed as text.
void WriteSeed(const fs::path& dir, const std::string& name, const fixtures::Bytes& bytes) {
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(FuzzSeeds, WrittenWhenAsked) {
  const char* root = std::getenv("PICTORA_FUZZ_SEEDS");
  if (root == nullptr) GTEST_SKIP() << "PICTORA_FUZZ_SEEDS not set";
  for (const fixtures::Sample& s : fixtures::SampleFiles()) {
    // The folder is the part of the name before its first dash; a name without one gives npos, and
    // substr then keeps the whole name.
    const std::string format = s.name.substr(0, s.name.find('-'));
    WriteSeed(fs::path(root) / format, s.name, s.file);
  }
  // Eight orientations in both byte orders make sixteen files, from 1-ii to 8-mm.
  for (int orientation = 1; orientation <= 8; ++orientation) {
    for (bool big_endian : {false, true}) {
      WriteSeed(fs::path(root) / "exif", std::to_string(orientation) + (big_endian ? "-mm" : "-ii"),
                fixtures::ExifTiff(orientation, big_endian));
    }
  }
}

}  // namespace
}  // namespace pictora::picture
