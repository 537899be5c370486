// The picture object end to end: bitmaps in the drawing layer's table, lazy JPEG pixels
// with shrink-on-load, Render, saving as a BMP file and loading by path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/failure.h"
#include "base/limits.h"
#include "platform/bitmap_pixels.h"
#include "platform/draw/draw_helpers.h"
#include "platform/picture.h"
#include "platform/picture/picture_fixtures.h"
#include "platform/picture/picture_phone_fixtures.h"
#include "platform/picture/readers.h"

namespace pictora::picture {
namespace {

using namespace fixtures;
using gdi::testing::Canvas;

Bgr Pattern(int x, int y) {
  return {static_cast<uint8_t>(x * 13), static_cast<uint8_t>(y * 17), static_cast<uint8_t>(x * y)};
}
uint32_t Rgb(int x, int y) {
  const Bgr c = Pattern(x, y);
  return uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
}

// The picture's bitmap read back through the drawing layer, as an Image (rows top-down).
Image PixelsOf(const Picture& picture) {
  gdi::BITMAP bm{};
  EXPECT_EQ(gdi::GetObjectA(picture.Handle(), sizeof bm, &bm), static_cast<int32_t>(sizeof bm));
  EXPECT_EQ(bm.bmBitsPixel, 24);
  const auto* bits = static_cast<const uint8_t*>(gdi::testing::BitmapBits(picture.Handle()));
  Image image = *NewImage(bm.bmWidth, bm.bmHeight, {});
  for (int32_t y = 0; y < bm.bmHeight; ++y) {
    std::memcpy(image.Row(y), bits + static_cast<size_t>(bm.bmHeight - 1 - y) * bm.bmWidthBytes,
                image.stride);
  }
  return image;
}

Bgr At(const Image& image, int x, int y) {
  const uint8_t* p = image.Row(y) + x * 3;
  return {p[0], p[1], p[2]};
}

TEST(PictureObject, BitmapPictureHasItsSizePixelsAndType) {
  const Bytes file = WriteBmp(BmpOptions{}, 37, 21, Rgb);
  const PicturePtr picture = LoadPictureFromBytes(file);
  ASSERT_NE(picture, nullptr);
  gdi::BITMAP bm{};
  ASSERT_EQ(gdi::GetObjectA(picture->Handle(), sizeof bm, &bm), 24);
  EXPECT_EQ(bm.bmWidth, 37);
  EXPECT_EQ(bm.bmHeight, 21);
  EXPECT_EQ(picture->Width(), PixelsToHiMetric(37));
  EXPECT_EQ(picture->Height(), PixelsToHiMetric(21));
  EXPECT_EQ(picture->Type(), PICTYPE_BITMAP);
  EXPECT_TRUE(SamePixels(PixelsOf(*picture), 37, 21, Pattern));
}

TEST(PictureObject, DroppingTheLastReferenceReleasesTheBitmap) {
  PicturePtr picture = LoadPictureFromBytes(WriteBmp(BmpOptions{}, 4, 4, Rgb));
  ASSERT_NE(picture, nullptr);
  const gdi::HBITMAP handle = picture->Handle();
  PicturePtr second = picture;
  picture.reset();
  gdi::BITMAP bm{};
  EXPECT_EQ(gdi::GetObjectA(handle, sizeof bm, &bm), 24);
  second.reset();
  EXPECT_EQ(gdi::GetObjectA(handle, sizeof bm, &bm), 0);
}

TEST(PictureObject, NoPictureFromBytesWeDoNotRead) {
  const std::string text = "plain text, not a picture";
  const Bytes bmp = WriteBmp(BmpOptions{}, 8, 8, Rgb);
  const Bytes jpeg = WriteJpeg({}, 16, 16, Pattern);
  for (const Bytes& bytes :
       {Bytes(text.begin(), text.end()), Bytes{}, Bytes{0x42}, Bytes(bmp.begin(), bmp.end() - 1),
        Bytes(jpeg.begin(), jpeg.begin() + 100)}) {
    EXPECT_EQ(LoadPictureFromBytes(bytes), nullptr) << bytes.size();
  }
  // Too many pixels for the limit: the size is known from the header, the pixels are
  // refused when first needed, before any memory is taken for them.
  Bytes huge = jpeg;
  for (size_t i = 2; i + 8 < huge.size(); ++i) {
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
      huge[i + 5] = 0x3E, huge[i + 6] = 0x81, huge[i + 7] = 0x3E,
               huge[i + 8] = 0x81;  // 16001 x 16001
      break;
    }
  }
  const PicturePtr picture = LoadPictureFromBytes(huge);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Width(), PixelsToHiMetric(16001));
  EXPECT_EQ(gdi::testing::BitmapBits(picture->Handle()), nullptr);
  EXPECT_EQ(gdi::PixelsFailureOf(picture->Handle()), gdi::PixelsFailure::kUnreadable);
}

