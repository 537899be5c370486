#include "facade/resize_fixtures.h"

#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern "C" {
#include <jpeglib.h>
}

namespace pictora::facade::testing {
namespace {

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// libjpeg reports errors by jumping back here; the functions that set the jump point hold
// no C++ objects, only what libjpeg and malloc own.
struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf jump;
};

void JumpOnError(j_common_ptr info) { longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }
void Silent(j_common_ptr, int) {}

// Compresses `rgb` rows (top first); *out is malloc'd by libjpeg. 0 on success.
int CompressRgb(const uint8_t* rgb, int width, int height, int quality, unsigned char** out,
                unsigned long* size) {
  jpeg_compress_struct info;
  ErrorManager errors;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = JumpOnError;
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&info);
    return 1;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, out, size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<size_t>(info.next_scanline) * width * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return 0;
}

// Decompresses to RGB rows (top first) into malloc'd *out. 0 on success.
int DecompressRgb(const uint8_t* bytes, size_t size, int* width, int* height, uint8_t** out) {
  jpeg_decompress_struct info;
  ErrorManager errors;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = JumpOnError;
  errors.base.emit_message = Silent;
  *out = nullptr;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    std::free(*out);
    *out = nullptr;
    return 1;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  *width = static_cast<int>(info.output_width);
  *height = static_cast<int>(info.output_height);
  *out = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(*width) * *height * 3 + 1));
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = *out + static_cast<size_t>(info.output_scanline) * *width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return 0;
}

}  // namespace

Image MakeImage(int32_t width, int32_t height, const std::function<Rgb(int32_t, int32_t)>& colour) {
  Image image{width, height, {}};
  image.pixels.reserve(static_cast<size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) image.pixels.push_back(colour(x, y));
  return image;
}

std::vector<uint8_t> EncodeBmp(const Image& image) {
  const uint32_t stride = (static_cast<uint32_t>(image.width) * 3 + 3) & ~3u;
  const uint32_t pixel_bytes = stride * static_cast<uint32_t>(image.height);
  std::vector<uint8_t> out{'B', 'M'};
  PutLe(out, 54 + pixel_bytes, 4);
  PutLe(out, 0, 4);
  PutLe(out, 54, 4);
  PutLe(out, 40, 4);
  PutLe(out, static_cast<uint32_t>(image.width), 4);
  PutLe(out, static_cast<uint32_t>(image.height), 4);
  PutLe(out, 1, 2);
  PutLe(out, 24, 2);
  PutLe(out, 0, 4);
  PutLe(out, pixel_bytes, 4);
  PutLe(out, 3780, 4);
  PutLe(out, 3780, 4);
  PutLe(out, 0, 4);
  PutLe(out, 0, 4);
  for (int32_t y = image.height - 1; y >= 0; --y) {
    for (int32_t x = 0; x < image.width; ++x) {
      const Rgb p = image.At(x, y);
      out.insert(out.end(), {p.b, p.g, p.r});
    }
    out.resize(out.size() + (stride - static_cast<uint32_t>(image.width) * 3), 0);
  }
  return out;
}

std::vector<uint8_t> EncodeJpeg(const Image& image, int quality) {
  std::vector<uint8_t> rgb;
  rgb.reserve(image.pixels.size() * 3);
  for (const Rgb& p : image.pixels) rgb.insert(rgb.end(), {p.r, p.g, p.b});
  unsigned char* out = nullptr;
  unsigned long size = 0;
  if (CompressRgb(rgb.data(), image.width, image.height, quality, &out, &size) != 0) {
    std::free(out);
    throw std::runtime_error("libjpeg could not compress the test picture");
  }
  std::vector<uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

Image DecodeJpeg(const std::vector<uint8_t>& bytes) {
  int width = 0;
  int height = 0;
  uint8_t* rgb = nullptr;
  if (bytes.empty() || DecompressRgb(bytes.data(), bytes.size(), &width, &height, &rgb) != 0) {
    return {};
  }
  Image image{width, height, {}};
  image.pixels.resize(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
  std::free(rgb);
  return image;
}

StreamLayout ParseLayout(const std::vector<uint8_t>& bytes) {
  StreamLayout layout;
  size_t i = 2;  // after SOI
  while (i + 4 <= bytes.size() && bytes[i] == 0xFF) {
    const uint8_t marker = bytes[i + 1];
    if (marker == 0xD9) break;
    const size_t length = (size_t{bytes[i + 2]} << 8) | bytes[i + 3];
    const uint8_t* segment = bytes.data() + i + 4;
    if (i + 2 + length > bytes.size()) break;
    if (marker == 0xC0) {
      layout.height = (segment[1] << 8) | segment[2];
      layout.width = (segment[3] << 8) | segment[4];
      for (int c = 0; c < segment[5]; ++c) {
        const uint8_t* d = segment + 6 + 3 * c;
        layout.components.push_back({d[0], d[1] >> 4, d[1] & 15, d[2]});
      }
    }
    i += 2 + length;
    if (marker == 0xDA) {
      layout.scan_component_counts.push_back(segment[0]);
      // Skip the entropy-coded data: up to the next marker that is not a stuffed zero or a
      // restart marker.
      while (i + 1 < bytes.size() &&
             !(bytes[i] == 0xFF && bytes[i + 1] != 0 && (bytes[i + 1] < 0xD0 || bytes[i + 1] > 0xD7)))
        ++i;
    }
  }
  return layout;
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pictora-resize-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

int ChannelDistance(Rgb a, Rgb b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

}  // namespace pictora::facade::testing
