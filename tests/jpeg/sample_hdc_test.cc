// SampleHDC through the drawing layer: a canvas in a memory context, captured, encoded and
// decoded back; and SampleRows, which must give SampleHDC's stream from rows that arrive
// from the top.
#include <gtest/gtest.h>

#include <cstring>

#include "encode_helper.h"
#include "jpeg/encoder_state.h"
#include "jpeg/sampling.h"
#include "platform/gdi.h"

namespace pictora::jpeg {
namespace {

using testing::Picture;

// A memory context holding a DIB section with the picture (24 or 32 bits per pixel).
class Canvas {
 public:
  Canvas(const Picture& p, uint16_t bits_per_pixel = 24, bool top_down = false) {
    dc_ = gdi::CreateCompatibleDC(0);
    gdi::BITMAPINFO256 info{};
    info.bmiHeader =
        gdi::MakeBitmapHeader(p.width, top_down ? -p.height : p.height, bits_per_pixel);
    void* bits = nullptr;
    bitmap_ = gdi::CreateDIBSection(dc_, info.info(), gdi::DIB_RGB_COLORS, &bits, 0, 0);
    previous_ = gdi::SelectObject(dc_, bitmap_);
    const size_t bytes = bits_per_pixel / 8;
    const size_t stride = (bytes * p.width + 3) & ~size_t{3};
    auto* rows = static_cast<uint8_t*>(bits);
    bits_ = rows;
    for (int32_t y = 0; y < p.height; ++y) {
      for (int32_t x = 0; x < p.width; ++x) {
        uint8_t* out = rows + (top_down ? y : p.height - 1 - y) * stride + bytes * x;
        out[0] = p.at(x, y)[2];
        out[1] = p.at(x, y)[1];
        out[2] = p.at(x, y)[0];
      }
    }
  }
  ~Canvas() {
    gdi::SelectObject(dc_, previous_);
    gdi::DeleteObject(bitmap_);
    gdi::DeleteDC(dc_);
  }
  gdi::HDC dc() const { return dc_; }
  uint8_t* bits() const { return bits_; }

