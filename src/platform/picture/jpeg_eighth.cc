#include "platform/picture/jpeg_eighth.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "base/numeric.h"
#include "platform/picture/jpeg_entropy_bits.h"
#include "platform/picture/jpeg_huffman_lookup.h"

namespace pictora::picture {
namespace {

// The entropy decode's helpers are inlined into the MCU loop, where the bit window then
// stays in registers.
#define ALWAYS_INLINE [[gnu::always_inline]] inline

constexpr int kMaxBlocksInMcu = 10;  // libjpeg refuses larger MCUs

// Zigzag index to natural index; past 63, where a run in damaged data overshoots, libjpeg
// stores the coefficient at 63.
constexpr uint8_t kNaturalOrder[80] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33,
    40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36,
    29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54,
    47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

// The AC positions (natural order) that the 2x2 inverse DCT reads: rows and columns 0,
// 1, 3, 5 and 7, less the DC term.
constexpr uint64_t kUsedByIdct2x2 = [] {
  uint64_t mask = 0;
  for (const int row : {0, 1, 3, 5, 7}) {
    for (const int col : {0, 1, 3, 5, 7}) mask |= uint64_t{1} << (row * 8 + col);
  }
  return mask & ~uint64_t{1};
}();

struct Component {
  int frame_index = 0;             // 0 Y (or grey), 1 Cb, 2 Cr
  int h = 1, v = 1;                // blocks across and down in an MCU
  int scale = 1;                   // pixels per block side: 1 (DC only) or 2 (a 2x2 inverse DCT)
  int x_repeat = 1, y_repeat = 1;  // output pixels per plane pixel, the plain upsampling
  const HuffmanLookup* dc = nullptr;
  const HuffmanLookup* ac = nullptr;
  std::array<int16_t, 64> quant{};  // natural order, as libjpeg's 16-bit multipliers
  size_t plane_width = 0;           // pixels across one MCU row of this component
  std::vector<uint8_t> plane;       // v * scale rows of them
  std::vector<uint8_t> expanded;    // one plane row repeated across, when x_repeat > 1
  uint16_t prediction = 0;          // the DC value, wrapping as libjpeg's 16-bit store
};

struct Scan {
  std::vector<Component> components;                     // in the scan's order
  std::array<std::unique_ptr<HuffmanLookup>, 8> tables;  // DC 0-3, AC 0-3, as used
  uint32_t mcus_across = 0, mcu_rows = 0;
  uint32_t restart_interval = 0;
  int max_h = 1, max_v = 1;
  bool grey = false;
};

// libjpeg's limit after an inverse DCT of 8-bit samples: a level-shifted value masked to
// 10 bits, with the ends of the range wrapping as its table does.
constexpr std::array<uint8_t, 1024> kIdctLimit = [] {
  std::array<uint8_t, 1024> table{};
  for (int i = 0; i < 1024; ++i)
    table[i] = static_cast<uint8_t>(i < 128 ? i + 128 : i < 512 ? 255 : i < 896 ? 0 : i - 896);
  return table;
}();
uint8_t IdctLimit(int32_t value) { return kIdctLimit[static_cast<uint32_t>(value) & 1023]; }

uint8_t Clamp255(int32_t value) {
  return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// The picture forms this decoder takes, read from the header libjpeg has parsed.
bool TakesForm(const jpeg_decompress_struct& c, int max_scans) {
  if (max_scans < 1) return false;
  if (c.progressive_mode || c.arith_code || c.data_precision != 8 || c.CCIR601_sampling)
    return false;
  if (c.comps_in_scan != c.num_components) return false;
  const bool grey = c.num_components == 1 && c.jpeg_color_space == JCS_GRAYSCALE;
  const bool ycc = c.num_components == 3 && c.jpeg_color_space == JCS_YCbCr;
  if (!grey && !ycc) return false;
  if (c.out_color_space != JCS_EXT_BGR || c.quantize_colors || c.raw_data_out || c.buffered_image)
    return false;
  if (c.scale_num != 1 || c.scale_denom != 8 || c.min_DCT_scaled_size != 1) return false;
  if (c.Ss != 0 || c.Se != 63 || c.Ah != 0 || c.Al != 0) return false;
  return c.output_width == DivideRoundUp(c.image_width, 8) &&
         c.output_height == DivideRoundUp(c.image_height, 8) && c.output_width > 0 &&
         c.output_height > 0;
}

// The table of number `index` (0-3) of a kind, built once per scan; null when missing or
// refused.
HuffmanLookup* Table(const jpeg_decompress_struct& c, Scan& scan, int index, bool dc) {
  if (index < 0 || index > 3) return nullptr;
  const JHUFF_TBL* source = dc ? c.dc_huff_tbl_ptrs[index] : c.ac_huff_tbl_ptrs[index];
  if (source == nullptr) return nullptr;
  std::unique_ptr<HuffmanLookup>& table = scan.tables[(dc ? 0 : 4) + index];
  if (!table) {
    auto built = std::make_unique<HuffmanLookup>();
    if (!built->Build(source->bits, source->huffval, dc)) return nullptr;
    table = std::move(built);
  }
  return table.get();
}

// One component of the scan: its sampling, the scale libjpeg chose for its blocks, and
// how its plain upsampling repeats them; false for anything else.
bool SetUpComponent(const jpeg_decompress_struct& c, Scan& scan, const jpeg_component_info& info,
                    Component& out) {
  out.frame_index = info.component_index;
  out.scale = info.DCT_scaled_size;
  if (out.scale != 1 && out.scale != 2) return false;
  if (!scan.grey) {
    out.h = info.h_samp_factor, out.v = info.v_samp_factor;
    const int across = out.h * out.scale, down = out.v * out.scale;
    if (scan.max_h % across != 0 || scan.max_v % down != 0) return false;
    out.x_repeat = scan.max_h / across, out.y_repeat = scan.max_v / down;
  } else if (out.scale != 1) {
    return false;
  }
  if (info.quant_tbl_no < 0 || info.quant_tbl_no >= NUM_QUANT_TBLS) return false;
  const JQUANT_TBL* quant = c.quant_tbl_ptrs[info.quant_tbl_no];
  if (quant == nullptr) return false;
  for (int k = 0; k < 64; ++k) out.quant[k] = static_cast<int16_t>(quant->quantval[k]);
  out.dc = Table(c, scan, info.dc_tbl_no, true);
  HuffmanLookup* ac = Table(c, scan, info.ac_tbl_no, false);
  if (out.dc == nullptr || ac == nullptr) return false;
  // Blocks of one pixel step over their AC codes; 2x2 ones need the values.
  if (out.scale == 1) {
    ac->NeedSkipLookup();
  } else {
    ac->NeedValueLookup();
  }
  out.ac = ac;
  out.plane_width = static_cast<size_t>(scan.mcus_across) * out.h * out.scale;
  out.plane.assign(out.plane_width * out.v * out.scale, 0);
  if (out.x_repeat > 1) out.expanded.assign(c.output_width, 0);
  return true;
}

std::unique_ptr<Scan> PlanScan(const jpeg_decompress_struct& c, int max_scans) {
  if (!TakesForm(c, max_scans)) return nullptr;
  auto scan = std::make_unique<Scan>();
  scan->grey = c.num_components == 1;
  scan->restart_interval = c.restart_interval;
  if (scan->grey) {
    // One component alone is sent block by block, whatever its sampling factors.
    const jpeg_component_info* info = c.cur_comp_info[0];
    scan->mcus_across = info->width_in_blocks;
    scan->mcu_rows = info->height_in_blocks;
  } else {
    scan->max_h = c.max_h_samp_factor, scan->max_v = c.max_v_samp_factor;
    scan->mcus_across = DivideRoundUp(c.image_width, 8 * static_cast<uint32_t>(scan->max_h));
    scan->mcu_rows = DivideRoundUp(c.image_height, 8 * static_cast<uint32_t>(scan->max_v));
  }
  int blocks = 0;
  bool seen[3] = {};  // the three frame components must each appear once in the scan
  scan->components.resize(static_cast<size_t>(c.comps_in_scan));
  for (int i = 0; i < c.comps_in_scan; ++i) {
    Component& comp = scan->components[static_cast<size_t>(i)];
    if (!SetUpComponent(c, *scan, *c.cur_comp_info[i], comp)) return nullptr;
    blocks += comp.h * comp.v;
    if (scan->grey) continue;
    if (comp.frame_index < 0 || comp.frame_index > 2 || seen[comp.frame_index]) return nullptr;
    seen[comp.frame_index] = true;
  }
  if (blocks > kMaxBlocksInMcu) return nullptr;
  return scan;
}

// The DC difference of the next block; false on a code not in the table.
ALWAYS_INLINE bool DecodeDc(EntropyBits& bits, const HuffmanLookup& table, int32_t* difference) {
  bits.FillIfLow();
  const uint32_t entry = table.ValueEntry(bits.Peek(HuffmanLookup::kDcBits));
  int size;
  if (const int length = HuffmanLookup::Length(entry); length != 0) {
    bits.Skip(length);
    size = HuffmanLookup::Step(entry);
    if (size == 0) {
      *difference = HuffmanLookup::Value(entry);
      return true;
    }
  } else {
    int code_length;
    size = table.Slow(bits.Peek(16), &code_length);
    if (size < 0) return false;
    bits.Skip(code_length);
  }
  *difference = size == 0 ? 0 : ExtendValue(bits.Peek(size), size);
  bits.Skip(size);
  return true;
}

// Decodes the AC code at coefficient index k bit by bit, storing its value in `block`
// when there is one: the next index, or -1 on a code not in the table.
int DecodeAcSlow(EntropyBits& bits, const HuffmanLookup& table, int k, int16_t* block) {
  int length;
  const int symbol = table.Slow(bits.Peek(16), &length);
  if (symbol < 0) return -1;
  bits.Skip(length);
  const int run = symbol >> 4, size = symbol & 15;
  if (size == 0) return k + (run == 15 ? 16 : 64);
  k += run;
  const int32_t value = ExtendValue(bits.Peek(size), size);
  bits.Skip(size);
  if (block != nullptr) block[kNaturalOrder[k]] = static_cast<int16_t>(value);
  return k + 1;
}

// Steps over a block's AC coefficients. Several codes go at once while the last of them
// still starts inside the block; near its end, one at a time.
ALWAYS_INLINE bool SkipAc(EntropyBits& bits, const HuffmanLookup& table) {
  const uint32_t* entries = table.SkipEntries();
  int k = 1;
  do {
    bits.FillIfLow();
    const uint32_t entry = entries[bits.Peek(HuffmanLookup::kAcSkipBits)];
    if (entry == 0) [[unlikely]] {
      k = DecodeAcSlow(bits, table, k, nullptr);
      if (k < 0) return false;
      continue;
    }
    const bool all = k + HuffmanLookup::StepsBeforeLast(entry) < 64;
    bits.Skip(all ? HuffmanLookup::AllLength(entry) : HuffmanLookup::FirstLength(entry));
    k += all ? HuffmanLookup::AllSteps(entry) : HuffmanLookup::FirstStep(entry);
  } while (k < 64);
  return true;
}

// Decodes a block's AC coefficients into `block` (natural order) as libjpeg does, and
// marks in *stored the positions written.
ALWAYS_INLINE bool DecodeAc(EntropyBits& bits, const HuffmanLookup& table, int16_t* block,
                            uint64_t* stored) {
  const uint32_t* entries = table.ValueEntries();
  int k = 1;
  do {
    bits.FillIfLow();
    const uint32_t entry = entries[bits.Peek(HuffmanLookup::kAcValueBits)];
    const int length = HuffmanLookup::Length(entry);
    if (length == 0) [[unlikely]] {
      k = DecodeAcSlow(bits, table, k, block);
      if (k < 0) return false;
      *stored = ~uint64_t{0};  // not tracked on this rare path
      continue;
    }
    bits.Skip(length);
    const int step = HuffmanLookup::Step(entry);
    int16_t value = HuffmanLookup::Value(entry);
    if (entry & HuffmanLookup::kExtraPending) [[unlikely]] {
      value = static_cast<int16_t>(ExtendValue(bits.Peek(value), value));
      bits.Skip(HuffmanLookup::Value(entry));
    }
    // A coefficient's value is never 0; the end of block and sixteen zeros carry 0.
    if (value != 0) {
      const int at = kNaturalOrder[k + step - 1];
      block[at] = value;
      *stored |= uint64_t{1} << at;
    }
    k += step;
  } while (k < 64);
  return true;
}

bool FitsInt32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }
bool FitsInt16(int64_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

// libjpeg's 2x2 inverse DCT (jidctred.c), which reads coefficients of rows and columns 0,
// 1, 3, 5 and 7. libjpeg runs a vector form of it whose 16- and 32-bit steps saturate or
// wrap where the plain form does not; this computes exactly and gives up wherever the two
// could differ (values far outside what an encoder makes), so it matches either.
bool Idct2x2Careful(const int16_t* coef, const int16_t* quant, uint8_t* top, uint8_t* bottom) {
  constexpr int kUsed[5] = {0, 1, 3, 5, 7};
  int64_t pass1[2][8] = {};
  for (const int col : kUsed) {
    int64_t d[8] = {};
    for (const int row : kUsed) {
      d[row] = int64_t{coef[row * 8 + col]} * quant[row * 8 + col];
      if (!FitsInt16(d[row])) return false;
    }
    const int64_t even = d[0] * 32768;  // << (13 + 2)
    const int64_t odd = d[7] * -5906 + d[5] * 6967 + d[3] * -10426 + d[1] * 29692;
    for (const int64_t sum : {even + odd, even - odd}) {
      if (!FitsInt32(sum) || !FitsInt32(sum + 4096) || !FitsInt16((sum + 4096) >> 13)) return false;
    }
    pass1[0][col] = (even + odd + 4096) >> 13;
    pass1[1][col] = (even - odd + 4096) >> 13;
  }
  uint8_t* rows[2] = {top, bottom};
  for (int r = 0; r < 2; ++r) {
    const int64_t* w = pass1[r];
    const int64_t even = w[0] * 32768;
    const int64_t odd = w[7] * -5906 + w[5] * 6967 + w[3] * -10426 + w[1] * 29692;
    const int64_t sums[2] = {even + odd, even - odd};
    for (int i = 0; i < 2; ++i) {
      if (!FitsInt32(sums[i]) || !FitsInt32(sums[i] + (1 << 19))) return false;
      const int64_t value = (sums[i] + (1 << 19)) >> 20;
      if (value < -512 || value > 511) return false;  // the plain form wraps past these
      rows[r][i] = IdctLimit(static_cast<int32_t>(value));
    }
  }
  return true;
}

// Idct2x2Careful for the usual coefficients: with every dequantised value used at most
// 2048 in size, no step of either form can wrap or saturate (the largest sum, in the
// second pass, stays below 2^31) and the result lies inside [-512, 511], where the
// plain form's limit table and the vector form's saturation agree. Kept out of the
// entropy loop, whose bit window should stay in registers; its loops are unrolled, so
// that the row and column indices become constants.
[[gnu::noinline]] bool Idct2x2(const int16_t* coef, const int16_t* quant, uint8_t* top,
                               uint8_t* bottom) {
  constexpr int kUsed[5] = {0, 1, 3, 5, 7};
  int32_t d[5][5];
  int32_t bound = 0;  // every |value| is at most this OR of them (less 1 for negatives)
#pragma GCC unroll 5
  for (int i = 0; i < 5; ++i) {
#pragma GCC unroll 5
    for (int j = 0; j < 5; ++j) {
      const int at = kUsed[i] * 8 + kUsed[j];
      const int32_t v = int32_t{coef[at]} * quant[at];
      d[i][j] = v;
      bound |= v ^ (v >> 31);
    }
  }
  if (bound > 2047) return Idct2x2Careful(coef, quant, top, bottom);
  // d[i] is row kUsed[i]: each pass weighs rows (then columns) 1, 3, 5, 7 by the odd
  // constants and row (column) 0 by 2^15.
  auto odd = [](int32_t v1, int32_t v3, int32_t v5, int32_t v7) {
    return v7 * -5906 + v5 * 6967 + v3 * -10426 + v1 * 29692;
  };
  int32_t upper[5], lower[5];
#pragma GCC unroll 5
  for (int j = 0; j < 5; ++j) {
    const int32_t even = d[0][j] * 32768, o = odd(d[1][j], d[2][j], d[3][j], d[4][j]);
    upper[j] = (even + o + 4096) >> 13;
    lower[j] = (even - o + 4096) >> 13;
  }
  uint8_t* rows[2] = {top, bottom};
  const int32_t* pass1[2] = {upper, lower};
#pragma GCC unroll 2
  for (int r = 0; r < 2; ++r) {
    const int32_t* w = pass1[r];
    const int32_t even = w[0] * 32768, o = odd(w[1], w[2], w[3], w[4]);
    const int32_t left = (even + o + (1 << 19)) >> 20, right = (even - o + (1 << 19)) >> 20;
    if (left < -512 || left > 511 || right < -512 || right > 511)
      return false;  // the forms differ past these
    rows[r][0] = IdctLimit(left);
    rows[r][1] = IdctLimit(right);
  }
  return true;
}

// Decodes one block of `comp` into its plane at block (column, row) of the MCU row.
ALWAYS_INLINE bool DecodeBlock(EntropyBits& bits, Component& comp, size_t column, int row) {
  int32_t difference;
  if (!DecodeDc(bits, *comp.dc, &difference)) return false;
  comp.prediction = static_cast<uint16_t>(comp.prediction + static_cast<uint32_t>(difference));
  uint8_t* at = comp.plane.data() + static_cast<size_t>(row) * comp.scale * comp.plane_width +
                column * comp.scale;
  if (comp.scale == 1) {
    if (!SkipAc(bits, *comp.ac)) return false;
    // The 1x1 inverse DCT: the dequantised DC value over 8, rounded.
    const int32_t dc = int32_t{static_cast<int16_t>(comp.prediction)} * comp.quant[0];
    *at = IdctLimit((dc + 4) >> 3);
    return true;
  }
  alignas(16) int16_t block[64] = {};
  block[0] = static_cast<int16_t>(comp.prediction);
  uint64_t stored = 0;
  if (!DecodeAc(bits, *comp.ac, block, &stored)) return false;
  if ((stored & kUsedByIdct2x2) == 0) {
    // Without AC terms both forms of the 2x2 inverse DCT come to the 1x1 one.
    const int32_t dc = int32_t{block[0]} * comp.quant[0];
    if (dc >= -2048 && dc <= 2048) {
      at[0] = at[1] = at[comp.plane_width] = at[comp.plane_width + 1] = IdctLimit((dc + 4) >> 3);
      return true;
    }
  }
  return Idct2x2(block, comp.quant.data(), at, at + comp.plane_width);
}

bool DecodeMcuRow(EntropyBits& io, Scan& scan, uint32_t* to_restart, int* restart_number) {
  EntropyBits bits = io;
  for (uint32_t mcu = 0; mcu < scan.mcus_across; ++mcu) {
    if (scan.restart_interval != 0) {
      if (*to_restart == 0) {
        if (!bits.TakeRestartMarker(*restart_number)) return false;
        *restart_number = (*restart_number + 1) & 7;
        for (Component& comp : scan.components) comp.prediction = 0;
        *to_restart = scan.restart_interval;
      }
      --*to_restart;
    }
    for (Component& comp : scan.components) {
      for (int y = 0; y < comp.v; ++y) {
        for (int x = 0; x < comp.h; ++x) {
          if (!DecodeBlock(bits, comp, static_cast<size_t>(mcu) * comp.h + x, y)) return false;
        }
      }
    }
    if (bits.Overran()) return false;
  }
  io = bits;
  return true;
}

// The colour conversion of libjpeg (jdcolor.c): YCbCr to B,G,R in 16-bit fixed point.
struct YccTables {
  int32_t cr_r[256], cb_b[256];
  int64_t cr_g[256], cb_g[256];
  YccTables() {
    auto fix = [](double x) { return static_cast<int64_t>(x * 65536 + 0.5); };
    for (int i = 0; i < 256; ++i) {
      const int64_t x = i - 128;
      cr_r[i] = static_cast<int32_t>((fix(1.40200) * x + 32768) >> 16);
      cb_b[i] = static_cast<int32_t>((fix(1.77200) * x + 32768) >> 16);
      cr_g[i] = -fix(0.71414) * x;
      cb_g[i] = -fix(0.34414) * x + 32768;
    }
  }
};

// The plane row of `comp` that output row `row` (of the MCU row) reads, repeated across.
const uint8_t* PlaneRow(Component& comp, int row, uint32_t width) {
  const uint8_t* source =
      comp.plane.data() + static_cast<size_t>(row / comp.y_repeat) * comp.plane_width;
  if (comp.x_repeat == 1) return source;
  for (uint32_t x = 0; x < width; ++x)
    comp.expanded[x] = source[x / static_cast<uint32_t>(comp.x_repeat)];
  return comp.expanded.data();
}

void WriteRows(Scan& scan, const YccTables* ycc, uint32_t width, uint32_t rows, uint8_t* first,
               ptrdiff_t step) {
  for (uint32_t r = 0; r < rows; ++r) {
    uint8_t* out = first + static_cast<ptrdiff_t>(r) * step;
    if (scan.grey) {
      const uint8_t* g = scan.components[0].plane.data();
      for (uint32_t x = 0; x < width; ++x, out += 3) out[0] = out[1] = out[2] = g[x];
      continue;
    }
    const uint8_t* planes[3] = {};
    for (Component& comp : scan.components)
      planes[comp.frame_index] = PlaneRow(comp, static_cast<int>(r), width);
    for (uint32_t x = 0; x < width; ++x, out += 3) {
      const int32_t y = planes[0][x], cb = planes[1][x], cr = planes[2][x];
      out[0] = Clamp255(y + ycc->cb_b[cb]);
      out[1] = Clamp255(y + static_cast<int32_t>((ycc->cb_g[cb] + ycc->cr_g[cr]) >> 16));
      out[2] = Clamp255(y + ycc->cr_r[cr]);
    }
  }
}

}  // namespace

bool DecodeJpegEighth(const jpeg_decompress_struct& cinfo, std::span<const uint8_t> data,
                      int max_scans, uint8_t* first_row, ptrdiff_t row_step) {
  const std::unique_ptr<Scan> scan = PlanScan(cinfo, max_scans);
  if (!scan || data.empty()) return false;
  const std::unique_ptr<YccTables> ycc = scan->grey ? nullptr : std::make_unique<YccTables>();
  EntropyBits bits(data.data(), data.size());
  uint32_t to_restart = scan->restart_interval;
  int restart_number = 0;
  const uint32_t rows_per_mcu_row = static_cast<uint32_t>(scan->max_v);
  for (uint32_t m = 0; m < scan->mcu_rows; ++m) {
    if (!DecodeMcuRow(bits, *scan, &to_restart, &restart_number)) return false;
    const uint32_t y = m * rows_per_mcu_row;
    if (y >= cinfo.output_height) continue;  // a single component's padding rows of blocks
    const uint32_t rows = std::min(rows_per_mcu_row, cinfo.output_height - y);
    WriteRows(*scan, ycc.get(), cinfo.output_width, rows,
              first_row + static_cast<ptrdiff_t>(y) * row_step, row_step);
  }
  return bits.AtEndMarker();
}

}  // namespace pictora::picture
