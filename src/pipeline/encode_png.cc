/*
 * Encodes samples as a PNG held in memory. EncodePng owns a plain PngOut and passes it to
 * PngShimWrite, which drives libpng; libpng in turn hands its output to the Write callback, which
 * appends it to the buffer. Whatever the outcome, control returns to EncodePng, which copies the
 * bytes on success, frees the buffer and only then throws.
 */
#include "pipeline/encode_png.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace pictora::pipeline {
namespace {

// libpng reports failures by longjmp: it is called from this shim, which holds no C++
// object with a destructor, and the bytes grow in a malloc'd buffer the caller frees.
struct PngOut {
  // Null until the first write, when realloc acts as malloc.
  uint8_t* data;
  size_t size, capacity;
  bool failed;
};

void Write(png_structp png, png_bytep bytes, size_t length) {
  PngOut* out = static_cast<PngOut*>(png_get_io_ptr(png));
  if (out->failed) return;
  if (out->size + length > out->capacity) {
    // Doubling keeps the number of reallocations low; adding length makes the new block large
    // enough even from zero. A first write of 8 bytes gives 0 + 8 + 4096 = 4104.
    size_t capacity = out->capacity * 2 + length + 4096;
    void* grown = std::realloc(out->data, capacity);
    if (grown == nullptr) {
      // A failed realloc leaves the old block valid and still in data, so it can be freed later.
      // Further writes are then dropped.
      out->failed = true;
      return;
    }
    out->data = static_cast<uint8_t*>(grown), out->capacity = capacity;
  }
  std::memcpy(out->data + out->size, bytes, length);
  out->size += length;
}

// There is nothing to flush, but given null libpng would use its default, which treats the io
// pointer as a FILE.
void Flush(png_structp) {}

bool PngShimWrite(PngOut* out, const uint8_t* samples, uint32_t width, uint32_t height,
                  int channels, const uint8_t* exif, uint32_t exif_size) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // An error in a libpng call below jumps back here with a nonzero value, and both structs are
  // destroyed.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, Write, Flush);
  png_set_IHDR(png, info, width, height, 8,
               channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 6);
  // Must precede png_write_info, which writes the chunk.
  if (exif_size > 0) png_set_eXIf_1(png, info, exif_size, const_cast<png_bytep>(exif));
  png_write_info(png, info);
  const size_t stride = static_cast<size_t>(width) * channels;
  for (uint32_t y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(samples + y * stride));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // Running out of memory in Write does not stop libpng, so it is reported here.
  return !out->failed;
}

}  // namespace

std::vector<uint8_t> EncodePng(const Pixels& pixels, const std::vector<uint8_t>& exif) {
  PngOut out{nullptr, 0, 0, false};
  const bool ok = PngShimWrite(&out, pixels.data.data(), static_cast<uint32_t>(pixels.width),
                               static_cast<uint32_t>(pixels.height), pixels.channels, exif.data(),
                               static_cast<uint32_t>(exif.size()));
  std::vector<uint8_t> bytes;
  if (ok) bytes.assign(out.data, out.data + out.size);
  std::free(out.data);
  if (!ok) throw Error(ErrorKind::kLimit, "the PNG encoder failed (out of memory)");
  return bytes;
}

}  // namespace pictora::pipeline
