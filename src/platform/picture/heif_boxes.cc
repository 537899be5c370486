#include "platform/picture/heif_boxes.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace pictora::picture {
namespace {

struct Size {
  uint64_t width = 0, height = 0;
};

struct Extent {
  uint64_t offset = 0;  // base offset added
  uint64_t length = 0;  // 0: to the end of the file or idat
};

struct Location {
  uint32_t item = 0;
  uint32_t method = 0;  // 0: offsets in the file, 1: offsets in the idat box
  std::vector<Extent> extents;
};

struct Found {
  std::span<const uint8_t> file;
  std::vector<Size> coded;  // from the sequence parameter sets and the grid descriptors
  std::vector<Size> av1;    // from the AV1 sequence headers alone
  std::vector<Size> boxes;  // every ispe
  Size largest_box;         // the largest ispe width and height
  // Derived items that declare a canvas size: grid and overlay items, with where the
  // size starts in their data.
  struct Canvas {
    uint32_t item;
    size_t size_at;
  };
  std::vector<Canvas> canvases;
  std::vector<uint32_t> hevc_items;  // items of type hvc1, whose data holds NAL units
  std::vector<uint32_t> av1_items;   // items of type av01, whose data holds OBUs
  std::vector<Location> locations;
  std::span<const uint8_t> idat;
  bool malformed = false;
};

// Reads bits of an HEVC RBSP (emulation prevention bytes already taken out).
class BitReader {
 public:
  explicit BitReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  uint32_t Bits(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
      if (bit_ >= bytes_.size() * 8) {
        ok_ = false;
        return 0;
      }
      v = (v << 1) | ((bytes_[bit_ / 8] >> (7 - bit_ % 8)) & 1u);
      ++bit_;
    }
    return v;
  }
  void Skip(size_t n) {
    bit_ += n;
    if (bit_ > bytes_.size() * 8) ok_ = false;
  }
  // Unsigned exp-Golomb code; values past 32 bits are malformed.
  uint64_t Golomb() {
    int zeros = 0;
    while (ok_ && Bits(1) == 0) {
      if (++zeros > 31) ok_ = false;
    }
    if (!ok_) return 0;
    return (uint64_t{1} << zeros) - 1 + Bits(zeros);
  }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t bit_ = 0;
  bool ok_ = true;
};

// The picture size of a sequence parameter set NAL unit (its 2-byte header first).
std::optional<Size> SpsSize(std::span<const uint8_t> nal) {
  std::vector<uint8_t> rbsp;
  for (size_t i = 2; i < nal.size(); ++i) {
    if (i >= 4 && nal[i] == 3 && nal[i - 1] == 0 && nal[i - 2] == 0 && rbsp.size() >= 2 &&
        rbsp[rbsp.size() - 1] == 0 && rbsp[rbsp.size() - 2] == 0) {
      continue;  // emulation prevention byte
    }
    rbsp.push_back(nal[i]);
  }
  BitReader r(rbsp);
  r.Bits(4);  // sps_video_parameter_set_id
  const uint32_t sub_layers = r.Bits(3);
  r.Bits(1);
  r.Skip(88 + 8);  // general profile, tier and level
  std::vector<bool> profile(sub_layers), level(sub_layers);
  for (uint32_t i = 0; i < sub_layers; ++i) profile[i] = r.Bits(1) != 0, level[i] = r.Bits(1) != 0;
  if (sub_layers > 0) r.Skip(2 * (8 - sub_layers));
  for (uint32_t i = 0; i < sub_layers; ++i) r.Skip((profile[i] ? 88 : 0) + (level[i] ? 8 : 0));
  r.Golomb();                      // sps_seq_parameter_set_id
  if (r.Golomb() == 3) r.Bits(1);  // chroma_format_idc 4:4:4, separate_colour_plane_flag
  Size s;
  s.width = r.Golomb();
  s.height = r.Golomb();
  if (!r.ok()) return std::nullopt;
  return s;
}