// Stored 64 x 32 in four quadrants, orientation 6: shown 32 x 64, the stored bottom-left
// quadrant at the top left.
Bytes TurnedJpeg(int width, int height) {
  JpegOptions options;
  options.orientation = 6;
  return WriteJpeg(options, width, height, [=](int x, int y) {
    if (y < height / 2) return x < width / 2 ? Bgr{0, 0, 255} : Bgr{0, 255, 0};
    return x < width / 2 ? Bgr{255, 0, 0} : Bgr{255, 255, 255};
  });
}

void ExpectNear(Bgr got, Bgr want, int tolerance) {
  EXPECT_NEAR(got.b, want.b, tolerance);
  EXPECT_NEAR(got.g, want.g, tolerance);
  EXPECT_NEAR(got.r, want.r, tolerance);
}

TEST(PictureObject, JpegSizeFromTheHeaderPixelsOnFirstUseKeptOnceTouched) {
  const PicturePtr picture = LoadPictureFromBytes(TurnedJpeg(64, 32));
  ASSERT_NE(picture, nullptr);
  gdi::BITMAP bm{};
  ASSERT_EQ(gdi::GetObjectA(picture->Handle(), sizeof bm, &bm), 24);
  EXPECT_EQ(bm.bmWidth, 32);
  EXPECT_EQ(bm.bmHeight, 64);
  EXPECT_EQ(picture->Width(), PixelsToHiMetric(32));
  const Image shown = PixelsOf(*picture);
  ExpectNear(At(shown, 2, 2), {255, 0, 0}, 10);       // stored bottom-left
  ExpectNear(At(shown, 29, 2), {0, 0, 255}, 10);      // stored top-left
  ExpectNear(At(shown, 2, 61), {255, 255, 255}, 10);  // stored bottom-right
  ExpectNear(At(shown, 29, 61), {0, 255, 0}, 10);     // stored top-right
  // Pixels written into the decoded bitmap stay: it is not decoded again.
  auto* bits = static_cast<uint8_t*>(gdi::testing::BitmapBits(picture->Handle()));
  bits[0] = 77;
  EXPECT_EQ(static_cast<uint8_t*>(gdi::testing::BitmapBits(picture->Handle()))[0], 77);
}

