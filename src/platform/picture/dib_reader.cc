#include "platform/picture/dib_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "base/numeric.h"

namespace pictora::picture {
namespace {

constexpr uint32_t kRgb = 0;
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kAlphaBitFields = 6;

struct Bgr {
  uint8_t b = 0, g = 0, r = 0;
};

struct DibHeader {
  int64_t width = 0;
  int64_t height = 0;  // rows of colour pixels (an icon's AND rows taken out)
  bool top_down = false;
  uint32_t bits = 0;
  uint32_t compression = kRgb;
  uint32_t colors_used = 0;
  std::array<uint32_t, 4> masks{};  // red, green, blue, alpha
  size_t palette_offset = 0;        // end of the header and of any masks after it
  size_t palette_entry = 4;         // 3 for the OS/2 core header
};

bool IsInfoFamily(uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// Reads the header; false when it is none we know or its fields do not fit together.
bool ParseHeader(const ByteView& dib, DibHeader& h) {
  if (!dib.Has(0, 4)) return false;
  const uint32_t size = dib.U32LE(0);
  if (size == 12) {  // OS/2 1.x core header: 16-bit unsigned sizes, 3-byte colour entries
    if (!dib.Has(0, 12)) return false;
    h.width = dib.U16LE(4);
    h.height = dib.U16LE(6);
    h.bits = dib.U16LE(10);
    h.palette_offset = 12;
    h.palette_entry = 3;
    return h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 24;
  }
  const bool os2v2 = !IsInfoFamily(size) && size >= 16 && size <= 64;
  if (!IsInfoFamily(size) && !os2v2) return false;
  if (!dib.Has(0, size)) return false;
  h.width = static_cast<int32_t>(dib.U32LE(4));
  const int32_t height = static_cast<int32_t>(dib.U32LE(8));
  if (height == INT32_MIN) return false;
  h.top_down = height < 0;
  h.height = height < 0 ? -static_cast<int64_t>(height) : height;
  h.bits = dib.U16LE(14);
  if (size >= 20) h.compression = dib.U32LE(16);
  if (size >= 36) h.colors_used = dib.U32LE(32);
  h.palette_offset = size;
  if (os2v2 && h.compression > kRle4) return false;  // OS/2 Huffman and RLE24 are not read
  if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
    const size_t count = h.compression == kAlphaBitFields ? 4 : 3;
    size_t at = 40;
    if (size == 40) {  // the masks follow the header
      if (!dib.Has(40, count * 4)) return false;
      h.palette_offset = 40 + count * 4;
    } else if (size < 52) {
      return false;
    }
    for (size_t i = 0; i < count && at + 4 <= h.palette_offset; ++i, at += 4) {
      h.masks[i] = dib.U32LE(at);
    }
    if (size >= 56 && h.compression == kBitFields) h.masks[3] = dib.U32LE(52);
  }
  if (h.top_down && (h.compression == kRle4 || h.compression == kRle8)) return false;
  switch (h.compression) {
    case kRgb:
      return h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 16 || h.bits == 24 ||
             h.bits == 32;
    case kRle8:
      return h.bits == 8;
    case kRle4:
      return h.bits == 4;
    case kBitFields:
    case kAlphaBitFields:
      return h.bits == 16 || h.bits == 32;
    default:
      return false;  // JPEG and PNG inside a BMP are not read
  }
}

// The colour table, right after the header: as many entries as the header says (never
// more than the depth allows), or as the room before a BMP file's pixels holds when that
// is more (a 1-bit picture whose header says one colour still has the second written),
// and no further than the bytes go. Indices past its end read black. A BMP file whose
// pixel offset points into the header or the table is read as viewers read it: the table
// from its place, the pixels from the offset. False for an icon whose table is cut short.
bool ReadColourTable(const ByteView& dib, const DibHeader& h, std::optional<size_t> pixel_offset,
                     bool icon, std::vector<Bgr>& palette) {
  const uint32_t depth_max = 1u << h.bits;
  uint64_t count = (h.colors_used == 0 || h.colors_used > depth_max) ? depth_max : h.colors_used;
  if (pixel_offset && *pixel_offset > h.palette_offset) {
    const uint64_t before_pixels = (*pixel_offset - h.palette_offset) / h.palette_entry;
    count = std::max(count, std::min<uint64_t>(before_pixels, depth_max));
  }
  const size_t room = dib.size() > h.palette_offset ? dib.size() - h.palette_offset : 0;
  if (count * h.palette_entry > room) {
    if (icon) return false;
    count = room / h.palette_entry;
  }
  palette.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = h.palette_offset + i * h.palette_entry;
    palette[i] = Bgr{dib.U8(at), dib.U8(at + 1), dib.U8(at + 2)};
  }
  return true;
}

using pixels::Channel;

// A channel's 8-bit value in `pixel`; `when_absent` for a channel the file's masks leave out.
uint8_t Scale(const Channel& c, uint32_t pixel, uint8_t when_absent) {
  return c.bits == 0 ? when_absent : c.Expand(pixel);
}

uint8_t IndexAt(const uint8_t* row, int64_t x, uint32_t bits) {
  switch (bits) {
    case 1:
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
      return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    default:
      return row[x];
  }
}

void Put(Image& image, int64_t x, int32_t y, Bgr c) {
  uint8_t* p = image.Row(y) + x * 3;
  p[0] = c.b;
  p[1] = c.g;
  p[2] = c.r;
}

// Run-length coded rows (RLE8, RLE4), bottom-up. Pixels that the codes skip keep the
// first colour of the table. The data must reach its end-of-bitmap code or the last row.
bool DecodeRle(ByteView data, const std::vector<Bgr>& palette, bool rle8, Image& image) {
  auto colour = [&](uint32_t index) { return index < palette.size() ? palette[index] : Bgr{}; };
  const Bgr background = colour(0);
  for (int32_t y = 0; y < image.height; ++y) {
    for (int64_t x = 0; x < image.width; ++x) Put(image, x, y, background);
  }
  int64_t x = 0, y = 0;
  auto put = [&](uint32_t index) {
    if (x < image.width && y < image.height) {
      Put(image, x, static_cast<int32_t>(image.height - 1 - y), colour(index));
    }
    ++x;
  };
  size_t pos = 0;
  while (y < image.height) {
    if (!data.Has(pos, 2)) return false;
    const uint32_t n = data.U8(pos), c = data.U8(pos + 1);
    pos += 2;
    if (n > 0) {
      for (uint32_t i = 0; i < n; ++i) put(rle8 ? c : ((i & 1) ? (c & 0x0F) : (c >> 4)));
    } else if (c == 0) {
      x = 0;
      ++y;
    } else if (c == 1) {
      return true;
    } else if (c == 2) {
      if (!data.Has(pos, 2)) return false;
      x += data.U8(pos);
      y += data.U8(pos + 1);
      pos += 2;
    } else {
      const size_t bytes = rle8 ? c : (c + 1) / 2;
      const size_t padded = (bytes + 1) & ~size_t{1};
      if (!data.Has(pos, padded)) return false;
      for (uint32_t i = 0; i < c; ++i) {
        const uint8_t b = data.U8(pos + (rle8 ? i : i / 2));
        put(rle8 ? b : ((i & 1) ? (b & 0x0F) : (b >> 4)));
      }
      pos += padded;
    }
  }
  return true;
}

// Uncompressed rows. `alpha` receives each pixel's alpha when the bitmap has an alpha
// channel (empty otherwise).
void DecodeRows(ByteView data, uint64_t stride, const DibHeader& h, const std::vector<Bgr>& palette,
                const std::array<Channel, 4>& ch, Image& image, std::vector<uint8_t>& alpha) {
  for (int64_t i = 0; i < h.height; ++i) {
    const uint8_t* row = data.data() + i * stride;
    const int32_t y = static_cast<int32_t>(h.top_down ? i : h.height - 1 - i);
    uint8_t* out = image.Row(y);
    for (int64_t x = 0; x < h.width; ++x, out += 3) {
      if (h.bits <= 8) {
        const uint8_t index = IndexAt(row, x, h.bits);
        const Bgr c = index < palette.size() ? palette[index] : Bgr{};
        out[0] = c.b, out[1] = c.g, out[2] = c.r;
      } else if (h.bits == 24) {
        out[0] = row[x * 3], out[1] = row[x * 3 + 1], out[2] = row[x * 3 + 2];
      } else {
        const uint32_t px =
            h.bits == 16 ? data.U16LE(i * stride + x * 2) : data.U32LE(i * stride + x * 4);
        out[0] = Scale(ch[2], px, 0);
        out[1] = Scale(ch[1], px, 0);
        out[2] = Scale(ch[0], px, 0);
        if (!alpha.empty()) alpha[static_cast<size_t>(y) * h.width + x] = Scale(ch[3], px, 255);
      }
    }
  }
}

void ApplyAlpha(const std::vector<uint8_t>& alpha, Image& image) {
  for (int32_t y = 0; y < image.height; ++y) {
    uint8_t* p = image.Row(y);
    for (int32_t x = 0; x < image.width; ++x, p += 3) {
      const uint8_t a = alpha[static_cast<size_t>(y) * image.width + x];
      p[0] = OverWhite(p[0], a), p[1] = OverWhite(p[1], a), p[2] = OverWhite(p[2], a);
    }
  }
}

}  // namespace

