// Quarter turns of a JPEG source drawn while it decodes, without its whole pixels, against
// the turn of the same pixels held whole: odd and even sides, pictures taller than the rows
// the decode holds, and source pixels of exactly the key colour.
#include <gtest/gtest.h>

#include <string>

#include "facade/resize.h"
#include "facade/resize_fixtures.h"
#include "facade/rotate_from_top.h"
#include "platform/picture.h"

namespace pictora::facade {
namespace {

using namespace pictora::facade::testing;

std::vector<uint8_t> Photo(int32_t width, int32_t height) {
  return EncodeJpeg(MakeImage(width, height,
                              [](int32_t x, int32_t y) {
                                if ((x / 3 + y / 5) % 7 == 0) return Rgb{255, 255, 255};
                                return Rgb{uint8_t(x * 7 + y), uint8_t(y * 3), uint8_t(x ^ y)};
                              }),
                    90);
}

// The rows of a picture of these bytes as they decode; the picture itself stays undecoded.
struct RowsOf {
  RowsOf(const std::vector<uint8_t>& bytes, int32_t width, int32_t height)
      : picture(picture::LoadPictureFromBytes(bytes)),
        rows(gdi::DecodeRowsOf(picture->Handle(), 0, 0, width, height)) {
    EXPECT_NE(rows, nullptr);
  }
  gdi::RowDecoder& operator*() const { return *rows; }
  picture::PicturePtr picture;  // the decoder reads its bytes
  std::unique_ptr<gdi::RowDecoder> rows;
};

// A 24-bit surface of noise, to be turned onto.
gdi::MemorySurface Canvas(int32_t width, int32_t height) {
  gdi::MemorySurface canvas = gdi::MemorySurface::Create(width, height, 24);
  const gdi::PixelAccess pixels = gdi::PixelAccess::Write(canvas.bitmap());
  const pixels::PixelView& view = pixels.writable();
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < 3 * width; ++x) view.Row(y)[x] = uint8_t(x * 31 + y * 17);
  return canvas;
}

std::vector<uint8_t> Rows(const gdi::MemorySurface& surface) {
  const gdi::PixelAccess pixels = gdi::PixelAccess::Read(surface.bitmap());
  const pixels::ConstPixelView& view = pixels.view();
  std::vector<uint8_t> rows;
  for (int32_t y = 0; y < view.height; ++y)
    rows.insert(rows.end(), view.Row(y), view.Row(y) + 3 * view.width);
  return rows;
}

// Every odd quarter onto canvases of the turned size, the source's size and others, centred
// and not, with and without the key: the pixels RotateDraw draws from the decoded picture.
TEST(QuarterTurnFromTop, DrawsWhatRotateDrawDrawsFromTheDecodedPicture) {
  struct Size {
    int32_t width, height;
  };
  const Size sizes[] = {{1, 1}, {7, 4}, {6, 9}, {2, 1}, {1, 3}, {301, 200}, {200, 301}, {33, 517}};
  for (const Size& s : sizes) {
    const std::vector<uint8_t> bytes = Photo(s.width, s.height);
    const picture::PicturePtr decoded = picture::LoadPictureFromBytes(bytes);
    ASSERT_NE(decoded, nullptr);
    const gdi::MemorySurface source = gdi::MemorySurface::Wrap(decoded->Handle());
    const Size canvases[] = {{s.height, s.width}, {s.width, s.height}, {s.height + 3, s.width + 8}};
    for (int32_t angle : {90, 270, -90, 450, -630}) {
      for (const Size& c : canvases) {
        for (const auto& [xc, yc] :
             {std::pair{c.width / 2, c.height / 2}, std::pair{2, c.height}}) {
          for (int32_t flags : {0, 1}) {
            SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " at " +
                         std::to_string(angle) + " onto " + std::to_string(c.width) + "x" +
                         std::to_string(c.height) + " about " + std::to_string(xc) + "," +
                         std::to_string(yc) + " flags " + std::to_string(flags));
            const gdi::MemorySurface turned = Canvas(c.width, c.height);
            const gdi::MemorySurface expected = Canvas(c.width, c.height);
            ASSERT_EQ(
                QuarterTurnFromTop(*RowsOf(bytes, s.width, s.height), s.width, s.height,
                                   turned.bitmap(), xc, yc, angle, KeyColourOf(0xFFFFFF, flags)),
                std::optional<bool>(true));
            RotateDraw(expected.hdc(), xc, yc, source.hdc(), decoded->Handle(), 0xFFFFFF, angle,
                       flags);
            ASSERT_EQ(Rows(turned), Rows(expected));
          }
        }
      }
    }
  }
}

// What it leaves to the caller, drawing nothing, and data that proves unreadable.
TEST(QuarterTurnFromTop, LeavesOtherTurnsToTheCallerAndFailsOnUnreadableData) {
  const std::vector<uint8_t> bytes = Photo(40, 30);
  const gdi::MemorySurface canvas = Canvas(30, 40);
  const std::vector<uint8_t> before = Rows(canvas);
  const KeyColour key = KeyColourOf(0, 0);
  for (int32_t angle : {0, 180, 30, -360}) {
    EXPECT_EQ(
        QuarterTurnFromTop(*RowsOf(bytes, 40, 30), 40, 30, canvas.bitmap(), 15, 20, angle, key),
        std::nullopt)
        << angle;
  }
  const gdi::MemorySurface wide = gdi::MemorySurface::Create(30, 40, 32);
  EXPECT_EQ(QuarterTurnFromTop(*RowsOf(bytes, 40, 30), 40, 30, wide.bitmap(), 15, 20, 90, key),
            std::nullopt);
  EXPECT_EQ(Rows(canvas), before);
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + bytes.size() * 3 / 4);
  EXPECT_EQ(QuarterTurnFromTop(*RowsOf(cut, 40, 30), 40, 30, canvas.bitmap(), 15, 20, 90, key),
            std::optional<bool>(false));
}

// RotateImg takes this path for a JPEG: its file is the one a BMP of the decoded pixels
// (turned whole) gives.
TEST(QuarterTurnFromTop, RotateImgWritesWhatTheTurnOfTheWholePixelsWrites) {
  TempFolder folder;
  const std::string jpeg = folder.File("source.jpg"), bmp = folder.File("source.bmp");
  const std::string turned = folder.File("turned.jpg"), expected = folder.File("expected.jpg");
  const std::vector<uint8_t> bytes = Photo(33, 517);
  WriteFile(jpeg, bytes);
  picture::LoadPictureFromBytes(bytes)->SaveAsBitmapFile(bmp);
  for (int32_t angle : {90, 270}) {
    for (int16_t auto_size : {int16_t{1}, int16_t{0}}) {
      for (const auto& [source, target] : {std::pair{jpeg, turned}, std::pair{bmp, expected}}) {
        Resize resize;
        resize.LoadSoucePic(source);
        ASSERT_EQ(resize.RotateImg(target, angle, 0xFFFFFF, auto_size), 1) << resize.ErrorInfo();
      }
      EXPECT_EQ(ReadFile(turned), ReadFile(expected)) << angle << " " << auto_size;
    }
  }
}

}  // namespace
}  // namespace pictora::facade
