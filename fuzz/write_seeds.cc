// write_fuzz_seeds FOLDER: writes the sample files of the test fixtures into FOLDER/<format>/
// as seed inputs for the fuzz targets (scripts/test.d/50-fuzz.sh runs it).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "platform/picture/metafile_fixtures.h"
#include "platform/picture/picture_fixtures.h"
#include "platform/picture/picture_phone_fixtures.h"

namespace pictora::picture {
namespace {

namespace fs = std::filesystem;

// Makes the folder on demand, so callers can name a format for the first time anywhere. A file of
// the same name is replaced, so names must be unique within a folder. If the folder cannot be
// made, create_directories throws, and nothing here catches it.
void WriteSeed(const fs::path& dir, const std::string& name, const fixtures::Bytes& bytes) {
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// HEIC and AVIF files, colour profiles, and the files that carry them or need the
// viewer cases (an animated WebP, GIF codes wider than giflib reads).
void WritePhoneSeeds(const fs::path& root) {
  using namespace fixtures;
  // The pictures drawn with this are at most 8 x 8, so the largest values are 7 * 20 = 140 and 7 *
  // 30 = 210 and the casts never wrap.
  auto pixel = [](int x, int y) {
    return Bgr{static_cast<uint8_t>(x * 20), static_cast<uint8_t>(y * 30), 77};
  };
  auto opaque = [](int, int) { return -1; };
  // Rises from 0 in the left column to 7 * 30 = 210 in the eighth, so no column reaches the full
  // 255.
  auto alpha = [](int x, int) { return x * 30; };
  // One profile is stored raw and inside HEIC, JPEG, PNG and WebP, so each container has a seed
  // leading to the same colour data.
  const Bytes p3 = DisplayP3Profile();
  HeifOptions heic, avif;
  heic.orientation = 6, heic.icc = p3;
  avif.avif = true, avif.nclx_primaries = 12;
  WriteSeed(root / "heif", "heic-rotated-p3", WriteHeif(heic, 8, 6, pixel, opaque));
  WriteSeed(root / "heif", "avif-alpha-nclx", WriteHeif(avif, 8, 6, pixel, alpha));
  // The same AVIF again, because the heif and avif targets each read this format through their own
  // decoder.
  WriteSeed(root / "avif", "alpha-nclx", WriteHeif(avif, 8, 6, pixel, alpha));
  HeifOptions turned;
  turned.avif = true, turned.orientation = 7, turned.lossless = true;
  WriteSeed(root / "avif", "transversed-rgb", WriteHeif(turned, 8, 6, pixel, opaque));
  const Bytes png = WritePng({}, 8, 6, [](int x, int y) {
    return std::vector<uint16_t>{uint16_t(x * 20), uint16_t(y * 30), 77};
  });
  // Even offsets and sizes keep the crop on whole chroma samples, which 4:2:0 shares between 2 x 2
  // pixels.
  WriteSeed(root / "avif", "crop-turned-mirrored",
            Avifenc(png, "-y 420 --crop 2,2,4,4 --irot 1 --imir 0"));
  WriteSeed(root / "avif", "ten-bit-limited", Avifenc(png, "-d 10 -y 422 -r limited"));
  WriteSeed(root / "profile", "display-p3", p3);
  WriteSeed(root / "profile", "srgb", SrgbProfile());
  WriteSeed(root / "profile", "cmyk", CmykProfile());
  WriteSeed(root / "jpeg", "jpeg-p3", WithJpegIcc(WriteJpeg({}, 8, 8, pixel), p3, 2));
  WriteSeed(
      root / "png", "png-p3",
      WithPngChunk(WritePng({}, 8, 8,
                            [](int x, int y) {
                              return std::vector<uint16_t>{uint16_t(x * 20), uint16_t(y * 30), 77};
                            }),
                   "iCCP", PngIccpData(p3)));
  WriteSeed(root / "webp", "webp-p3", WithWebpIcc(WriteWebp(8, 8, pixel, opaque), p3));
  // Both frames have the same colours and differ only in alpha, the second being fully opaque.
  WriteSeed(root / "webp", "webp-animated",
            WriteAnimatedWebp(8, 6, {pixel, pixel}, {alpha, [](int, int) { return 255; }}));
  // Baseline JPEGs of the forms the fast 1/8 decode takes, restart markers included.
  auto scene = [](int x, int y) {
    // The first value wraps on purpose of the cast: at x = 39, y = 0 it is 351, stored as 95,
    // which puts sharp steps among the smooth ramps.
    return Bgr{uint8_t(x * 9 ^ y * 5), uint8_t(y * 7), uint8_t(x * 3 + y)};
  };
  // Only the first row names std::tuple; the later braces convert to its type. With 2 x 2 luma an
  // MCU covers 16 x 16 pixels, so 40 x 24 takes 3 x 2 of them, the last column and row half
  // filled.
  for (const auto& [name, luma_h, luma_v, restart] : {std::tuple{"jpeg-420-restarts", 2, 2, 2},
                                                      {"jpeg-422", 2, 1, 0},
                                                      {"jpeg-444-restarts", 1, 1, 3}}) {
    JpegOptions options;
    options.quality = 80, options.luma_h = luma_h, options.luma_v = luma_v,
    options.restart_interval = restart;
    WriteSeed(root / "jpeg", name, WriteJpeg(options, 40, 24, scene));
  }
  JpegOptions grey;
  grey.colour = JpegColour::kGrey, grey.restart_interval = 4;
  // 33 x 17 is one pixel more than 4 x 2 blocks of 8, so the last block column and row each hold a
  // single line of real pixels.
  WriteSeed(root / "jpeg", "jpeg-grey-restarts", WriteJpeg(grey, 33, 17, scene));
  // Four colours need only 2 bits; the indices stay within 0 to 3 while the code size asked for is
  // 10.
  WriteSeed(root / "gif", "gif-wide-codes",
            WriteGifWithCodeSize(
                9, 7, Colours(4), [](int x, int y) { return uint8_t((x + y) % 4); }, 10));
}

void WriteSeeds(const char* root) {
  for (const fixtures::Sample& s : fixtures::SampleFiles()) {
    // The folder is the name up to its first hyphen; a name without one is used whole, since
    // substr accepts npos.
    const std::string format = s.name.substr(0, s.name.find('-'));
    WriteSeed(fs::path(root) / format, s.name, s.file);
  }
  for (int orientation = 1; orientation <= 8; ++orientation) {
    // Both TIFF byte orders for each orientation, 16 files in all, such as 6-ii and 6-mm.
    for (bool big_endian : {false, true}) {
      WriteSeed(fs::path(root) / "exif", std::to_string(orientation) + (big_endian ? "-mm" : "-ii"),
                fixtures::ExifTiff(orientation, big_endian));
    }
  }
  WritePhoneSeeds(fs::path(root));
  WriteSeed(fs::path(root) / "metafile", "emf-clip-art", testing::SampleEmf());
  WriteSeed(fs::path(root) / "metafile", "wmf-placeable", testing::SampleWmf());
}

}  // namespace
}  // namespace pictora::picture

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  pictora::picture::WriteSeeds(argv[1]);
  return 0;
}
