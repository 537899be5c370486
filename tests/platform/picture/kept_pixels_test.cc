// Pictures of one file's bytes sharing a decode through KeptPixels: what each use keeps
// (nothing the first time), that a later picture reads it instead of decoding (the bytes
// are spoilt once it is kept, so another decode would fail), and that every use still sees
// the pixels a fresh picture gives.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "base/limits.h"
#include "base/numeric.h"
#include "platform/bitmap_pixels.h"
#include "platform/draw/draw_helpers.h"
#include "platform/picture.h"
#include "platform/picture/picture_fixtures.h"

namespace pictora::picture {
namespace {

using namespace fixtures;
using gdi::testing::Canvas;

constexpr int kW = 160, kH = 96;

Bgr Pattern(int x, int y) {
  return {static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(y * 11),
          static_cast<uint8_t>(x ^ y)};
}

// A use of a picture and the pixels it gave (empty when it gave none).
using Use = std::function<std::vector<uint8_t>(gdi::HBITMAP)>;

std::vector<uint8_t> Rows(const pixels::ConstPixelView& view) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < view.height; ++y) {
    const uint8_t* row = view.Row(y);
    out.insert(out.end(), row, row + 3 * view.width);
  }
  return out;
}

std::vector<uint8_t> CanvasRows(const Canvas& canvas) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < canvas.height; ++y) {
    const uint8_t* row = canvas.At(0, y);
    out.insert(out.end(), row, row + 3 * canvas.width);
  }
  return out;
}

// HALFTONE onto a plain 24-bit bitmap of w x h: shrunk on load below half the size.
Use StretchedTo(int32_t w, int32_t h) {
  return [w, h](gdi::HBITMAP picture) {
    const gdi::MemorySurface source = gdi::MemorySurface::Wrap(picture);
    Canvas canvas(w, h, 24);
    gdi::SetStretchBltMode(canvas.dc, gdi::HALFTONE);
    if (!gdi::StretchBlt(canvas.dc, 0, 0, w, h, source.hdc(), 0, 0, kW, kH, gdi::SRCCOPY))
      return std::vector<uint8_t>();
    return CanvasRows(canvas);
  };
}

std::vector<uint8_t> ReadInPlace(gdi::HBITMAP picture) {
  const gdi::PixelAccess rows = gdi::PixelAccess::Read(picture);
  return rows.ok() ? Rows(rows.view()) : std::vector<uint8_t>();
}

// The whole picture one to one onto an undecoded canvas of its size, read back from there.
std::vector<uint8_t> CopiedOntoACanvas(gdi::HBITMAP picture) {
  const gdi::MemorySurface source = gdi::MemorySurface::Wrap(picture);
  const gdi::MemorySurface canvas = gdi::MemorySurface::Adopt(
      gdi::LoadImageA(0, "#102", gdi::IMAGE_BITMAP, kW, kH, gdi::LR_CREATEDIBSECTION));
  if (!gdi::StretchBlt(canvas.hdc(), 0, 0, kW, kH, source.hdc(), 0, 0, kW, kH, gdi::SRCCOPY))
    return {};
  return ReadInPlace(canvas.bitmap());
}

std::vector<uint8_t> CroppedPart(gdi::HBITMAP picture) {
  const gdi::MemorySurface source = gdi::MemorySurface::Wrap(picture);
  Canvas canvas(30, 20, 24);
  if (!gdi::BitBlt(canvas.dc, 0, 0, 30, 20, source.hdc(), 50, 40, gdi::SRCCOPY)) return {};
  return CanvasRows(canvas);
}

struct NamedUse {
  const char* name;
  Use use;
  uint32_t kept_denominator;  // what a second use keeps
};

const NamedUse kUses[] = {
    {"read in place", ReadInPlace, 1},
    {"copied whole onto a canvas", CopiedOntoACanvas, 1},
    {"stretched to 3/4", StretchedTo(120, 72), 1},
    {"shrunk on load at 1/2", StretchedTo(40, 24), 2},
    {"shrunk on load at 1/4", StretchedTo(20, 12), 4},
    {"shrunk on load at 1/8", StretchedTo(10, 6), 8},
    {"a part copied (decoded alone)", CroppedPart, 0},
};

