// The fast 1/8 JPEG decode against libjpeg's own 1/8 decode of the same files: the same
// bytes for every form it takes, and for damaged data it gives up so that libjpeg's
// verdict stands.
#include "platform/picture/jpeg_eighth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "platform/picture/jpeg_reader.h"
#include "platform/picture/jpeg_shim.h"
#include "platform/picture/picture_fixtures.h"

namespace pictora::picture {
namespace {

using namespace fixtures;

constexpr int kMaxScans = 100;

struct Decode {
  bool ok = false;
  std::vector<uint8_t> pixels;  // B,G,R rows, packed
};

// libjpeg alone at 1/8, as the reader ran it before the fast decode.
Decode Libjpeg(const Bytes& file) {
  auto shim = std::make_unique<JpegShim>();
  Decode d;
  d.ok = JpegShimOpen(shim.get(), file.data(), file.size(), 8, kMaxScans);
  if (d.ok) {
    d.pixels.assign(size_t{shim->width} * shim->height * 3, 0);
    std::vector<uint8_t> scratch(size_t{shim->width} * 4);
    d.ok = JpegShimRead(shim.get(), d.pixels.data(), ptrdiff_t{shim->width} * 3, scratch.data());
  }
  JpegShimClose(shim.get());
  return d;
}

// The fast decode alone: nothing when it gives up.
std::optional<std::vector<uint8_t>> Fast(const Bytes& file) {
  auto shim = std::make_unique<JpegShim>();
  std::optional<std::vector<uint8_t>> pixels;
  if (JpegShimOpen(shim.get(), file.data(), file.size(), 8, kMaxScans) && !shim->cmyk) {
    std::vector<uint8_t> out(size_t{shim->width} * shim->height * 3, 0);
    if (DecodeJpegEighth(shim->cinfo, JpegShimUnread(shim.get()), kMaxScans, out.data(),
                         ptrdiff_t{shim->width} * 3))
      pixels = std::move(out);
  }
  JpegShimClose(shim.get());
  return pixels;
}

// The reader's 1/8 decode, fast path and fallback together.
Decode Reader(const Bytes& file) {
  Decode d;
  const std::optional<JpegInfo> info = ReadJpegInfo(file);
  if (!info) return d;
  int32_t w, h;
  ReducedJpegSize(*info, 8, &w, &h);
  std::optional<Image> image = NewImage(w, h, DecodeLimits{});
  if (!image) return d;
  d.ok = DecodeJpegInto(file, *info, 8, image->View());
  for (int32_t y = 0; d.ok && y < h; ++y)
    d.pixels.insert(d.pixels.end(), image->Row(y), image->Row(y) + 3 * w);
  return d;
}

// Gradients, hard-edged coloured shapes (chroma detail for the 2x2 inverse DCT) and grain.
Bgr Scene(int x, int y) {
  uint32_t noise = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
  noise = noise * 1664525u + 1013904223u;
  const int grain = static_cast<int>(noise >> 27) - 16;
  const bool disc = (x - 40) * (x - 40) + (y - 30) * (y - 30) < 400;
  const bool stripe = (x / 3 + y / 5) % 4 == 0;
  auto c = [&](int v) { return static_cast<uint8_t>(std::clamp(v + grain, 0, 255)); };
  if (disc) return {c(30), c(200), c(240)};
  if (stripe) return {c(250), c(20), c(90)};
  return {c(x * 2), c(128 + y), c(255 - x - y)};
}

JpegOptions Ycc(int luma_h, int luma_v, int quality = 85, int restart = 0, bool optimize = false) {
  JpegOptions o;
  o.quality = quality, o.luma_h = luma_h, o.luma_v = luma_v, o.restart_interval = restart,
  o.optimize = optimize;
  return o;
}

JpegOptions Grey(int quality, int restart = 0) {
  JpegOptions o = Ycc(1, 1, quality, restart);
  o.colour = JpegColour::kGrey;
  return o;
}

TEST(JpegEighth, GivesLibjpegsBytesForEveryFormItTakes) {
  const struct {
    const char* name;
    JpegOptions options;
    int width, height;
  } cases[] = {
      {"grey", Grey(85), 61, 45},
      {"grey with restarts", Grey(50, 3), 97, 31},
      {"4:4:4", Ycc(1, 1), 45, 37},
      {"4:2:2", Ycc(2, 1, 75), 83, 29},
      {"4:2:0", Ycc(2, 2), 131, 67},
      {"4:2:0 restarts every 5 MCUs", Ycc(2, 2, 85, 5), 131, 67},
      {"4:2:0 restarts every MCU", Ycc(2, 2, 90, 1), 70, 40},
      {"4:4:0", Ycc(1, 2, 90), 50, 70},
      {"4:1:1", Ycc(4, 1), 77, 21},
      {"luma 4x2 (chroma scaled by 2, repeated across)", Ycc(4, 2, 80, 2), 90, 35},
      {"quality 10", Ycc(2, 2, 10), 100, 60},
      {"quality 100", Ycc(2, 2, 100), 100, 60},
      {"quality 100, 4:4:4", Ycc(1, 1, 100, 7), 64, 48},
      {"tables made for the picture", Ycc(2, 2, 85, 0, true), 120, 90},
      {"one pixel", Ycc(2, 2), 1, 1},
      {"one block across", Ycc(2, 1, 85, 4), 8, 300},
      {"large enough for the reader to take the fast decode", Ycc(2, 2, 85, 64), 1800, 1200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = WriteJpeg(c.options, c.width, c.height, Scene);
    const Decode expected = Libjpeg(file);
    ASSERT_TRUE(expected.ok);
    const std::optional<std::vector<uint8_t>> fast = Fast(file);
    ASSERT_TRUE(fast.has_value());
    EXPECT_EQ(*fast, expected.pixels);
    const Decode reader = Reader(file);
    EXPECT_TRUE(reader.ok);
    EXPECT_EQ(reader.pixels, expected.pixels);
  }
}

// The file with every entry of quantisation table `table` set to `value` (the entropy data
// stays valid; its coefficients then dequantise to other values).
Bytes WithQuantisation(Bytes file, int table, uint8_t value) {
  for (size_t i = 2; i + 4 <= file.size() && file[i] == 0xFF && file[i + 1] != 0xDA;) {
    const size_t end = i + 2 + (size_t{file[i + 2]} << 8 | file[i + 3]);
    for (size_t at = i + 4; file[i + 1] == 0xDB && at < end;) {
      const bool wide = file[at] >> 4 != 0;
      if ((file[at] & 15) == table && !wide)
        std::fill(file.begin() + static_cast<ptrdiff_t>(at) + 1,
                  file.begin() + static_cast<ptrdiff_t>(at) + 65, value);
      at += 1 + (wide ? 128 : 64);
    }
    i = end;
  }
  return file;
}

TEST(JpegEighth, KeepsLibjpegsArithmeticForValuesOutsideTheUsualRange) {
  // Large quantisation steps make dequantised values that wrap through libjpeg's range
  // limit (the luma's 1x1 inverse DCT) or overflow the 16-bit steps of its vector 2x2
  // inverse DCT (4:2:0 chroma), where the fast path must match or give up.
  const Bytes file = WriteJpeg(Ycc(2, 2, 85), 96, 64, Scene);
  for (const int table : {0, 1}) {
    for (const uint8_t value : {uint8_t{9}, uint8_t{40}, uint8_t{120}, uint8_t{255}}) {
      SCOPED_TRACE(::testing::Message() << "table " << table << " all " << int{value});
      const Bytes patched = WithQuantisation(file, table, value);
      ASSERT_NE(patched, file);
      const Decode expected = Libjpeg(patched);
      ASSERT_TRUE(expected.ok);
      const std::optional<std::vector<uint8_t>> fast = Fast(patched);
      if (table == 0) {
        EXPECT_TRUE(fast.has_value());  // the 1x1 transform has no vector form
      }
      if (fast) {
        EXPECT_EQ(*fast, expected.pixels);
      }
      EXPECT_EQ(Reader(patched).pixels, expected.pixels);
    }
  }
}

TEST(JpegEighth, LeavesOtherFormsToLibjpeg) {
  JpegOptions progressive = Ycc(2, 2);
  progressive.progressive = true;
  JpegOptions cmyk = Ycc(1, 1);
  cmyk.colour = JpegColour::kCmykAdobe;
  for (const JpegOptions& options : {progressive, cmyk}) {
    const Bytes file = WriteJpeg(options, 40, 24, Scene);
    EXPECT_FALSE(Fast(file).has_value());
    const Decode expected = Libjpeg(file);
    ASSERT_TRUE(expected.ok);
    EXPECT_EQ(Reader(file).pixels, expected.pixels);
  }
}

// Where the entropy data of the first scan begins, and its first restart marker.
size_t ScanStart(const Bytes& file) {
  for (size_t i = 2; i + 3 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xDA)
      return i + 2 + (size_t{file[i + 2]} << 8 | file[i + 3]);
  }
  return 0;
}
size_t FirstRestart(const Bytes& file) {
  for (size_t i = ScanStart(file); i + 1 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xD0) return i;
  }
  return 0;
}

TEST(JpegEighth, GivesUpOnDamagedDataAndLibjpegDecides) {
  const Bytes good = WriteJpeg(Ycc(2, 2, 85, 2), 96, 64, Scene);
  const size_t start = ScanStart(good), restart = FirstRestart(good);
  ASSERT_GT(start, 0u);
  ASSERT_GT(restart, start);
  const size_t middle = start + (good.size() - start) / 2;
  Bytes bad_code = good;  // a run of one bits longer than any code
  for (size_t i = 0; i < 8; ++i)
    bad_code.insert(bad_code.begin() + static_cast<ptrdiff_t>(middle), {0xFF, 0x00});
  const Bytes cut(good.begin(), good.begin() + static_cast<ptrdiff_t>(middle));
  Bytes wrong_number = good;
  wrong_number[restart + 1] = 0xD5;
  Bytes garbage = good;
  garbage.insert(garbage.begin() + static_cast<ptrdiff_t>(restart), 0x12);
  Bytes fill = good;  // an FF fill byte before the marker: libjpeg takes it, the fast path does not
  fill.insert(fill.begin() + static_cast<ptrdiff_t>(restart), 0xFF);
  const Bytes no_end(good.begin(), good.end() - 2);  // libjpeg reads ahead into the end
  Bytes end_fill = good;                             // FF FF: libjpeg may take FF FF 00 for data
  end_fill.insert(end_fill.end() - 2, 0xFF);
  Bytes missing = good;
  missing.erase(missing.begin() + static_cast<ptrdiff_t>(restart),
                missing.begin() + static_cast<ptrdiff_t>(restart) + 2);
  const struct {
    const char* name;
    const Bytes& file;
  } cases[] = {
      {"a code not in the table", bad_code},
      {"data cut short", cut},
      {"a restart marker out of turn", wrong_number},
      {"a byte before a restart marker", garbage},
      {"fill before a restart marker", fill},
      {"a restart marker missing", missing},
      {"no end marker", no_end},
      {"fill before the end marker", end_fill},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(Fast(c.file).has_value());
    Bytes ended = c.file;
    AddMissingEndMarker(ended);  // as the reader gives libjpeg the data
    const Decode expected = Libjpeg(ended);
    const Decode reader = Reader(c.file);
    EXPECT_EQ(reader.ok, expected.ok);
    if (expected.ok) {
      EXPECT_EQ(reader.pixels, expected.pixels);
    }
  }
}

TEST(JpegEighth, TakesBytesThatEndWithoutAMarkerOnlyWhereLibjpegDoes) {
  // libjpeg reads up to 8 data bytes ahead and calls the data cut short where the bytes
  // end there; where it last reads depends on the codes, so this tries pictures of noise
  // with a few bytes after their last block and no end marker. The fast decode must
  // refuse every one libjpeg refuses.
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    const Bytes good = WriteJpeg(Ycc(2, 1, 80), 40, 24, [seed](int x, int y) {
      uint32_t n = (static_cast<uint32_t>(y * 40 + x) + 1) * 2654435761u ^ seed * 40503u;
      n = n * 1664525u + 1013904223u;
      return Bgr{static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                 static_cast<uint8_t>(n >> 8)};
    });
    for (size_t extra = 0; extra <= 8; ++extra) {
      SCOPED_TRACE(::testing::Message()
                   << "seed " << seed << ", " << extra << " bytes after the data");
      Bytes file(good.begin(), good.end() - 2);
      file.insert(file.end(), extra, 0x00);
      const std::optional<std::vector<uint8_t>> fast = Fast(file);
      const Decode expected = Libjpeg(file);
      if (fast) {
        EXPECT_TRUE(expected.ok);
        EXPECT_EQ(*fast, expected.pixels);
      }
    }
  }
}

TEST(JpegEighth, LeavesBytesAfterTheLastBlockToLibjpeg) {
  // Bytes between the scan's last block and the end marker are corrupt data: the fast
  // decode gives up on any, and the reader gives libjpeg's verdict, which refuses them
  // once they reach past what its bit buffer has read ahead.
  const Bytes good = WriteJpeg(Ycc(2, 2), 48, 32, Scene);
  ASSERT_TRUE(Fast(good).has_value());
  for (const size_t stray : {1u, 2u, 4u, 8u, 12u, 40u}) {
    SCOPED_TRACE(::testing::Message() << stray << " bytes before the end marker");
    Bytes file = good;
    file.insert(file.end() - 2, stray, 0x5A);
    EXPECT_FALSE(Fast(file).has_value());
    const Decode expected = Libjpeg(file);
    if (stray >= 8) {
      EXPECT_FALSE(expected.ok);
    }
    const Decode reader = Reader(file);
    EXPECT_EQ(reader.ok, expected.ok);
    if (expected.ok) {
      EXPECT_EQ(reader.pixels, expected.pixels);
    }
  }
}

}  // namespace
}  // namespace pictora::picture
