// Picture files made by the tests and benchmarks themselves: a small BMP/ICO writer covering
// the variants the readers must handle, JPEG, GIF, PNG and WebP files made through their
// libraries, and JPEG decoding through libjpeg to check what the encoder wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pictora::testing {

using Bytes = std::vector<uint8_t>;

struct Bgr {
  uint8_t b = 0, g = 0, r = 0;
  bool operator==(const Bgr&) const = default;
};

// What a picture should decode to, pixel by pixel (x, y from the top-left).
using PixelFn = std::function<Bgr(int x, int y)>;

// ---- BMP ----
struct BmpOptions {
  uint32_t header_size = 40;  // 12 (OS/2 core), 40, 52, 56, 108, 124
  uint16_t bits = 24;
  uint32_t compression = 0;  // 0 RGB, 1 RLE8, 2 RLE4, 3 bit fields
  bool top_down = false;
  uint32_t colors_used = 0;  // written into the header; the table has this many entries (0: full)
  std::vector<Bgr> palette;  // for 1, 4, 8 bits
  uint32_t masks[4] = {0, 0, 0, 0};
};
// Indexed pictures give each pixel an index; true-colour ones give each pixel its raw value
// (24 bits: 0xRRGGBB; 16 and 32 bits: the pixel word as stored).
Bytes WriteBmp(const BmpOptions& options, int width, int height,
               const std::function<uint32_t(int x, int y)>& value);
// A plain 24-bit bottom-up BMP file of the colours `pixel` gives.
Bytes WriteBmp24(int width, int height, const PixelFn& pixel);
void WriteFile(const std::filesystem::path& path, const Bytes& bytes);
Bytes ReadFile(const std::filesystem::path& path);
// The device-independent bitmap alone, as an ICO entry holds it (height doubled, AND mask
// after the colour rows; mask(x, y) true = transparent).
Bytes WriteIconDib(uint16_t bits, int width, int height, const std::vector<Bgr>& palette,
                   const std::function<uint32_t(int x, int y)>& value,
                   const std::function<bool(int x, int y)>& mask);
struct IconEntry {
  int width, height;
  uint16_t bits;
  Bytes data;  // a DIB or a PNG file
};
Bytes WriteIco(const std::vector<IconEntry>& entries, bool cursor = false);

// ---- JPEG ----
enum class JpegColour { kYcc, kGrey, kCmykAdobe, kYcckAdobe, kCmykPlain };
struct JpegOptions {
  JpegColour colour = JpegColour::kYcc;
  bool progressive = false;
  int quality = 95;
  int orientation = 0;  // 0: no EXIF segment; 1-8 written as a little-endian TIFF tag
  bool big_endian_exif = false;
  // Above 0: a progressive colour file of exactly this many scans (2 to 190): the DC of all
  // components, then each component's AC coefficients in bands of one or more.
  int scans = 0;
  // Sampling factors of the first component of a colour file (the others have 1, 1).
  int luma_h = 2, luma_v = 2;
  int restart_interval = 0;  // MCUs between restart markers; 0: none
  bool optimize = false;     // Huffman tables made for the picture instead of the standard ones
};
// `pixel` gives the colour as shown (for CMYK the writer turns it into inks: K = 0).
Bytes WriteJpeg(const JpegOptions& options, int width, int height, const PixelFn& pixel);

// A stream decoded with libjpeg-turbo (the accurate integer transform). False on an error;
// `warnings` counts the decoder's warnings (a corrupt but decodable stream).
struct Decoded {
  int32_t width = 0;
  int32_t height = 0;
  int32_t components = 0;
  std::vector<uint8_t> pixels;  // R,G,B or grey, top-down
  int32_t warnings = 0;
  std::string message;
};
bool DecodeJpeg(const uint8_t* data, size_t size, Decoded& out);

// ---- GIF ----
struct GifOptions {
  int screen_width, screen_height;
  int left = 0, top = 0;
  bool interlace = false;
  int transparent = -1;
  bool local_map = false;
};
Bytes WriteGif(const GifOptions& options, int width, int height, const std::vector<Bgr>& palette,
               const std::function<uint8_t(int x, int y)>& index);

// ---- PNG ----
// colour_type and bit_depth as libpng names them; `samples` gives each pixel's samples in
// file order (grey; grey, alpha; R, G, B; R, G, B, A; or a palette index).
struct PngOptions {
  int colour_type = 2;
  int bit_depth = 8;
  bool interlace = false;
  std::vector<Bgr> palette;
  std::vector<uint8_t> palette_alpha;  // tRNS for palettes
  int trns_grey = -1;                  // tRNS for grey
  int trns_rgb[3] = {-1, -1, -1};      // tRNS for RGB
};
Bytes WritePng(const PngOptions& options, int width, int height,
               const std::function<std::vector<uint16_t>(int x, int y)>& samples);

// ---- WebP ----
// Lossless unless quality >= 0; alpha(x, y) < 0 means no alpha channel.
Bytes WriteWebp(int width, int height, const PixelFn& pixel,
                const std::function<int(int x, int y)>& alpha, float quality = -1);

// The colour of a pixel with 8-bit alpha over white, as the readers composite it.
uint8_t OverWhite8(int value, int alpha);

// The TIFF block of an EXIF APP1 segment holding one orientation tag (after "Exif\0\0").
Bytes ExifTiff(int orientation, bool big_endian);

// n distinct colours for palettes.
std::vector<Bgr> Colours(int n);

// One small file of every format and variant family, for damage tests and fuzzing seeds.
struct Sample {
  std::string name;  // starts with the format's name: bmp, ico, jpeg, gif, png, webp
  Bytes file;
  size_t trailer = 0;  // bytes at the end after the last pixel data (GIF trailer, PNG IEND)
};
std::vector<Sample> SampleFiles();

// Copies cut short at several lengths and copies with bytes changed, for damage tests.
std::vector<Bytes> Truncations(const Bytes& file);

}  // namespace pictora::testing