class KeptPixelsTest : public ::testing::Test {
 protected:
  KeptPixelsTest() {
    JpegOptions options;
    options.quality = 90;
    storage_ = std::make_shared<Bytes>(WriteJpeg(options, kW, kH, Pattern));
    bytes_ = storage_;
    good_ = *storage_;
  }
  ~KeptPixelsTest() override { SetLimits(kDefaultLimits); }

  // What `use` gives on a fresh picture of `bytes`, shared with nothing.
  static std::vector<uint8_t> Fresh(const Use& use, const SharedBytes& bytes) {
    const PicturePtr picture = LoadPictureFromShared(bytes);
    return picture ? use(picture->Handle()) : std::vector<uint8_t>();
  }
  std::vector<uint8_t> Kept(const Use& use, Keeping keeping = Keeping::kKeepAndReuse) {
    const PicturePtr picture = LoadPictureFromShared(bytes_, kept_, keeping);
    return picture ? use(picture->Handle()) : std::vector<uint8_t>();
  }
  // The entropy-coded data overwritten in place: the header still reads, a decode fails.
  void Spoil() {
    for (size_t i = storage_->size() / 2; i < storage_->size() - 2; ++i) (*storage_)[i] = 0xFF;
  }

  std::shared_ptr<Bytes> storage_;
  SharedBytes bytes_;
  Bytes good_;
  const std::shared_ptr<KeptPixels> kept_ = std::make_shared<KeptPixels>();
};

TEST_F(KeptPixelsTest, ALaterPictureReadsWhatTheFirstDecoded) {
  for (const NamedUse& u : kUses) {
    SCOPED_TRACE(u.name);
    *storage_ = good_;
    kept_->Clear();
    const std::vector<uint8_t> expected = Fresh(u.use, bytes_);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Kept(u.use), expected);
    EXPECT_EQ(kept_->denominator(), 0u);
    EXPECT_EQ(Kept(u.use), expected);
    EXPECT_EQ(kept_->denominator(), u.kept_denominator);
    Spoil();
    ASSERT_TRUE(Fresh(u.use, bytes_).empty());
    if (u.kept_denominator != 0) {
      EXPECT_EQ(Kept(u.use), expected);
    }
  }
}

// A reduced decode is never made from a larger one kept: each use equals a fresh picture's,
// and the larger scale stays.
TEST_F(KeptPixelsTest, EachScaleIsDecodedFromTheBytesAndTheLargerStays) {
  const struct {
    size_t use;
    uint32_t kept_after;
  } steps[] = {{5, 0}, {5, 8}, {3, 2}, {5, 2}, {4, 2}, {0, 1},
               {5, 1}, {3, 1}, {6, 1}, {1, 1}, {2, 1}};
  for (const auto& step : steps) {
    const NamedUse& u = kUses[step.use];
    SCOPED_TRACE(u.name);
    EXPECT_EQ(Kept(u.use), Fresh(u.use, bytes_));
    EXPECT_EQ(kept_->denominator(), step.kept_after);
  }
  EXPECT_EQ(kept_->bytes(), uint64_t{PaddedRowBytes(kW, 24)} * kH);
}

