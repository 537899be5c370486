/*
 * Builds small pictures in memory as BMP, icon, JPEG, GIF, PNG and WebP bytes, and decodes JPEG
 * with libjpeg. Writers take a size and callbacks that give the value at (x, y), y counted from
 * the top, and return the complete file. BMP and icon data are laid out byte by byte with the Put
 * helpers and PutRow, while the other formats go through their codec libraries, which deliver into
 * a byte vector or a buffer that is copied and freed. SampleFiles runs the writers with fixed
 * options to make a named set, and Truncations cuts a file into shorter prefixes.
 */
#include "support/picture_files.h"

#include <gif_lib.h>
#include <png.h>
#include <webp/encode.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include <jpeglib.h>

namespace pictora::testing {
namespace {

// Low byte first, bits above 16 dropped: 0x1234 is stored as 34 12.
void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
// Overwrites four bytes in place, low byte first, so b must already reach at + 4. WriteBmp uses it
// for fields inside a header that has already been laid out.
void Set32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Bytes in a row, rounded up to a multiple of 4 as BMP requires. 9 pixels of 24 bits are 216 bits:
// (216 + 31) / 32 = 7 words, so 28 bytes.
size_t Stride(int width, int bits) { return ((static_cast<size_t>(width) * bits + 31) / 32) * 4; }

// One row of uncompressed pixels at `bits` per pixel.
void PutRow(Bytes& out, int bits, int width, const std::function<uint32_t(int)>& value) {
  // Zeroed first, because the 1-bit and 4-bit cases only OR into it and the padding at the end
  // must be 0.
  Bytes row(Stride(width, bits), 0);
  for (int x = 0; x < width; ++x) {
    const uint32_t v = value(x);
    switch (bits) {
      case 1:
        // The leftmost pixel takes the highest bit: x = 0 shifts by 7, x = 9 lands in byte 1 with
        // a shift of 6.
        row[x / 8] |= static_cast<uint8_t>((v & 1) << (7 - x % 8));
        break;
      case 4:
        // An even x takes the high half of the byte, an odd x the low half.
        row[x / 2] |= static_cast<uint8_t>((v & 15) << (x % 2 ? 0 : 4));
        break;
      case 8:
        row[x] = static_cast<uint8_t>(v);
        break;
      case 16:
        row[x * 2] = static_cast<uint8_t>(v), row[x * 2 + 1] = static_cast<uint8_t>(v >> 8);
        break;
      case 24:
        row[x * 3] = static_cast<uint8_t>(v), row[x * 3 + 1] = static_cast<uint8_t>(v >> 8);
        row[x * 3 + 2] = static_cast<uint8_t>(v >> 16);
        break;
      case 32:
        for (int i = 0; i < 4; ++i) row[x * 4 + i] = static_cast<uint8_t>(v >> (8 * i));
        break;
    }
  }
  out.insert(out.end(), row.begin(), row.end());
}

// RLE8/RLE4: each row as runs of equal indices, the first run of a row with 3 or more
// pixels in absolute mode (to cover both modes), rows ended by 0 0, the last by 0 1.
void PutRle(Bytes& out, bool rle8, int width, int height,
            const std::function<uint32_t(int, int)>& value) {
  // Rows go out bottom first. The 8-bit row 0 0 0 1 1 1 2 2 2 becomes 00 03 00 00 00 00 (absolute,
  // padded), 03 01, 03 02, then the row end 00 00.
  for (int row = 0; row < height; ++row) {
    const int y = height - 1 - row;
    int x = 0;
    bool absolute_done = false;
    while (x < width) {
      // Absolute mode needs at least 3 pixels: after a 0 byte the counts 0, 1 and 2 are escapes
      // for end of row, end of bitmap and a position jump.
      if (!absolute_done && width - x >= 3) {
        const int n = 3;
        out.push_back(0);
        out.push_back(n);
        Bytes bytes;
        for (int i = 0; i < n; ++i) {
          const uint8_t v = static_cast<uint8_t>(value(x + i, y));
          // RLE4 packs two indices a byte, the first in the high half: 1, 2, 3 become 0x12 0x30.
          // An index above 15 would spill into its neighbour.
          if (rle8)
            bytes.push_back(v);
          else if (i % 2 == 0)
            bytes.push_back(static_cast<uint8_t>(v << 4));
          else
            bytes.back() |= v;
        }
        // Absolute data must end on a 16-bit boundary. Three RLE8 bytes gain one 0; three RLE4
        // pixels already fill two bytes.
        if (bytes.size() % 2) bytes.push_back(0);
        out.insert(out.end(), bytes.begin(), bytes.end());
        x += n;
        absolute_done = true;
        continue;
      }
      // Starts at 1, so the row always advances, and stops at 255 because the count is a single
      // byte.
      int n = 1;
      const uint32_t v = value(x, y);
      while (x + n < width && n < 255 && value(x + n, y) == v) ++n;
      out.push_back(static_cast<uint8_t>(n));
      // An RLE4 run alternates between the two halves of its byte, so a run of one index repeats
      // it in both: 5 gives 0x55.
      out.push_back(static_cast<uint8_t>(rle8 ? v : (v << 4) | v));
      x += n;
    }
    out.push_back(0);
    out.push_back(row == height - 1 ? 1 : 0);
  }
}

// libjpeg reports errors by jumping back into DecodeC, which holds no C++ objects.
struct ErrorManager {
  // Must stay the first member: libjpeg only knows the address of this part, and the handlers cast
  // it back to the whole ErrorManager.
  jpeg_error_mgr manager;
  jmp_buf jump;
  // Counts the messages with a negative level, which libjpeg uses for damaged data it can decode
  // past.
  int warnings;
  // Holds the latest error or warning text; JMSG_LENGTH_MAX is the room format_message expects.
  char message[JMSG_LENGTH_MAX];
};

// libjpeg requires error_exit not to return. The text is formatted before the jump, which makes
// setjmp in DecodeC return 1.
void OnError(j_common_ptr info) {
  auto* e = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, e->message);
  longjmp(e->jump, 1);
}

// Warnings are counted and decoding goes on. Trace messages, with levels of 0 and up, are dropped
// instead of printed.
void OnMessage(j_common_ptr info, int level) {
  auto* e = reinterpret_cast<ErrorManager*>(info->err);
  if (level < 0) {
    ++e->warnings;
    (*info->err->format_message)(info, e->message);
  }
}

// The C-style part: no live C++ objects while libjpeg may jump. Returns 0 on success.
int DecodeC(const uint8_t* data, size_t size, ErrorManager* err, int* width, int* height,
            int* components, uint8_t** pixels) {
  jpeg_decompress_struct info;
  // jpeg_std_error fills in every handler, so the two replacements have to come after it.
  info.err = jpeg_std_error(&err->manager);
  err->manager.error_exit = OnError;
  err->manager.emit_message = OnMessage;
  *pixels = nullptr;
  // Set before the first call that can raise an error, since OnError jumps here. The buffer
  // pointer is kept in the caller's variable: a local changed after setjmp would have no defined
  // value on this second return.
  if (setjmp(err->jump)) {
    jpeg_destroy_decompress(&info);
    // Still null when the error came before the allocation, and free accepts that.
    free(*pixels);
    *pixels = nullptr;
    return 1;
  }
  jpeg_create_decompress(&info);
  // libjpeg reads the caller's bytes in place, so data must stay alive until decoding ends.
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  // Goes between these two calls: jpeg_read_header resets the decoding parameters to defaults, and
  // jpeg_start_decompress fixes them.
  info.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&info);
  *width = static_cast<int>(info.output_width);
  *height = static_cast<int>(info.output_height);
  *components = info.output_components;
  // The output sizes are valid only after jpeg_start_decompress. 24 pixels of 3 components make
  // rows of 72 bytes without padding; the extra byte below keeps the request from being zero.
  const size_t row = size_t(*width) * size_t(*components);
  *pixels = static_cast<uint8_t*>(malloc(row * size_t(*height) + 1));
  // jpeg_read_scanlines advances output_scanline itself, so each pass works out the next row's
  // address from it.
  while (info.output_scanline < info.output_height) {
    JSAMPROW line = *pixels + row * info.output_scanline;
    jpeg_read_scanlines(&info, &line, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return 0;
}

}  // namespace

// Header, masks and palette collect in dib and the pixels in data, because the file header in
// front needs both sizes. What value returns is the raw pixel: a palette index at low depths,
// otherwise the packed colour with its low byte stored first.
Bytes WriteBmp(const BmpOptions& options, int width, int height,
               const std::function<uint32_t(int x, int y)>& value) {
  Bytes dib;
  // The 12-byte core header has 16-bit sizes, no compression field and palette entries of 3 bytes
  // instead of 4.
  const bool core = options.header_size == 12;
  Put32(dib, options.header_size);
  if (core) {
    Put16(dib, static_cast<uint32_t>(width));
    Put16(dib, static_cast<uint32_t>(height));
    Put16(dib, 1);
    Put16(dib, options.bits);
  } else {
    Put32(dib, static_cast<uint32_t>(width));
    // A negative height marks rows stored from the top. The row loop below tests the same option,
    // and the two must agree.
    Put32(dib, static_cast<uint32_t>(options.top_down ? -height : height));
    Put16(dib, 1);
    Put16(dib, options.bits);
    Put32(dib, options.compression);
    Put32(dib, 0);  // image size: may be 0 for uncompressed pixels; filled in below
    Put32(dib, 2835);
    Put32(dib, 2835);
    Put32(dib, options.colors_used);
    Put32(dib, 0);
    // The fields above come to 40 bytes; longer headers are filled up with zeros, which also makes
    // room for the masks.
    dib.resize(options.header_size, 0);
    // Headers of 52 bytes and more hold the colour masks at offset 40, and from 56 bytes an alpha
    // mask too. A 40-byte header with compression 3 has the three colour masks appended after it,
    // ahead of the palette.
    if (options.header_size >= 52) {
      for (int i = 0; i < (options.header_size >= 56 ? 4 : 3); ++i)
        Set32(dib, 40 + 4 * i, options.masks[i]);
    } else if (options.compression == 3) {
      for (int i = 0; i < 3; ++i) Put32(dib, options.masks[i]);
    }
  }
  for (const Bgr& c : options.palette) {
    dib.push_back(c.b), dib.push_back(c.g), dib.push_back(c.r);
    if (!core) dib.push_back(0);
  }
  // The file header takes 14 bytes. With a 40-byte header and 8 palette entries the pixels start
  // at 14 + 40 + 32 = 86.
  const size_t pixels_at = 14 + dib.size();
  Bytes data;
  if (options.compression == 1 || options.compression == 2) {
    PutRle(data, options.compression == 1, width, height, value);
  } else {
    for (int row = 0; row < height; ++row) {
      const int y = options.top_down ? row : height - 1 - row;
      PutRow(data, options.bits, width, [&](int x) { return value(x, y); });
    }
  }
  // Offset 20 is the image size field written as 0 above. A core header ends at 12, so there this
  // would overwrite palette or pixel data.
  if (!core) Set32(dib, 20, static_cast<uint32_t>(data.size()));
  Bytes file = {'B', 'M'};
  Put32(file, static_cast<uint32_t>(pixels_at + data.size()));
  Put32(file, 0);
  Put32(file, static_cast<uint32_t>(pixels_at));
  file.insert(file.end(), dib.begin(), dib.end());
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

// The bitmap of an icon entry: a header without the BMP file header, the palette, the colour rows,
// then a 1-bit mask. Both sets of rows run bottom first, and a mask bit of 1 marks a transparent
// pixel.
Bytes WriteIconDib(uint16_t bits, int width, int height, const std::vector<Bgr>& palette,
                   const std::function<uint32_t(int x, int y)>& value,
                   const std::function<bool(int x, int y)>& mask) {
  Bytes dib;
  Put32(dib, 40);
  Put32(dib, static_cast<uint32_t>(width));
  // An icon's height field counts the colour rows and the mask rows together: 32 for a 16x16 icon.
  Put32(dib, static_cast<uint32_t>(height * 2));
  Put16(dib, 1);
  Put16(dib, bits);
  // Compression, image size and the two resolutions, all 0.
  for (int i = 0; i < 4; ++i) Put32(dib, 0);
  Put32(dib, static_cast<uint32_t>(palette.size()));  // colours used
  Put32(dib, 0);
  for (const Bgr& c : palette)
    dib.push_back(c.b), dib.push_back(c.g), dib.push_back(c.r), dib.push_back(0);
  for (int row = 0; row < height; ++row) {
    PutRow(dib, bits, width, [&](int x) { return value(x, height - 1 - row); });
  }
  for (int row = 0; row < height; ++row) {
    PutRow(dib, 1, width, [&](int x) { return mask(x, height - 1 - row) ? 1u : 0u; });
  }
  return dib;
}

// The whole directory comes first, then the data in the same order, so the running offset matches
// where each entry's bytes land.
Bytes WriteIco(const std::vector<IconEntry>& entries, bool cursor) {
  Bytes file;
  Put16(file, 0);
  Put16(file, cursor ? 2 : 1);
  Put16(file, static_cast<uint32_t>(entries.size()));
  // A 6-byte header and 16 bytes per entry: with two entries the first data starts at 38.
  size_t offset = 6 + 16 * entries.size();
  for (const IconEntry& e : entries) {
    // One byte cannot hold 256, so the format stores it as 0.
    file.push_back(static_cast<uint8_t>(e.width == 256 ? 0 : e.width));
    file.push_back(static_cast<uint8_t>(e.height == 256 ? 0 : e.height));
    file.push_back(0);
    file.push_back(0);
    Put16(file, cursor ? 3 : 1);       // planes, or the hot spot's x
    Put16(file, cursor ? 4 : e.bits);  // bit count, or the hot spot's y
    Put32(file, static_cast<uint32_t>(e.data.size()));
    Put32(file, static_cast<uint32_t>(offset));
    offset += e.data.size();
  }
  for (const IconEntry& e : entries) file.insert(file.end(), e.data.begin(), e.data.end());
  return file;
}

// A minimal TIFF block of 38 bytes: an 8-byte header and one directory with two entries. The
// numbers go through u16 and u32, which follow the chosen byte order, and the orientation is
// written as given, without a range check.
Bytes ExifTiff(int orientation, bool big_endian) {
  Bytes b;
  auto u16 = [&](uint32_t v) {
    if (big_endian)
      b.push_back(static_cast<uint8_t>(v >> 8)), b.push_back(static_cast<uint8_t>(v));
    else
      b.push_back(static_cast<uint8_t>(v)), b.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto u32 = [&](uint32_t v) {
    if (big_endian)
      u16(v >> 16), u16(v & 0xFFFF);
    else
      u16(v & 0xFFFF), u16(v >> 16);
  };
  b.push_back(big_endian ? 'M' : 'I');
  b.push_back(big_endian ? 'M' : 'I');
  // 42 identifies TIFF; the 8 after it is the directory's offset, right behind this header.
  u16(42);
  u32(8);
  u16(2);  // two entries: an unrelated tag, then the orientation
  u16(0x010F), u16(2), u32(4), u32(0x4D4F4F50);  // Make, ASCII "POOM" inline
  // A 2-byte value sits at the start of the 4-byte value field in either byte order, so the zero
  // padding follows it. Writing it with u32 would misplace it in big-endian files.
  u16(0x0112), u16(3), u32(1), u16(static_cast<uint32_t>(orientation)), u16(0);
  // No further directory follows.
  u32(0);
  return b;
}

// The order of the libjpeg calls matters: input colour space, defaults, overrides, start, Exif
// marker, rows, finish.
Bytes WriteJpeg(const JpegOptions& options, int width, int height, const PixelFn& pixel) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long out_size = 0;
  // libjpeg allocates the output and may replace it as it grows; out and out_size are final only
  // after jpeg_finish_compress.
  jpeg_mem_dest(&cinfo, &out, &out_size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  const bool cmyk = options.colour == JpegColour::kCmykAdobe ||
                    options.colour == JpegColour::kYcckAdobe ||
                    options.colour == JpegColour::kCmykPlain;
  if (options.colour == JpegColour::kGrey) {
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
  } else if (cmyk) {
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
  } else {
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
  }
  // Picks the file's colour space from the input's and resets the other parameters, so it has to
  // follow the choice above and precede every setting below.
  jpeg_set_defaults(&cinfo);
  // CMYK input is stored as CMYK by default, so YCCK has to be asked for.
  if (options.colour == JpegColour::kYcckAdobe) jpeg_set_colorspace(&cinfo, JCS_YCCK);
  // The defaults switch the Adobe marker on for CMYK; without it a reader cannot learn from the
  // file that inks are inverted, which is why these rows hold plain inks.
  if (options.colour == JpegColour::kCmykPlain) cinfo.write_Adobe_marker = FALSE;
  jpeg_set_quality(&cinfo, options.quality, TRUE);
  if (options.colour == JpegColour::kYcc) {
    // Only the first component's factors change. The chroma ones keep their default of 1x1, so
    // luma 2x1 halves the chroma horizontally.
    cinfo.comp_info[0].h_samp_factor = options.luma_h;
    cinfo.comp_info[0].v_samp_factor = options.luma_v;
  }
  if (options.progressive) jpeg_simple_progression(&cinfo);
  cinfo.restart_interval = static_cast<unsigned>(options.restart_interval);
  cinfo.optimize_coding = options.optimize ? TRUE : FALSE;
  std::vector<jpeg_scan_info> script;
  // One scan holds the DC terms of all three components, then each component's AC terms 1 to 63
  // are split into bands. With 6 scans luma gets 1, 2 and 3-63 and each chroma one band 1-63: 1 +
  // 3 + 1 + 1. It needs a three-component picture and at least 4 scans.
  if (options.scans > 0) {
    script.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});
    int left = options.scans - 1;
    for (int c = 0; c < 3; ++c) {
      const int bands = std::min(63, left - (2 - c));  // at least one band for each later one
      left -= bands;
      for (int b = 1; b <= bands; ++b)
        script.push_back({1, {c, 0, 0, 0}, b, b == bands ? 63 : b, 0, 0});
    }
    // libjpeg keeps this pointer, so script must neither grow nor go away before compression
    // finishes.
    cinfo.scan_info = script.data();
    cinfo.num_scans = static_cast<int>(script.size());
  }
  jpeg_start_compress(&cinfo, TRUE);
  // An extra marker is only accepted between jpeg_start_compress and the first row. The six bytes
  // "Exif" 0 0 introduce the TIFF data.
  if (options.orientation != 0) {
    Bytes exif = {'E', 'x', 'i', 'f', 0, 0};
    const Bytes tiff = ExifTiff(options.orientation, options.big_endian_exif);
    exif.insert(exif.end(), tiff.begin(), tiff.end());
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
  }
  // Sized for four components; grey and BGR rows use only the front part.
  Bytes row(static_cast<size_t>(width) * 4);
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < width; ++x) {
      const Bgr c = pixel(x, y);
      if (options.colour == JpegColour::kGrey) {
        row[x] = c.g;
      } else if (cmyk) {
        // Inks for the colour with no black; Adobe's files store 255 - ink.
        const bool inverted = options.colour != JpegColour::kCmykPlain;
        const uint8_t ink[3] = {static_cast<uint8_t>(255 - c.r), static_cast<uint8_t>(255 - c.g),
                                static_cast<uint8_t>(255 - c.b)};
        // Red 200 is ink 55, stored as 200 in the Adobe variants and as 55 in the plain one.
        for (int i = 0; i < 3; ++i)
          row[x * 4 + i] = inverted ? static_cast<uint8_t>(255 - ink[i]) : ink[i];
        row[x * 4 + 3] = inverted ? 255 : 0;
      } else {
        row[x * 3] = c.b, row[x * 3 + 1] = c.g, row[x * 3 + 2] = c.r;
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes result(out, out + out_size);
  free(out);
  return result;
}

namespace {

// giflib takes any return value other than length as a failed write.
int WriteToVector(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// GIF colour tables have a power of two entries, at least 2, so 5 colours give a table of 8 with
// the rest black. giflib copies the colours; the caller frees the map.
ColorMapObject* MakeMap(const std::vector<Bgr>& palette) {
  int size = 2;
  while (size < static_cast<int>(palette.size())) size *= 2;
  std::vector<GifColorType> colours(size, GifColorType{0, 0, 0});
  for (size_t i = 0; i < palette.size(); ++i)
    colours[i] = {palette[i].r, palette[i].g, palette[i].b};
  return GifMakeMapObject(size, colours.data());
}

}  // namespace

// Writes a single image, and the calls follow the order of the stream: screen, optional
// transparency, image descriptor, rows.
Bytes WriteGif(const GifOptions& options, int width, int height, const std::vector<Bgr>& palette,
               const std::function<uint8_t(int x, int y)>& index) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
  EGifSetGifVersion(gif, true);
  // The palette goes into exactly one of the two maps. The other stays null, which giflib takes as
  // absent.
  ColorMapObject* global = options.local_map ? nullptr : MakeMap(palette);
  ColorMapObject* local = options.local_map ? MakeMap(palette) : nullptr;
  EGifPutScreenDesc(gif, options.screen_width, options.screen_height, 8, 0, global);
  // A graphics control block applies to the image after it, so it has to be written before the
  // descriptor.
  if (options.transparent >= 0) {
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = options.transparent;
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
  }
  EGifPutImageDesc(gif, options.left, options.top, width, height, options.interlace, local);
  std::vector<GifPixelType> line(width);
  std::vector<int> order;
  if (options.interlace) {
    // giflib only records the interlace flag, so the rows must arrive in the four-pass order. For
    // 8 rows that is 0, 4, 2, 6, 1, 3, 5, 7.
    const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p)
      for (int y = starts[p]; y < height; y += steps[p]) order.push_back(y);
  } else {
    for (int y = 0; y < height; ++y) order.push_back(y);
  }
  for (int y : order) {
    for (int x = 0; x < width; ++x) line[x] = index(x, y);
    EGifPutLine(gif, line.data(), width);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(global);
  GifFreeMapObject(local);
  return out;
}

namespace {

void WritePngData(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

}  // namespace

// samples returns one number per channel, already in the range of the bit depth; palette pictures
// return the index.
Bytes WritePng(const PngOptions& options, int width, int height,
               const std::function<std::vector<uint16_t>(int x, int y)>& samples) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, WritePngData, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               options.bit_depth, options.colour_type,
               options.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> plte;
  for (const Bgr& c : options.palette) plte.push_back({c.r, c.g, c.b});
  if (!plte.empty()) png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
  png_color_16 trans{};
  // At most one kind of transparency is written, the first that is set: alpha per palette entry, a
  // grey key or an RGB key. It must be in info before png_write_info.
  if (!options.palette_alpha.empty()) {
    png_set_tRNS(png, info, options.palette_alpha.data(),
                 static_cast<int>(options.palette_alpha.size()), nullptr);
  } else if (options.trns_grey >= 0) {
    trans.gray = static_cast<png_uint_16>(options.trns_grey);
    png_set_tRNS(png, info, nullptr, 0, &trans);
  } else if (options.trns_rgb[0] >= 0) {
    trans.red = static_cast<png_uint_16>(options.trns_rgb[0]);
    trans.green = static_cast<png_uint_16>(options.trns_rgb[1]);
    trans.blue = static_cast<png_uint_16>(options.trns_rgb[2]);
    png_set_tRNS(png, info, nullptr, 0, &trans);
  }
  png_write_info(png, info);
  const int channels = options.colour_type == 0 || options.colour_type == 3 ? 1
                       : options.colour_type == 4                           ? 2
                       : options.colour_type == 2                           ? 3
                                                                            : 4;
  std::vector<Bytes> rows(height);
  for (int y = 0; y < height; ++y) {
    Bytes& row = rows[y];
    // Pixels are packed and rounded up to whole bytes: 9 pixels of 2 bits are 18 bits, so 3 bytes.
    row.assign((static_cast<size_t>(width) * channels * options.bit_depth + 7) / 8, 0);
    size_t bit = 0;
    for (int x = 0; x < width; ++x) {
      for (uint16_t s : samples(x, y)) {
        if (options.bit_depth == 16) {
          // PNG stores 16-bit samples high byte first.
          row[bit / 8] = static_cast<uint8_t>(s >> 8), row[bit / 8 + 1] = static_cast<uint8_t>(s);
        } else if (options.bit_depth == 8) {
          row[bit / 8] = static_cast<uint8_t>(s);
        } else {
          // The leftmost sample takes the high bits: at depth 2 the third pixel starts at bit 4
          // and shifts by 8 - 2 - 4 = 2. A sample too large for the depth would run into its
          // neighbour.
          row[bit / 8] |= static_cast<uint8_t>(s << (8 - options.bit_depth - bit % 8));
        }
        bit += options.bit_depth;
      }
    }
  }
  // All rows are built beforehand because libpng goes over the picture several times when it is
  // interlaced.
  std::vector<png_bytep> pointers;
  for (Bytes& r : rows) pointers.push_back(r.data());
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The alpha of pixel (0, 0) decides for the whole picture: negative means no alpha channel. A
// negative quality selects lossless encoding.
Bytes WriteWebp(int width, int height, const PixelFn& pixel,
                const std::function<int(int x, int y)>& alpha, float quality) {
  const bool has_alpha = alpha(0, 0) >= 0;
  const int channels = has_alpha ? 4 : 3;
  Bytes in(static_cast<size_t>(width) * height * channels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = in.data() + (static_cast<size_t>(y) * width + x) * channels;
      const Bgr c = pixel(x, y);
      p[0] = c.b, p[1] = c.g, p[2] = c.r;
      if (has_alpha) p[3] = static_cast<uint8_t>(alpha(x, y));
    }
  }
  uint8_t* out = nullptr;
  size_t size;
  const int stride = width * channels;
  if (quality < 0) {
    size = has_alpha ? WebPEncodeLosslessBGRA(in.data(), width, height, stride, &out)
                     : WebPEncodeLosslessBGR(in.data(), width, height, stride, &out);
  } else {
    size = has_alpha ? WebPEncodeBGRA(in.data(), width, height, stride, quality, &out)
                     : WebPEncodeBGR(in.data(), width, height, stride, quality, &out);
  }
  Bytes result(out, out + size);
  WebPFree(out);
  return result;
}

// Blends a value over white, where adding 127 rounds to nearest. Value 10 at alpha 20: 200 + 59925
// + 127 = 60252, and / 255 gives 236, where plain division would give 235. Alpha 0 gives 255 and
// alpha 255 the value itself.
uint8_t OverWhite8(int value, int alpha) {
  return static_cast<uint8_t>((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

// Gives a fixed palette whose entries stay distinct up to n = 256, since i * 7 modulo 256 does not
// repeat before then. Entry 2 is 14, 244, 122.
std::vector<Bgr> Colours(int n) {
  std::vector<Bgr> p;
  for (int i = 0; i < n; ++i) {
    p.push_back({static_cast<uint8_t>(i * 7), static_cast<uint8_t>(250 - i * 3),
                 static_cast<uint8_t>(i * 61 % 256)});
  }
  return p;
}

std::vector<Sample> SampleFiles() {
  auto colour = [](int x, int y) {
    return Bgr{static_cast<uint8_t>(x * 9), static_cast<uint8_t>(y * 11), 99};
  };
  std::vector<Sample> files;
  BmpOptions bmp;
  files.push_back(
      {"bmp", WriteBmp(bmp, 9, 7, [](int x, int y) { return uint32_t(x * 1000 + y); })});
  BmpOptions rle;
  rle.bits = 8, rle.compression = 1, rle.palette = Colours(8);
  files.push_back({"bmp-rle8", WriteBmp(rle, 9, 7, [](int x, int) { return uint32_t(x / 3); })});
  // Reuses the palette of 8, whose indices also fit in 4 bits.
  BmpOptions rle4 = rle;
  rle4.bits = 4, rle4.compression = 2;
  files.push_back(
      {"bmp-rle4", WriteBmp(rle4, 9, 7, [](int x, int y) { return uint32_t((x / 2 + y) % 8); })});
  BmpOptions core;
  core.header_size = 12, core.bits = 4, core.palette = Colours(16);
  files.push_back(
      {"bmp-core", WriteBmp(core, 9, 7, [](int x, int y) { return uint32_t((x + y) % 16); })});
  BmpOptions mono;
  mono.bits = 1, mono.palette = Colours(2);
  files.push_back(
      {"bmp-1bit", WriteBmp(mono, 9, 7, [](int x, int y) { return uint32_t((x ^ y) & 1); })});
  BmpOptions fields;
  fields.bits = 16, fields.compression = 3;
  fields.masks[0] = 0xF800, fields.masks[1] = 0x07E0, fields.masks[2] = 0x001F;
  files.push_back(
      {"bmp-565", WriteBmp(fields, 9, 7, [](int x, int y) { return uint32_t(x * 3000 + y * 7); })});
  BmpOptions v5;
  v5.header_size = 124, v5.bits = 32, v5.compression = 3;
  // The top byte is alpha. x * 0x1F000000 reaches 0xF8000000 at x = 8 without overflow, and the y
  // term stays below it.
  v5.masks[0] = 0xFF0000, v5.masks[1] = 0xFF00, v5.masks[2] = 0xFF, v5.masks[3] = 0xFF000000;
  files.push_back({"bmp-v5-alpha", WriteBmp(v5, 9, 7, [](int x, int y) {
                     return uint32_t(x * 0x1F000000u + y * 0x10203u);
                   })});
  const Bytes icon = WriteIconDib(
      8, 16, 16, Colours(16), [](int x, int) { return uint32_t(x % 16); },
      [](int x, int) { return x < 3; });
  files.push_back({"ico", WriteIco({{16, 16, 8, icon}})});
  // The mask hides nothing here, so transparency comes only from the top byte of each pixel, 0 in
  // the first column and 0xE0 in the last.
  const Bytes icon32 = WriteIconDib(
      32, 8, 8, {}, [](int x, int y) { return uint32_t(x * 0x20000000u + y * 0x30405u); },
      [](int, int) { return false; });
  PngOptions grey;
  grey.colour_type = 0, grey.bit_depth = 4;
  const Bytes png_entry = WritePng(
      grey, 20, 20, [](int x, int y) { return std::vector<uint16_t>{uint16_t((x + y) % 16)}; });
  // The entries mix a bitmap with a complete PNG file. The true makes it a cursor, so the
  // directory holds a hot spot instead of planes and bit count.
  files.push_back(
      {"ico-png-and-32bit", WriteIco({{8, 8, 32, icon32}, {20, 20, 4, png_entry}}, true), 12});
  // A JPEG without its end marker still holds every pixel.
  files.push_back({"jpeg", WriteJpeg({}, 24, 16, colour), 2});
  files.push_back(
      {"jpeg-progressive", WriteJpeg({JpegColour::kYcc, true, 90, 6}, 24, 16, colour), 2});
  files.push_back({"jpeg-cmyk", WriteJpeg({JpegColour::kCmykAdobe}, 24, 16, colour), 2});
  files.push_back({"gif",
                   WriteGif({12, 10, 1, 1, true, 2}, 10, 8, Colours(8),
                            [](int x, int y) { return uint8_t((x + y) % 8); }),
                   2});
  PngOptions png;
  png.colour_type = 6, png.interlace = true;
  files.push_back(
      {"png",
       WritePng(png, 9, 7,
                [](int x, int y) {
                  return std::vector<uint16_t>{uint16_t(x), uint16_t(y), 7, uint16_t(x * y)};
                }),
       12});
  PngOptions palette;
  // Four colours but, below, only two alphas: PNG treats the entries past the end of the list as
  // opaque.
  palette.colour_type = 3, palette.bit_depth = 2, palette.palette = Colours(4),
  palette.palette_alpha = {0, 90};
  files.push_back(
      {"png-palette",
       WritePng(palette, 9, 7,
                [](int x, int y) { return std::vector<uint16_t>{uint16_t((x + y) % 4)}; }),
       12});
  PngOptions deep;
  deep.colour_type = 2, deep.bit_depth = 16;
  files.push_back(
      {"png-16bit",
       WritePng(deep, 9, 7,
                [](int x, int y) {
                  return std::vector<uint16_t>{uint16_t(x * 7000), uint16_t(y * 9000), 1234};
                }),
       12});
  files.push_back({"gif-local-map",
                   WriteGif({10, 8, 0, 0, false, -1, true}, 10, 8, Colours(16),
                            [](int x, int y) { return uint8_t((x * y) % 16); }),
                   2});
  // Alpha at (0, 0) is 0, not negative, so the alpha channel is kept; it rises to 160 at x = 8.
  files.push_back({"webp", WriteWebp(9, 7, colour, [](int x, int) { return x * 20; })});
  files.push_back({"webp-lossy", WriteWebp(
                                     9, 7, colour, [](int, int) { return -1; }, 80)});
  return files;
}

// Returns proper prefixes only, never the whole file. Lengths may repeat: a 40-byte file gives 20
// twice. For files under 2 bytes the subtractions wrap to huge lengths, which the comparison
// drops.
std::vector<Bytes> Truncations(const Bytes& file) {
  std::vector<Bytes> cuts;
  for (size_t length : {size_t{0}, size_t{1}, size_t{8}, size_t{20}, file.size() / 2,
                        file.size() - 2, file.size() - 1}) {
    if (length < file.size())
      cuts.emplace_back(file.begin(), file.begin() + static_cast<ptrdiff_t>(length));
  }
  return cuts;
}

Bytes WriteBmp24(int width, int height, const PixelFn& pixel) {
  return WriteBmp({}, width, height, [&](int x, int y) {
    // Blue goes lowest because PutRow stores the low byte first, giving B G R in the file. This
    // relies on the default BmpOptions describing uncompressed 24-bit pixels.
    const Bgr c = pixel(x, y);
    return uint32_t{c.b} | uint32_t{c.g} << 8 | uint32_t{c.r} << 16;
  });
}

// A file that cannot be opened gives an empty result, the same as an empty file.
Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces existing contents. The temporary stream closes at the end of the statement, so the
// bytes are flushed before the function returns.
void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The warning count and message are filled in on failure too; the sizes and pixels change only on
// success. Rows are packed without padding, in the component count libjpeg reports.
bool DecodeJpeg(const uint8_t* data, size_t size, Decoded& out) {
  ErrorManager err{};
  int width = 0, height = 0, components = 0;
  uint8_t* pixels = nullptr;
  const int result = DecodeC(data, size, &err, &width, &height, &components, &pixels);
  out.warnings = err.warnings;
  out.message = err.message;
  if (result != 0) return false;
  out.width = width;
  out.height = height;
  out.components = components;
  // The vector is filled here and not in DecodeC, where a jump could skip its destructor; the
  // malloc buffer is released once copied.
  out.pixels.assign(pixels, pixels + size_t(width) * height * components);
  free(pixels);
  return true;
}

}  // namespace pictora::testing