// The caller has checked that four bytes lie at `at`.
uint32_t Big32(std::span<const uint8_t> b, size_t at) { return ByteView(b).U32BE(at); }

// A big-endian field of 0, 2, 4 or 8 bytes at `at`, bounds-checked; advances `at`.
bool Field(std::span<const uint8_t> b, size_t& at, size_t bytes, uint64_t* value) {
  if (bytes != 0 && bytes != 2 && bytes != 4 && bytes != 8) return false;
  if (bytes > b.size() || at > b.size() - bytes) return false;
  uint64_t v = 0;
  for (size_t i = 0; i < bytes; ++i) v = (v << 8) | b[at + i];
  at += bytes;
  *value = v;
  return true;
}

// Item types from iinf: the grid and overlay items.
void ReadIinf(std::span<const uint8_t> box, Found& found) {
  if (box.size() < 6) return void(found.malformed = true);
  size_t at = box[0] == 0 ? 6 : 8;  // version and flags, then the entry count
  while (at + 8 <= box.size()) {
    const uint64_t size = Big32(box, at);
    if (size < 8 || size > box.size() - at) return void(found.malformed = true);
    const std::span<const uint8_t> infe = box.subspan(at + 8, static_cast<size_t>(size) - 8);
    if (std::memcmp(box.data() + at + 4, "infe", 4) == 0 && !infe.empty() && infe[0] >= 2) {
      const size_t id_bytes = infe[0] == 2 ? 2 : 4;
      size_t pos = 4;
      uint64_t id = 0, protection = 0, type = 0;
      if (Field(infe, pos, id_bytes, &id) && Field(infe, pos, 2, &protection) &&
          Field(infe, pos, 4, &type)) {
        // grid: version, flags, rows, columns; iovl: version, flags, four fill values.
        if (std::memcmp(infe.data() + pos - 4, "grid", 4) == 0)
          found.canvases.push_back({static_cast<uint32_t>(id), 4});
        if (std::memcmp(infe.data() + pos - 4, "iovl", 4) == 0)
          found.canvases.push_back({static_cast<uint32_t>(id), 10});
        if (std::memcmp(infe.data() + pos - 4, "hvc1", 4) == 0)
          found.hevc_items.push_back(static_cast<uint32_t>(id));
        if (std::memcmp(infe.data() + pos - 4, "av01", 4) == 0)
          found.av1_items.push_back(static_cast<uint32_t>(id));
      }
    }
    at += static_cast<size_t>(size);
  }
}

// Where each item's data is.
void ReadIloc(std::span<const uint8_t> box, Found& found) {
  if (box.size() < 8) return void(found.malformed = true);
  const uint32_t version = box[0];
  const size_t offset_size = box[4] >> 4, length_size = box[4] & 15, base_size = box[5] >> 4;
  const size_t index_size = version == 1 || version == 2 ? box[5] & 15 : 0;
  size_t at = 6;
  uint64_t count = 0;
  if (!Field(box, at, version < 2 ? 2 : 4, &count)) return void(found.malformed = true);
  for (uint64_t i = 0; i < count; ++i) {
    Location l;
    uint64_t id = 0, method = 0, reference = 0, base = 0, extents = 0;
    if (!Field(box, at, version < 2 ? 2 : 4, &id) ||
        ((version == 1 || version == 2) && !Field(box, at, 2, &method)) ||
        !Field(box, at, 2, &reference) || !Field(box, at, base_size, &base) ||
        !Field(box, at, 2, &extents)) {
      return void(found.malformed = true);
    }
    for (uint64_t e = 0; e < extents; ++e) {
      uint64_t index = 0, offset = 0, length = 0;
      if (!Field(box, at, index_size, &index) || !Field(box, at, offset_size, &offset) ||
          !Field(box, at, length_size, &length)) {
        return void(found.malformed = true);
      }
      l.extents.push_back(Extent{base + offset, length});
    }
    l.item = static_cast<uint32_t>(id);
    l.method = static_cast<uint32_t>(method & 15);
    found.locations.push_back(l);
  }
}