 private:
  uint8_t* bits_ = nullptr;
  gdi::HDC dc_ = 0;
  gdi::HBITMAP bitmap_ = 0;
  gdi::HGDIOBJ previous_ = 0;
};

ByteArray ThroughCanvas(const Picture& p, const int f[6], uint16_t bits_per_pixel = 24) {
  Canvas canvas(p, bits_per_pixel);
  cJpeg encoder;
  encoder.SetSamplingFrequencies(f[0], f[1], f[2], f[3], f[4], f[5]);
  EXPECT_EQ(encoder.SampleHDC(canvas.dc(), p.width, p.height), 0);
  return encoder.SaveBinary();
}

ByteArray ThroughBuffer(const Picture& p, const int f[6]) {
  cJpeg encoder;
  encoder.SetSamplingFrequencies(f[0], f[1], f[2], f[3], f[4], f[5]);
  testing::SamplePicture(encoder, p);
  return encoder.SaveBinary();
}

TEST(SampleHDC, CapturesLikeThePlainBufferPath) {
  // Full-size planes are exact copies; halving even sizes averages 2 x 2 pixels with
  // round-half-up in both, so the streams agree byte for byte.
  const int factor_sets[][6] = {{1, 1, 1, 1, 1, 1},
                                {4, 4, 4, 4, 4, 4},
                                {1, 1, 0, 0, 0, 0},
                                {2, 2, 1, 1, 1, 1},
                                {2, 1, 1, 1, 1, 1}};
  const int sizes[][2] = {{1, 1}, {9, 7}, {16, 16}, {24, 18}, {50, 34}};
  for (const auto& f : factor_sets) {
    for (const auto& s : sizes) {
      const bool halves = f[0] != f[2] && f[2] != 0;
      if (halves && (s[0] % 2 != 0 || s[1] % 2 != 0)) continue;
      const Picture p = testing::RandomPicture(s[0], s[1], uint32_t(s[0] * 100 + s[1]));
      EXPECT_EQ(ThroughCanvas(p, f), ThroughBuffer(p, f))
          << f[0] << f[1] << " " << s[0] << "x" << s[1];
      if (!halves) {
        EXPECT_EQ(ThroughCanvas(p, f, 32), ThroughBuffer(p, f)) << "32-bit canvas";
      }
    }
  }
}

TEST(SampleHDC, OddSizesAndOffsetsDecodeCleanly) {
  const int defaults[6] = {2, 2, 1, 1, 1, 1};
  for (const auto& s : {std::pair{7, 9}, std::pair{24, 17}, std::pair{33, 65}, std::pair{1, 1}}) {
    const Picture p = testing::RandomPicture(s.first, s.second, 77, 3);
    const ByteArray stream = ThroughCanvas(p, defaults);
    testing::Decoded d;
    ASSERT_TRUE(testing::DecodeJpeg(stream.data(), stream.size() - 2, d)) << d.message;
    EXPECT_EQ(d.warnings, 0);
    EXPECT_EQ(d.width, s.first);
    EXPECT_EQ(d.height, s.second);
  }
  // A rectangle at an offset of a larger canvas is the same as a canvas of that rectangle.
  const Picture big = testing::RandomPicture(40, 30, 9);
  Picture part{17, 12, {}};
  for (int32_t y = 0; y < part.height; ++y) {
    for (int32_t x = 0; x < part.width; ++x) {
      const uint8_t* px = big.at(x + 5, y + 11);
      part.rgb.insert(part.rgb.end(), px, px + 3);
    }
  }
  const int full[6] = {1, 1, 1, 1, 1, 1};
  Canvas canvas(big);
  cJpeg encoder;
  encoder.SetSamplingFrequencies(1, 1, 1, 1, 1, 1);
  ASSERT_EQ(encoder.SampleHDC(canvas.dc(), 17, 12, 5, 11), 0);
  EXPECT_EQ(encoder.SaveBinary(), ThroughCanvas(part, full));
}

// The capture as one whole surface through the drawing layer: every plane stretched into
// the lowest rows of one zeroed surface, padded, and sampled from there.
ByteArray ThroughWholeSurface(const Canvas& canvas, const int f[6], int32_t width, int32_t height,
                              int32_t left, int32_t top) {
  cJpeg encoder;
  encoder.SetSamplingFrequencies(f[0], f[1], f[2], f[3], f[4], f[5]);
  EncoderState& s = cJpegInternals::Of(encoder);
  s.sample_precision = 8;
  s.width = width;
  s.height = height;
  const CaptureSize surface = CaptureSurfaceSize(width, height);
  // A zeroed 24-bit canvas of the surface's size is the surface.
  const Canvas whole(Picture{surface.width8, surface.height8,
                             std::vector<uint8_t>(3 * size_t(surface.width8) * surface.height8)});
  const gdi::HDC mem = whole.dc();
  gdi::SetStretchBltMode(mem, gdi::HALFTONE);
  const pixels::PixelView view =
      gdi::PixelAccess::Write(gdi::GetCurrentObject(mem, gdi::OBJ_BITMAP)).writable();
  auto capture = [&](const PlaneGeometry& p) {
    const int32_t y0 = surface.height8 - p.padded_height;
    gdi::StretchBlt(mem, 0, y0, p.width, p.height, canvas.dc(), left, top, width, height,
                    gdi::SRCCOPY);
    for (int32_t x = p.width; x < p.padded_width; ++x)
      gdi::BitBlt(mem, x, y0, 1, p.height, mem, x - 1, y0, gdi::SRCCOPY);
    for (int32_t y = y0 + p.height; y < surface.height8; ++y) {
      gdi::BitBlt(mem, 0, y, p.padded_width, 1, mem, 0, y - 1, gdi::SRCCOPY);
    }
  };
  SamplePlanes(s.set, s.quant, width, height, view, capture, SelectedKernels());
  return encoder.SaveBinary();
}

TEST(SampleHDC, StripsGiveTheWholeSurfaceStream) {
  // Pictures taller than one strip, every kind of factor, rectangles inside the canvas
  // (captured strip by strip) and reaching past its edges (captured whole).
  const int factor_sets[][6] = {{2, 2, 1, 1, 1, 1}, {3, 3, 1, 1, 1, 1}, {4, 4, 1, 1, 1, 1},
                                {1, 1, 1, 1, 1, 1}, {2, 1, 1, 2, 1, 1}, {1, 1, 0, 0, 0, 0},
                                {4, 3, 2, 1, 3, 2}};
  struct Rect {
    int32_t left, top, width, height;
  };
  // Widths of whole blocks inside the canvas read the canvas's own rows where no padding
  // is needed; a top-down canvas must give the same stream as a bottom-up one.
  const Rect rects[] = {{0, 0, 90, 101}, {3, 5, 61, 77},  {0, 0, 17, 33}, {60, 80, 40, 40},
                        {-4, 2, 30, 50}, {0, 0, 88, 101}, {2, 3, 80, 96}};
  const Picture p = testing::RandomPicture(90, 101, 4242);
  Canvas bottom_up(p);
  Canvas top_down(p, 24, true);
  for (const auto& f : factor_sets) {
    for (const Rect& r : rects) {
      cJpeg from_top_down;
      from_top_down.SetSamplingFrequencies(f[0], f[1], f[2], f[3], f[4], f[5]);
      ASSERT_EQ(from_top_down.SampleHDC(top_down.dc(), r.width, r.height, r.left, r.top), 0);
      const Canvas& canvas = bottom_up;
      cJpeg encoder;
      encoder.SetSamplingFrequencies(f[0], f[1], f[2], f[3], f[4], f[5]);
      ASSERT_EQ(encoder.SampleHDC(canvas.dc(), r.width, r.height, r.left, r.top), 0);
      const ByteArray expected = ThroughWholeSurface(canvas, f, r.width, r.height, r.left, r.top);
      EXPECT_EQ(encoder.SaveBinary(), expected)
          << f[0] << f[1] << f[2] << f[3] << f[4] << f[5] << " " << r.width << "x" << r.height
          << " at " << r.left << "," << r.top;
      EXPECT_EQ(from_top_down.SaveBinary(), expected) << "top-down " << r.width << "x" << r.height;
    }
  }
}

// Sides of 1 to 65,500, the most libjpeg-based decoders read, build planes; any other size
// builds none and gives status 1, the same rule for width and height.
TEST(SampleHDC, EmptyNegativeOrUnreadableSizeBuildsNoPlane) {
  const Picture p = testing::RandomPicture(8, 8, 1);
  Canvas canvas(p);
  cJpeg encoder;
  for (auto [w, h] :
       {std::pair{65501, 8}, std::pair{8, 65501}, std::pair{INT32_MAX, 8}, std::pair{8, INT32_MAX},
        std::pair{0, 8}, std::pair{8, 0}, std::pair{-8, 8}, std::pair{8, -16}}) {
    EXPECT_EQ(encoder.SampleHDC(canvas.dc(), w, h), 1) << w << "x" << h;
  }
  EXPECT_EQ(testing::FailureNumberOf([&] { encoder.SaveBinary(); }), 9);
  for (auto [w, h] : {std::pair{65500, 1}, std::pair{1, 65500}}) {
    EXPECT_EQ(encoder.SampleHDC(canvas.dc(), w, h), 0) << w << "x" << h;
  }
  // A bad source context draws nothing: the planes are the surface's zero bytes.
  EXPECT_EQ(encoder.SampleHDC(0xDEAD, 8, 8), 0);
  EXPECT_NO_THROW(encoder.SaveBinary());
}

// Rows of `p` from the top, as many as each call asks; false once `fail_at` rows are
// asked past.
cJpeg::RowSource RowsOf(const Picture& p, int32_t* next, int32_t fail_at = INT32_MAX) {
  return [&p, next, fail_at](const pixels::PixelView& out) {
    if (out.width != p.width || *next + out.height > p.height) return false;
    if (*next + out.height > fail_at) return false;
    for (int32_t y = 0; y < out.height; ++y, ++*next) {
      for (int32_t x = 0; x < p.width; ++x) {
        const uint8_t* px = p.at(x, *next);
        uint8_t* o = out.Row(y) + 3 * x;
        o[0] = px[2], o[1] = px[1], o[2] = px[0];
      }
    }
    return true;
  };
}

TEST(SampleRows, GivesTheStreamOfSampleHdcOnABitmapOfTheRows) {
  // Every kind of factor: copies, exact halvings, other reductions (3 and 4 to 1, 2 to 1
  // on odd sides), both ways; sides that are not whole MCUs, and pictures many windows
  // tall, so that the window slides and its strips are drawn at every offset.
  const int factor_sets[][6] = {{2, 2, 1, 1, 1, 1}, {4, 4, 4, 4, 4, 4}, {1, 1, 0, 0, 0, 0},
                                {2, 1, 1, 1, 1, 1}, {3, 3, 1, 1, 1, 1}, {2, 1, 1, 2, 1, 1},
                                {4, 3, 2, 1, 3, 2}};
  const int sizes[][2] = {{1, 1}, {9, 7}, {16, 16}, {61, 77}, {90, 301}, {33, 650}, {8, 129}};
  for (const auto& f : factor_sets) {
    for (const auto& s : sizes) {
      const Picture p = testing::RandomPicture(s[0], s[1], uint32_t(s[0] * 1000 + s[1]));
      Canvas canvas(p);
      cJpeg expected;
      expected.SetSamplingFrequencies(f[0], f[1], f[2], f[3], f[4], f[5]);
      ASSERT_EQ(expected.SampleHDC(canvas.dc(), p.width, p.height), 0);
      cJpeg banded;
      banded.SetSamplingFrequencies(f[0], f[1], f[2], f[3], f[4], f[5]);
      int32_t next = 0;
      ASSERT_EQ(banded.SampleRows(p.width, p.height, RowsOf(p, &next)), 0);
      EXPECT_EQ(next, p.height) << "every row read once";
      EXPECT_EQ(banded.SaveBinary(), expected.SaveBinary())
          << f[0] << f[1] << f[2] << f[3] << f[4] << f[5] << " " << s[0] << "x" << s[1];
    }
  }
}

TEST(SampleRows, ASourceThatFailsOrASizeNoStreamTakesBuildsNoStream) {
  const Picture p = testing::RandomPicture(40, 300, 5);
  for (int32_t fail_at : {0, 1, 150, 299}) {
    cJpeg encoder;
    int32_t next = 0;
    EXPECT_EQ(encoder.SampleRows(p.width, p.height, RowsOf(p, &next, fail_at)), 2) << fail_at;
    EXPECT_LE(next, fail_at);
    EXPECT_EQ(testing::FailureNumberOf([&] { encoder.SaveBinary(); }), 9) << fail_at;
  }
  int32_t next = 0;
  cJpeg encoder;
  for (auto [w, h] :
       {std::pair{65501, 8}, std::pair{8, 65501}, std::pair{0, 8}, std::pair{8, -1}}) {
    EXPECT_EQ(encoder.SampleRows(w, h, RowsOf(p, &next)), 1) << w << "x" << h;
  }
  EXPECT_EQ(next, 0);
}

}  // namespace
}  // namespace pictora::jpeg