// A JPEG whose header and end marker are whole but whose scan data runs out: its size is
// known at once; when its pixels are first used they prove undecodable, and the bitmap is
// left without any (no blank or partial rows to draw from), with the reason kept.
TEST(PictureObject, JpegWithMissingScanDataHasItsSizeButNoPixels) {
  const Bytes whole = TurnedJpeg(512, 256);
  Bytes holed(whole.begin(), whole.end() - 1000);  // within the scan, which follows ~670 bytes
  holed.push_back(0xFF), holed.push_back(0xD9);
  ASSERT_FALSE(DecodeJpeg(holed).has_value());
  const PicturePtr picture = LoadPictureFromBytes(holed);
  ASSERT_NE(picture, nullptr);
  gdi::BITMAP bm{};
  ASSERT_EQ(gdi::GetObjectA(picture->Handle(), sizeof bm, &bm), 24);
  EXPECT_EQ(bm.bmWidth, 256);
  EXPECT_EQ(bm.bmHeight, 512);
  EXPECT_EQ(gdi::PixelsFailureOf(picture->Handle()), gdi::PixelsFailure::kNone);
  EXPECT_EQ(gdi::testing::BitmapBits(picture->Handle()), nullptr);
  EXPECT_EQ(gdi::PixelsFailureOf(picture->Handle()), gdi::PixelsFailure::kUnreadable);
  Canvas target(8, 8, 24);
  const gdi::HDC source = gdi::CreateCompatibleDC(0);
  const gdi::HGDIOBJ previous = gdi::SelectObject(source, picture->Handle());
  EXPECT_FALSE(gdi::BitBlt(target.dc, 0, 0, 8, 8, source, 0, 0, gdi::SRCCOPY));
  gdi::SelectObject(source, previous);
  gdi::DeleteDC(source);
}

TEST(PictureObject, HalftoneShrinkOfAnUndecodedJpegHonoursTheOrientation) {
  const PicturePtr picture = LoadPictureFromBytes(TurnedJpeg(256, 128));
  ASSERT_NE(picture, nullptr);
  Canvas target(16, 32, 32);
  gdi::SetStretchBltMode(target.dc, gdi::HALFTONE);
  const gdi::HDC source = gdi::CreateCompatibleDC(0);
  const gdi::HGDIOBJ previous = gdi::SelectObject(source, picture->Handle());
  ASSERT_TRUE(gdi::StretchBlt(target.dc, 0, 0, 16, 32, source, 0, 0, 128, 256, gdi::SRCCOPY));
  gdi::SelectObject(source, previous);
  gdi::DeleteDC(source);
  auto pixel = [&](int x, int y) {
    const uint8_t* p = target.At(x, y);
    return Bgr{p[0], p[1], p[2]};
  };
  ExpectNear(pixel(1, 1), {255, 0, 0}, 12);
  ExpectNear(pixel(14, 1), {0, 0, 255}, 12);
  ExpectNear(pixel(1, 30), {255, 255, 255}, 12);
  ExpectNear(pixel(14, 30), {0, 255, 0}, 12);
}

// A HEIC picture has its size as shown from the file's boxes; its pixels, decoded on first
// use straight into the bitmap, are the reader's.
TEST(PictureObject, HeicTurnedByItsBoxesDecodesIntoTheBitmap) {
  HeifOptions options;
  options.orientation = 6, options.lossless = true;
  const Bytes file = WriteHeif(options, 20, 12, Pattern, [](int, int) { return -1; });
  const PicturePtr picture = LoadPictureFromBytes(file);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Width(), PixelsToHiMetric(12));
  EXPECT_EQ(picture->Height(), PixelsToHiMetric(20));
  EXPECT_EQ(MaxDifference(PixelsOf(*picture), *DecodeHeif(file)), 0);
}

TEST(PictureObject, RenderDrawsUprightFromHiMetricExtents) {
  const PicturePtr picture = LoadPictureFromBytes(WriteBmp(BmpOptions{}, 9, 6, Rgb));
  ASSERT_NE(picture, nullptr);
  const int32_t w = picture->Width(), h = picture->Height();
  Canvas same(9, 6, 32);
  // The call a blur surface makes: source origin at the picture's height, negative height.
  ASSERT_TRUE(picture->Render(same.dc, 0, 0, 9, 6, 0, h, w, -h));
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 9; ++x) EXPECT_EQ(same.Bgr(x, y), Rgb(x, y)) << x << "," << y;
  }
  // A positive source height runs from the bottom edge upwards: the picture upside down.
  Canvas flipped(9, 6, 32);
  ASSERT_TRUE(picture->Render(flipped.dc, 0, 0, 9, 6, 0, 0, w, h));
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 9; ++x) EXPECT_EQ(flipped.Bgr(x, y), Rgb(x, 5 - y)) << x << "," << y;
  }
  // A part of the picture: its bottom-right 3 x 2 pixels, into a rectangle at (1, 1).
  Canvas part(5, 4, 32);
  ASSERT_TRUE(picture->Render(part.dc, 1, 1, 3, 2, PixelsToHiMetric(6), PixelsToHiMetric(2),
                              PixelsToHiMetric(3), -PixelsToHiMetric(2)));
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(part.Bgr(1 + x, 1 + y), Rgb(6 + x, 4 + y)) << x << "," << y;
  }
  EXPECT_EQ(part.Bgr(0, 0), 0u);
  EXPECT_FALSE(picture->Render(0, 0, 0, 9, 6, 0, h, w, -h));  // no context
}

class PictureFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("pictora_picture_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Write(const std::string& name, const Bytes& bytes) {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  static Bytes Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::filesystem::path dir_;
};

TEST_F(PictureFiles, SavedBitmapFileHoldsThePicturesCurrentPixels) {
  for (const Bytes& file : {WriteBmp(BmpOptions{}, 11, 7, Rgb), TurnedJpeg(64, 32)}) {
    const PicturePtr picture = LoadPictureFromBytes(file);
    ASSERT_NE(picture, nullptr);
    // Change one pixel in the bitmap, as a mask drawn into the picture would.
    static_cast<uint8_t*>(gdi::testing::BitmapBits(picture->Handle()))[0] = 5;
    const std::string path = (dir_ / "saved.bmp").string();
    picture->SaveAsBitmapFile(path);
    const Bytes saved = Read(path);
    EXPECT_EQ(saved[28], 24);  // bits per pixel
    const std::optional<Image> back = DecodeBmp(saved);
    ASSERT_TRUE(back.has_value());
    const Image now = PixelsOf(*picture);
    EXPECT_TRUE(
        SamePixels(*back, now.width, now.height, [&](int x, int y) { return At(now, x, y); }));
    EXPECT_EQ(At(*back, 0, now.height - 1).b, 5);
  }
  const PicturePtr picture = LoadPictureFromBytes(WriteBmp(BmpOptions{}, 2, 2, Rgb));
  try {
    picture->SaveAsBitmapFile((dir_ / "missing" / "x.bmp").string());
    ADD_FAILURE() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), 76);
  }
}