// An item's data, its extents joined (a single extent, the usual case, without a copy).
// False when an extent lies outside the file or idat.
bool ItemData(const Found& found, const Location& l, std::vector<uint8_t>& joined,
              std::span<const uint8_t>* data) {
  const std::span<const uint8_t> from = l.method == 1 ? found.idat : found.file;
  if (l.method > 1) return false;
  joined.clear();
  for (const Extent& e : l.extents) {
    if (e.offset > from.size() || e.length > from.size() - e.offset) return false;
    const std::span<const uint8_t> part = from.subspan(
        static_cast<size_t>(e.offset), e.length == 0 ? from.size() - static_cast<size_t>(e.offset)
                                                     : static_cast<size_t>(e.length));
    if (l.extents.size() == 1) {
      *data = part;
      return true;
    }
    joined.insert(joined.end(), part.begin(), part.end());
  }
  *data = joined;
  return true;
}

// Hands `read` the data of each location of `item`, in iloc order. False, with the file
// marked malformed, when an extent lies outside the file or idat; false too as soon as
// `read` returns false, which stops the caller's walk.
template <typename Read>
bool ReadItemData(Found& found, uint32_t item, std::vector<uint8_t>& joined, Read read) {
  for (const Location& l : found.locations) {
    if (l.item != item) continue;
    std::span<const uint8_t> data;
    if (!ItemData(found, l, joined, &data)) {
      found.malformed = true;
      return false;
    }
    if (!read(data)) return false;
  }
  return true;
}

// The output size a grid or overlay item's descriptor declares, which libheif allocates
// as it stands.
void ReadCanvases(Found& found) {
  std::vector<uint8_t> joined;
  for (const Found::Canvas& canvas : found.canvases) {
    const bool read = ReadItemData(found, canvas.item, joined, [&](std::span<const uint8_t> data) {
      size_t at = canvas.size_at;
      uint64_t width = 0, height = 0;
      const size_t bytes = data.size() >= 2 && (data[1] & 1) != 0 ? 4 : 2;
      if (data.size() < 2 || !Field(data, at, bytes, &width) || !Field(data, at, bytes, &height)) {
        found.malformed = true;
        return false;
      }
      found.coded.push_back(Size{width, height});
      return true;
    });
    if (!read) return;
  }
}

void ReadHvcc(std::span<const uint8_t> box, Found& found) {
  if (box.size() < 23) {
    found.malformed = true;
    return;
  }
  size_t at = 23;
  for (uint32_t array = 0, arrays = box[22]; array < arrays; ++array) {
    if (at + 3 > box.size()) return void(found.malformed = true);
    const uint32_t type = box[at] & 0x3F, count = (uint32_t{box[at + 1]} << 8) | box[at + 2];
    at += 3;
    for (uint32_t n = 0; n < count; ++n) {
      if (at + 2 > box.size()) return void(found.malformed = true);
      const size_t length = (size_t{box[at]} << 8) | box[at + 1];
      at += 2;
      if (length > box.size() - at) return void(found.malformed = true);
      if (type == 33) {
        const std::optional<Size> size = SpsSize(box.subspan(at, length));
        if (!size) return void(found.malformed = true);
        found.coded.push_back(*size);
      }
      at += length;
    }
  }
}

// Parameter sets inside the coded data of HEVC items (libde265 reads those too): NAL
// units each after a 4-byte length, as libheif hands them to the decoder.
void ReadInBandSps(Found& found) {
  std::vector<uint8_t> joined;
  for (uint32_t item : found.hevc_items) {
    const bool read = ReadItemData(found, item, joined, [&](std::span<const uint8_t> data) {
      for (size_t at = 0; at + 4 <= data.size();) {
        const size_t length = Big32(data, at);
        at += 4;
        if (length > data.size() - at) break;  // the decoder stops here too
        if (length >= 2 && ((data[at] >> 1) & 0x3F) == 33) {
          const std::optional<Size> size = SpsSize(data.subspan(at, length));
          if (!size) {
            found.malformed = true;
            return false;
          }
          found.coded.push_back(*size);
        }
        at += length;
      }
      return true;
    });
    if (!read) return;
  }
}