std::optional<Image> DecodeDib(ByteView dib, std::optional<size_t> pixel_offset, bool icon,
                               const DecodeLimits& limits, std::vector<uint8_t>* alpha_out) {
  DibHeader h;
  if (!ParseHeader(dib, h)) return std::nullopt;
  if (icon) {
    if (h.compression == kRle4 || h.compression == kRle8 || h.top_down) return std::nullopt;
    h.height /= 2;  // colour rows, then as many AND-mask rows
    if (h.bits == 32 && h.compression == kRgb) h.masks[3] = 0xFF000000u;
  }
  if (!SizeAllowed(h.width, h.height, limits)) return std::nullopt;

  std::vector<Bgr> palette;
  if (h.bits <= 8) {
    if (!ReadColourTable(dib, h, pixel_offset, icon, palette)) return std::nullopt;
    if (!pixel_offset) pixel_offset = h.palette_offset + palette.size() * h.palette_entry;
  }
  if (!pixel_offset) pixel_offset = h.palette_offset;
  // True-colour pixels inside the header or its masks are refused.
  if ((h.bits > 8 && *pixel_offset < h.palette_offset) || *pixel_offset > dib.size())
    return std::nullopt;
  const ByteView data(std::span(dib.data() + *pixel_offset, dib.size() - *pixel_offset));

  std::array<Channel, 4> ch{};
  if (h.bits == 16 || h.bits == 32) {
    if (h.compression == kRgb) {
      const uint32_t alpha = h.masks[3];
      h.masks = h.bits == 16 ? std::array<uint32_t, 4>{0x7C00, 0x03E0, 0x001F, 0}
                             : std::array<uint32_t, 4>{0xFF0000, 0xFF00, 0xFF, 0};
      h.masks[3] = alpha;
    }
    for (size_t i = 0; i < 4; ++i) {
      const std::optional<Channel> channel = Channel::Of(h.masks[i]);
      if (!channel) return std::nullopt;
      ch[i] = *channel;
    }
  }

  const bool rle = h.compression == kRle8 || h.compression == kRle4;
  // Rows of at most 65535 pixels (SizeAllowed above) of at most 32 bits: never 0 here.
  const uint64_t stride = PaddedRowBytes(static_cast<uint32_t>(h.width), h.bits);
  const uint64_t mask_stride = PaddedRowBytes(static_cast<uint32_t>(h.width), 1);
  if (!rle && SizeAllowed(h.width, h.height, limits)) {
    const uint64_t needed = stride * h.height + (icon ? mask_stride * h.height : 0);
    if (needed > data.size()) return std::nullopt;  // the header claims more than the bytes hold
  }
  std::optional<Image> image = NewImage(h.width, h.height, limits);
  if (!image || image->SizeOnly()) return image;
  if (rle) {
    if (!DecodeRle(data, palette, h.compression == kRle8, *image)) return std::nullopt;
    return image;
  }

  std::vector<uint8_t> alpha;
  if (ch[3].bits != 0) alpha.assign(static_cast<size_t>(h.width * h.height), 0);
  DecodeRows(data, stride, h, palette, ch, *image, alpha);
  // An alpha channel that is zero everywhere is a fourth byte the writer left unused: such
  // a bitmap is opaque.
  bool has_alpha = false;
  for (uint8_t a : alpha) has_alpha |= a != 0;
  if (has_alpha && alpha_out != nullptr) {
    *alpha_out = std::move(alpha);
  } else if (has_alpha) {
    ApplyAlpha(alpha, *image);
  } else if (icon) {  // the AND mask: 1 marks a transparent pixel, shown over white
    const uint8_t* mask = data.data() + stride * h.height;
    if (alpha_out != nullptr) alpha_out->assign(static_cast<size_t>(h.width * h.height), 255);
    for (int64_t i = 0; i < h.height; ++i) {
      const int64_t row = h.height - 1 - i;
      uint8_t* out = image->Row(static_cast<int32_t>(row));
      for (int64_t x = 0; x < h.width; ++x) {
        if (!IndexAt(mask + i * mask_stride, x, 1)) continue;
        if (alpha_out != nullptr)
          (*alpha_out)[static_cast<size_t>(row * h.width + x)] = 0;
        else
          out[x * 3] = out[x * 3 + 1] = out[x * 3 + 2] = 255;
      }
    }
  }
  return image;
}

