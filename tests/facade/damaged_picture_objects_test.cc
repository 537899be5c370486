// Picture objects whose header reads but whose pixels cannot be decoded, drawn by the
// members that take a picture rather than Resize's own source: cImage.CopyStdPicture, the
// blur engine's two loaders, and Test2 and DebugInfo through them. Each reports its
// failure and holds or writes nothing, where Resize refuses the same file; the whole file
// they are cut from goes through every one of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/failure.h"
#include "facade/resize.h"
#include "facade/resize_fixtures.h"
#include "platform/picture.h"
#include "raster/raster.h"
#include "support/failure_number.h"

namespace pictora::facade {
namespace {

using namespace pictora::facade::testing;
using pictora::testing::Bytes;
using pictora::testing::FailureNumberOf;

constexpr int32_t kWidth = 40, kHeight = 30;

Image Pattern() {
  return MakeImage(kWidth, kHeight, [](int32_t x, int32_t y) {
    return Rgb{uint8_t(x * 6), uint8_t(y * 8), uint8_t((x ^ y) * 4)};
  });
}

uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// Where the first IDAT chunk's length field starts.
size_t FirstIdat(const Bytes& png) {
  for (size_t at = 8; at + 8 <= png.size();) {
    const size_t length =
        size_t{png[at]} << 24 | size_t{png[at + 1]} << 16 | size_t{png[at + 2]} << 8 | png[at + 3];
    if (std::string(png.begin() + at + 4, png.begin() + at + 8) == "IDAT") return at;
    at += 12 + length;
  }
  ADD_FAILURE() << "no IDAT";
  return 0;
}

Bytes Png() {
  pictora::testing::PngOptions options;  // 8-bit RGB
  const Image image = Pattern();
  return pictora::testing::WritePng(options, kWidth, kHeight, [&](int x, int y) {
    const Rgb c = image.At(x, y);
    return std::vector<uint16_t>{c.r, c.g, c.b};
  });
}

Bytes Gif() {
  return pictora::testing::WriteGif({kWidth, kHeight}, kWidth, kHeight,
                                    pictora::testing::Colours(16),
                                    [](int x, int y) { return uint8_t((x * 3 + y) % 16); });
}

// Where the LZW data of the first image starts (its minimum code size byte), past the
// screen's colour table and any extensions.
size_t GifImageData(const Bytes& gif) {
  size_t at = 13;
  if (gif[10] & 0x80) at += 3u << ((gif[10] & 7) + 1);
  while (gif.at(at) == 0x21) {
    at += 2;
    while (gif.at(at) != 0) at += 1 + gif[at];
    ++at;
  }
  EXPECT_EQ(gif.at(at), 0x2C);
  const uint8_t flags = gif.at(at + 9);
  at += 10;
  if (flags & 0x80) at += 3u << ((flags & 7) + 1);
  return at;
}

// Where the scan data of a single-scan stream starts: after the SOS header.
size_t ScanStart(const Bytes& jpeg) {
  for (size_t i = 2; i + 4 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
      return i + 2 + (size_t{jpeg[i + 2]} << 8 | jpeg[i + 3]);
  }
  return 0;
}

struct Damaged {
  const char* name;
  std::function<Bytes()> make;
};

const Damaged kDamaged[] = {
    {"PNG cut mid-row",
     [] {
       Bytes png = Png();
       const size_t idat = FirstIdat(png);
       png.resize(idat + 8 + (png.size() - idat) / 2);
       return png;
     }},
    {"PNG with a broken data stream, its checksum right",
     [] {
       Bytes png = Png();
       const size_t idat = FirstIdat(png);
       const size_t length = size_t{png[idat + 2]} << 8 | png[idat + 3];
       for (size_t i = length / 3; i < length / 3 + 12; ++i) png[idat + 8 + i] ^= 0x5A;
       const uint32_t crc = Crc32(&png[idat + 4], length + 4);
       for (int k = 0; k < 4; ++k) png[idat + 8 + length + k] = uint8_t(crc >> (24 - 8 * k));
       return png;
     }},
    {"GIF whose LZW data stops early",
     [] {
       const Bytes whole = Gif();
       const size_t data = GifImageData(whole);
       // The minimum code size, then ten bytes of the first data block as the only block.
       Bytes gif(whole.begin(), whole.begin() + long(data) + 1);
       gif.push_back(10);
       gif.insert(gif.end(), whole.begin() + long(data) + 2, whole.begin() + long(data) + 12);
       gif.push_back(0x00);  // no more data
       gif.push_back(0x3B);  // trailer
       return gif;
     }},
    {"JPEG cut mid-scan",
     [] {
       Bytes jpeg = EncodeJpeg(Pattern(), 90);
       jpeg.resize((ScanStart(jpeg) + jpeg.size()) / 2);
       return jpeg;
     }},
};

// Every member that draws a picture object, with what it reports: true when it
// succeeded with the picture's own pixels, false when it reported its failure and holds
// or wrote nothing.
struct Member {
  const char* name;
  std::function<bool(const std::string& path, const std::string& out)> drew;
};

picture::PicturePtr Load(const std::string& path) {
  picture::PicturePtr picture = picture::LoadPictureFromPath(path);
  EXPECT_NE(picture, nullptr) << "the header must read";
  return picture;
}

bool CopiesWith(const std::string& path, int16_t bits) {
  const picture::PicturePtr picture = Load(path);
  raster::cImage image;
  const bool copied = image.CopyStdPicture(picture->Handle(), bits);
  const bool holds = image.hdc() != 0 && image.DIBitsPtr() != 0;
  EXPECT_EQ(copied, holds);
  return copied;
}

// A diagnostic method: true when it returned 0 and wrote `out`, false when it raised
// the no-picture failure and wrote nothing.
bool Diagnoses(int32_t (Resize::*method)(const std::string&, const std::string&, int32_t, int32_t,
                                         int32_t),
               const std::string& path, const std::string& out) {
  Resize resize;
  const int32_t failure = FailureNumberOf([&] { (resize.*method)(path, out, 0, 0, 1); });
  const bool written = std::filesystem::exists(out);
  std::filesystem::remove(out);
  EXPECT_EQ(written, failure == 0);
  EXPECT_TRUE(failure == 0 || failure == 91) << failure;
  return failure == 0 && written;
}

const Member kMembers[] = {
    {"Resize.OutputBinary (the reference)",
     [](const std::string& path, const std::string&) {
       Resize resize;
       resize.LoadSoucePic(path);
       return resize.OutputBinary(20, 15, 0).kind == BinaryResult::Kind::kBytes;
     }},
    {"cImage.CopyStdPicture at 24 bits",
     [](const std::string& path, const std::string&) { return CopiesWith(path, 24); }},
    {"cImage.CopyStdPicture at 8 bits",
     [](const std::string& path, const std::string&) { return CopiesWith(path, 8); }},
    {"CFastBlur.LoadPictureFormFile",
     [](const std::string& path, const std::string&) {
       raster::CFastBlur blur;
       const bool loaded = blur.LoadPictureFormFile(path);
       EXPECT_EQ(loaded, blur.hdc() != 0 && blur.Width() == kWidth);
       return loaded;
     }},
    {"CFastBlur.LoadPictureFormPicture",
     [](const std::string& path, const std::string&) {
       raster::CFastBlur blur;
       const bool loaded = blur.LoadPictureFormPicture(Load(path).get());
       EXPECT_EQ(loaded, blur.hdc() != 0 && blur.Width() == kWidth);
       if (!loaded) {
         EXPECT_THROW(blur.FastBlur(1), Failure);
       }
       return loaded;
     }},
    {"Resize.Test2", [](const std::string& path,
                        const std::string& out) { return Diagnoses(&Resize::Test2, path, out); }},
    {"Resize.DebugInfo",
     [](const std::string& path, const std::string& out) {
       return Diagnoses(&Resize::DebugInfo, path, out);
     }},
};

TEST(DamagedPictureObjects, EveryMemberThatDrawsAPictureReportsItsFailure) {
  TempFolder folder;
  const std::string out = folder.File("out.bmp");
  for (const Damaged& damaged : kDamaged) {
    const std::string whole = folder.File("whole");
    const std::string cut = folder.File("damaged");
    const Bytes bytes = damaged.make();
    WriteFile(cut, bytes);
    // The file it was made from, in the same format, draws everywhere.
    const std::string name = damaged.name;
    WriteFile(whole, name.starts_with("PNG")   ? Png()
                     : name.starts_with("GIF") ? Gif()
                                               : EncodeJpeg(Pattern(), 90));
    for (const Member& member : kMembers) {
      SCOPED_TRACE(name + " / " + member.name);
      EXPECT_TRUE(member.drew(whole, out));
      EXPECT_FALSE(member.drew(cut, out));
    }
  }
}

// The copy made from a whole picture holds the picture's own pixels.
TEST(DamagedPictureObjects, AWholePictureCopiesItsPixels) {
  TempFolder folder;
  const std::string path = folder.File("whole.png");
  WriteFile(path, Png());
  const picture::PicturePtr picture = Load(path);
  raster::cImage image;
  int16_t bits = 0;
  ASSERT_TRUE(image.CopyStdPicture(picture->Handle(), bits));
  EXPECT_EQ(bits, 24);
  gdi::BITMAPINFO256 info{};
  info.bmiHeader = gdi::MakeBitmapHeader(kWidth, -kHeight, 24);
  std::vector<uint8_t> rows(info.bmiHeader.biSizeImage);
  gdi::HBITMAP bitmap = gdi::GetCurrentObject(image.hdc(), gdi::OBJ_BITMAP);
  ASSERT_EQ(gdi::GetDIBits(image.hdc(), bitmap, 0, kHeight, rows.data(), info.info(),
                           gdi::DIB_RGB_COLORS),
            kHeight);
  const Image expected = Pattern();
  const size_t stride = (3 * kWidth + 3) & ~3;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const uint8_t* p = &rows[y * stride + 3 * x];
      ASSERT_EQ((Rgb{p[2], p[1], p[0]}), expected.At(x, y)) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace pictora::facade