// The largest frame an AV1 sequence header OBU's payload declares.
std::optional<Size> Av1SequenceSize(std::span<const uint8_t> payload) {
  const std::vector<uint8_t> bytes(payload.begin(), payload.end());
  BitReader r(bytes);
  r.Bits(3);             // seq_profile
  r.Bits(1);             // still_picture
  if (r.Bits(1) != 0) {  // reduced_still_picture_header
    r.Bits(5);
  } else {
    bool decoder_model = false;
    uint32_t delay_bits = 0;
    if (r.Bits(1) != 0) {  // timing_info_present_flag
      r.Skip(64);
      if (r.Bits(1) != 0) {  // equal_picture_interval: num_ticks_per_picture_minus_1, uvlc
        int zeros = 0;
        while (r.ok() && r.Bits(1) == 0 && zeros < 32) ++zeros;
        r.Skip(static_cast<size_t>(zeros));
      }
      decoder_model = r.Bits(1) != 0;
      if (decoder_model) {
        delay_bits = r.Bits(5) + 1;
        r.Skip(32 + 5 + 5);
      }
    }
    const bool initial_delay = r.Bits(1) != 0;
    const uint32_t points = r.Bits(5) + 1;
    for (uint32_t i = 0; i < points && r.ok(); ++i) {
      r.Bits(12);
      if (r.Bits(5) > 7) r.Bits(1);
      if (decoder_model && r.Bits(1) != 0) r.Skip(2 * delay_bits + 1);
      if (initial_delay && r.Bits(1) != 0) r.Bits(4);
    }
  }
  const int width_bits = static_cast<int>(r.Bits(4)) + 1,
            height_bits = static_cast<int>(r.Bits(4)) + 1;
  Size s;
  s.width = uint64_t{r.Bits(width_bits)} + 1;
  s.height = uint64_t{r.Bits(height_bits)} + 1;
  if (!r.ok()) return std::nullopt;
  return s;
}

// Sequence headers among OBUs (each with its size field, as AVIF stores them).
void ReadObus(std::span<const uint8_t> data, Found& found) {
  for (size_t at = 0; at < data.size();) {
    const uint8_t header = data[at];
    const bool extension = (header & 4) != 0, has_size = (header & 2) != 0;
    at += extension ? 2 : 1;
    if (!has_size) return;  // the rest of the data is this OBU: nothing further to find
    uint64_t size = 0;
    for (int i = 0;; ++i) {  // leb128
      if (at >= data.size() || i == 8) return void(found.malformed = true);
      size |= uint64_t{data[at] & 0x7Fu} << (7 * i);
      if ((data[at++] & 0x80) == 0) break;
    }
    if (size > data.size() - at) return;  // the decoder stops here too
    if (((header >> 3) & 15) == 1) {
      const std::optional<Size> s = Av1SequenceSize(data.subspan(at, static_cast<size_t>(size)));
      if (!s) return void(found.malformed = true);
      found.coded.push_back(*s);
      found.av1.push_back(*s);
    }
    at += static_cast<size_t>(size);
  }
}

void ReadInBandAv1(Found& found) {
  std::vector<uint8_t> joined;
  for (uint32_t item : found.av1_items) {
    const bool read = ReadItemData(found, item, joined, [&](std::span<const uint8_t> data) {
      ReadObus(data, found);
      return true;
    });
    if (!read) return;
  }
}