std::optional<pixels::ConstPixelView> PlainDib24Rows(ByteView dib, size_t pixel_offset,
                                                     const DecodeLimits& limits) {
  DibHeader h;
  if (!ParseHeader(dib, h) || h.bits != 24 || h.compression != kRgb) return std::nullopt;
  // Everything DecodeDib checks, without its allocation; it makes sure, among the rest, that
  // every row lies inside the bytes.
  DecodeLimits check = limits;
  check.size_only = true;
  const std::optional<Image> size = DecodeDib(dib, pixel_offset, false, check);
  if (!size) return std::nullopt;
  const uint8_t* rows = dib.data() + pixel_offset;
  const int32_t width = size->width, height = size->height;
  const uint32_t stride = PaddedRowBytes(static_cast<uint32_t>(width), 24);
  if (h.top_down)
    return pixels::ConstPixelView::Of(rows, width, height, static_cast<ptrdiff_t>(stride),
                                      pixels::PixelFormat::kBgr24);
  return pixels::ConstPixelView::BottomUp(rows, width, height, stride, pixels::PixelFormat::kBgr24);
}

bool CopyPlainDib24(ByteView dib, size_t pixel_offset, const DecodeLimits& limits,
                    const pixels::PixelView& out) {
  const std::optional<pixels::ConstPixelView> rows = PlainDib24Rows(dib, pixel_offset, limits);
  if (!rows || rows->width != out.width || rows->height != out.height ||
      out.format != pixels::PixelFormat::kBgr24) {
    return false;
  }
  const size_t pixels = rows->RowBytes();
  const size_t padded = static_cast<size_t>(out.stride < 0 ? -out.stride : out.stride);
  for (int32_t y = 0; y < out.height; ++y) {
    uint8_t* row = out.Row(y);
    std::memcpy(row, rows->Row(y), pixels);
    std::memset(row + pixels, 0, padded - pixels);
  }
  return true;
}

}  // namespace pictora::picture