TEST_F(KeptPixelsTest, WhatKeepsNothing) {
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(Kept(ReadInPlace, Keeping::kReuseOnly), Fresh(ReadInPlace, bytes_));
    EXPECT_EQ(Kept(StretchedTo(20, 12), Keeping::kReuseOnly), Fresh(StretchedTo(20, 12), bytes_));
  }
  EXPECT_EQ(kept_->denominator(), 0u);

  // A plain BMP is read where it lies in its bytes already.
  bytes_ = std::make_shared<const Bytes>(WriteBmp24(kW, kH, Pattern));
  for (int round = 0; round < 2; ++round) EXPECT_EQ(Kept(ReadInPlace), Fresh(ReadInPlace, bytes_));
  EXPECT_EQ(kept_->denominator(), 0u);

  // A PNG has no reduced decode: shrinking it decodes it whole, and the first time keeps
  // nothing of that either.
  bytes_ = std::make_shared<const Bytes>(WritePng(PngOptions{}, kW, kH, [](int x, int y) {
    const Bgr c = Pattern(x, y);
    return std::vector<uint16_t>{c.r, c.g, c.b};
  }));
  EXPECT_EQ(Kept(StretchedTo(10, 6)), Fresh(StretchedTo(10, 6), bytes_));
  EXPECT_EQ(kept_->denominator(), 0u);
  EXPECT_EQ(Kept(StretchedTo(10, 6)), Fresh(StretchedTo(10, 6), bytes_));
  EXPECT_EQ(kept_->denominator(), 1u);
  kept_->Clear();

  // A source that does not decode fails every time, and for every picture.
  bytes_ = storage_;
  Spoil();
  for (int round = 0; round < 2; ++round) {
    for (const NamedUse& u : kUses) {
      const PicturePtr picture = LoadPictureFromShared(bytes_, kept_, Keeping::kKeepAndReuse);
      ASSERT_NE(picture, nullptr);
      EXPECT_TRUE(u.use(picture->Handle()).empty()) << u.name;
      EXPECT_EQ(gdi::PixelsFailureOf(picture->Handle()), gdi::PixelsFailure::kUnreadable) << u.name;
    }
  }
  EXPECT_EQ(kept_->denominator(), 0u);

  // Past the bitmap limit nothing is decoded, so nothing is kept.
  *storage_ = good_;
  ASSERT_TRUE(SetLimits({kDefaultLimits.max_pixels, 1000, kDefaultLimits.max_scans}));
  for (int round = 0; round < 2; ++round) EXPECT_TRUE(Kept(ReadInPlace).empty());
  EXPECT_EQ(kept_->denominator(), 0u);
}

// Rows kept under other limits are not used: they might not be decoded, or kept, now.
TEST_F(KeptPixelsTest, ChangedLimitsDropWhatIsKept) {
  ASSERT_FALSE(Kept(ReadInPlace).empty());
  ASSERT_FALSE(Kept(ReadInPlace).empty());
  ASSERT_EQ(kept_->denominator(), 1u);
  Spoil();
  ASSERT_TRUE(SetLimits({kW * kH - 1, kDefaultLimits.max_bitmap_bytes, kDefaultLimits.max_scans}));
  EXPECT_TRUE(Kept(ReadInPlace).empty());
  EXPECT_EQ(kept_->denominator(), 0u);
  ASSERT_TRUE(SetLimits(kDefaultLimits));
  EXPECT_TRUE(Kept(ReadInPlace).empty());  // decoded again from the spoilt bytes
}

// Clear drops what is kept; a picture still reading the rows keeps them alive.
TEST_F(KeptPixelsTest, ClearLeavesReadersTheirRows) {
  const std::vector<uint8_t> expected = Fresh(ReadInPlace, bytes_);
  EXPECT_EQ(Kept(ReadInPlace), expected);
  const PicturePtr picture = LoadPictureFromShared(bytes_, kept_, Keeping::kKeepAndReuse);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(ReadInPlace(picture->Handle()), expected);
  EXPECT_EQ(kept_->denominator(), 1u);
  kept_->Clear();
  EXPECT_EQ(kept_->denominator(), 0u);
  EXPECT_EQ(kept_->bytes(), 0u);
  EXPECT_EQ(ReadInPlace(picture->Handle()), expected);
  // Drawing on the picture writes to a copy of its own, never to the rows others read.
  {
    const gdi::PixelAccess rows = gdi::PixelAccess::Write(picture->Handle());
    ASSERT_TRUE(rows.ok());
    std::memset(rows.writable().Row(0), 0, 3 * kW);
  }
  EXPECT_EQ(Kept(ReadInPlace), expected);
  const PicturePtr other = LoadPictureFromShared(bytes_, kept_, Keeping::kKeepAndReuse);
  EXPECT_EQ(ReadInPlace(other->Handle()), expected);
  EXPECT_EQ(kept_->denominator(), 1u);
  const PicturePtr third = LoadPictureFromShared(bytes_, kept_, Keeping::kReuseOnly);
  {
    const gdi::PixelAccess rows = gdi::PixelAccess::Write(third->Handle());
    ASSERT_TRUE(rows.ok());
    std::memset(rows.writable().Row(0), 0, 3 * kW);
  }
  EXPECT_EQ(ReadInPlace(other->Handle()), expected);
  EXPECT_EQ(Kept(ReadInPlace), expected);
}

}  // namespace
}  // namespace pictora::picture