// A plain 24-bit BMP's pixels are read where they lie in the loaded bytes, in both row
// orders: by the picture's bitmap, by a canvas it covers one to one, and when it is saved.
// Under limits lowered since, reading fails as making the pixels would, for the same
// reason; a file whose row padding is not zero is copied as before.
TEST_F(PictureFiles, PlainBmpPixelsAreReadWhereTheyLieInTheBytes) {
  constexpr int32_t kW = 37, kH = 21;  // 111 bytes a row, padded to 112
  const struct {
    const char* name;
    ResourceLimits limits;
    gdi::PixelsFailure failure;
  } limits[] = {
      {"default limits", kDefaultLimits, gdi::PixelsFailure::kNone},
      {"pixel limit",
       {kW * kH - 1, kDefaultLimits.max_bitmap_bytes, kDefaultLimits.max_scans},
       gdi::PixelsFailure::kUnreadable},
      {"bitmap limit",
       {kDefaultLimits.max_pixels, 112 * kH - 1, kDefaultLimits.max_scans},
       gdi::PixelsFailure::kOutOfMemory},
  };
  for (bool top_down : {false, true}) {
    for (const auto& l : limits) {
      SCOPED_TRACE(::testing::Message() << (top_down ? "top-down, " : "bottom-up, ") << l.name);
      BmpOptions options;
      options.top_down = top_down;
      const auto bytes = std::make_shared<const Bytes>(WriteBmp(options, kW, kH, Rgb));
      const PicturePtr picture = LoadPictureFromShared(bytes);
      ASSERT_NE(picture, nullptr);
      const gdi::MemorySurface source = gdi::MemorySurface::Wrap(picture->Handle());
      const gdi::MemorySurface canvas = gdi::MemorySurface::Adopt(
          gdi::LoadImageA(0, "#102", gdi::IMAGE_BITMAP, kW, kH, gdi::LR_CREATEDIBSECTION));
      ASSERT_TRUE(source.ok() && canvas.ok());
      ASSERT_TRUE(
          gdi::StretchBlt(canvas.hdc(), 0, 0, kW, kH, source.hdc(), 0, 0, kW, kH, gdi::SRCCOPY));
      ASSERT_TRUE(SetLimits(l.limits));
      const auto in_bytes = [&](gdi::HBITMAP bitmap) {
        const gdi::PixelAccess rows = gdi::PixelAccess::Read(bitmap);
        return rows.ok() && rows.view().top >= bytes->data() &&
               rows.view().top < bytes->data() + bytes->size();
      };
      const bool readable = l.failure == gdi::PixelsFailure::kNone;
      EXPECT_EQ(in_bytes(picture->Handle()), readable);
      EXPECT_EQ(in_bytes(canvas.bitmap()), readable);
      Canvas read(kW, kH, 24);
      EXPECT_EQ(gdi::BitBlt(read.dc, 0, 0, kW, kH, canvas.hdc(), 0, 0, gdi::SRCCOPY) != 0,
                readable);
      EXPECT_EQ(gdi::PixelsFailureOf(canvas.bitmap()), l.failure);
      EXPECT_EQ(gdi::PixelsFailureOf(picture->Handle()), l.failure);
      ASSERT_TRUE(SetLimits(kDefaultLimits));
      if (!readable) continue;
      for (int32_t y = 0; y < kH; ++y) {
        for (int32_t x = 0; x < kW; ++x) ASSERT_EQ(read.Bgr(x, y), Rgb(x, y)) << x << "," << y;
      }
      const std::string path = (dir_ / "saved.bmp").string();
      picture->SaveAsBitmapFile(path);
      const std::optional<Image> saved = DecodeBmp(Read(path));
      ASSERT_TRUE(saved.has_value());
      EXPECT_TRUE(SamePixels(*saved, kW, kH, Pattern));
      EXPECT_TRUE(in_bytes(picture->Handle()));
    }
  }
  Bytes padded = WriteBmp(BmpOptions{}, kW, kH, Rgb);
  padded.at(54 + 3 * kW) = 9;  // the bottom row's padding byte
  const auto bytes = std::make_shared<const Bytes>(padded);
  const PicturePtr picture = LoadPictureFromShared(bytes);
  ASSERT_NE(picture, nullptr);
  {
    const gdi::PixelAccess rows = gdi::PixelAccess::Read(picture->Handle());
    ASSERT_TRUE(rows.ok());
    const pixels::ConstPixelView& view = rows.view();
    EXPECT_FALSE(view.top >= bytes->data() && view.top < bytes->data() + bytes->size());
    EXPECT_EQ(view.Row(kH - 1)[3 * kW], 0);
  }
  EXPECT_TRUE(SamePixels(PixelsOf(*picture), kW, kH, Pattern));
}

TEST_F(PictureFiles, LoadingByPathFindsOnlyVisibleRegularFiles) {
  const Bytes bmp = WriteBmp(BmpOptions{}, 5, 5, Rgb);
  const PicturePtr loaded = LoadPictureFromPath(Write("a.bmp", bmp));
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(SamePixels(PixelsOf(*loaded), 5, 5, Pattern));
  ASSERT_NE(LoadPictureFromPath(Write("b.jpg", TurnedJpeg(64, 32))), nullptr);
  EXPECT_EQ(LoadPictureFromPath(Write(".hidden.bmp", bmp)), nullptr);
  EXPECT_EQ(LoadPictureFromPath((dir_ / "missing.bmp").string()), nullptr);
  EXPECT_EQ(LoadPictureFromPath(dir_.string()), nullptr);
  EXPECT_EQ(LoadPictureFromPath(Write("text.bmp", {'h', 'i'})), nullptr);
}

}  // namespace
}  // namespace pictora::picture