// Walks the boxes down the path meta / iprp / ipco, where HEIF keeps item properties.
void Walk(std::span<const uint8_t> bytes, int depth, Found& found) {
  size_t at = 0;
  while (at + 8 <= bytes.size()) {
    uint64_t size = Big32(bytes, at);
    size_t header = 8;
    if (size == 1) {
      if (at + 16 > bytes.size()) return void(found.malformed = true);
      size = (uint64_t{Big32(bytes, at + 8)} << 32) | Big32(bytes, at + 12);
      header = 16;
    } else if (size == 0) {
      size = bytes.size() - at;
    }
    if (size < header || size > bytes.size() - at) return void(found.malformed = true);
    const std::span<const uint8_t> body =
        bytes.subspan(at + header, static_cast<size_t>(size) - header);
    const char* type = reinterpret_cast<const char*>(bytes.data() + at + 4);
    if (depth == 0 && std::memcmp(type, "meta", 4) == 0 && body.size() >= 4) {
      Walk(body.subspan(4), 1, found);  // a full box: version and flags first
    } else if (depth == 1 && std::memcmp(type, "iinf", 4) == 0) {
      ReadIinf(body, found);
    } else if (depth == 1 && std::memcmp(type, "iloc", 4) == 0) {
      ReadIloc(body, found);
    } else if (depth == 1 && std::memcmp(type, "idat", 4) == 0) {
      found.idat = body;
    } else if ((depth == 1 && std::memcmp(type, "iprp", 4) == 0) ||
               (depth == 2 && std::memcmp(type, "ipco", 4) == 0)) {
      Walk(body, depth + 1, found);
    } else if (depth == 3 && std::memcmp(type, "hvcC", 4) == 0) {
      ReadHvcc(body, found);
    } else if (depth == 3 && std::memcmp(type, "av1C", 4) == 0 && body.size() >= 4) {
      ReadObus(body.subspan(4), found);  // marker, version, profile and such, then OBUs
    } else if (depth == 3 && std::memcmp(type, "ispe", 4) == 0 && body.size() >= 12) {
      found.largest_box.width = std::max<uint64_t>(found.largest_box.width, Big32(body, 4));
      found.largest_box.height = std::max<uint64_t>(found.largest_box.height, Big32(body, 8));
      found.boxes.push_back(Size{Big32(body, 4), Big32(body, 8)});
    }
    at += static_cast<size_t>(size);
  }
}

uint64_t RoundUp64(uint64_t v) { return (v + 63) / 64 * 64; }

Found ReadBoxes(std::span<const uint8_t> bytes) {
  Found found;
  found.file = bytes;
  Walk(bytes, 0, found);
  ReadCanvases(found);
  ReadInBandSps(found);
  ReadInBandAv1(found);
  return found;
}

}  // namespace

bool Av1SizesMatchTheBoxes(std::span<const uint8_t> bytes) {
  const Found found = ReadBoxes(bytes);
  if (found.malformed) return false;
  for (const Size& s : found.av1) {
    if (std::none_of(found.boxes.begin(), found.boxes.end(), [&](const Size& box) {
          return box.width == s.width && box.height == s.height;
        })) {
      return false;
    }
  }
  return true;
}

bool DeclaredSizesFitTheBoxes(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
  const Found found = ReadBoxes(bytes);
  if (found.malformed) return false;
  for (const Size& s : found.coded) {
    // Coded pictures are padded to whole coding blocks (at most 64 a side) beyond what
    // their boxes show; the limits apply to what is shown.
    if (s.width == 0 || s.height == 0 || s.width > RoundUp64(found.largest_box.width) ||
        s.height > RoundUp64(found.largest_box.height) ||
        !SizeAllowed(
            static_cast<int64_t>(std::max<uint64_t>(1, s.width - std::min<uint64_t>(s.width, 63))),
            static_cast<int64_t>(
                std::max<uint64_t>(1, s.height - std::min<uint64_t>(s.height, 63))),
            limits)) {
      return false;
    }
  }
  return true;
}

}  // namespace pictora::picture
