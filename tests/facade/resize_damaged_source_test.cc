// Sources whose pixels cannot be decoded although their header reads: every method that
// needs the pixels fails with its own no-picture result and writes nothing; GetSourceInfo
// still answers from the header. A JPEG lacking only its end marker is read whole.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "facade/resize.h"
#include "facade/resize_fixtures.h"

namespace pictora::facade {
namespace {

using namespace pictora::facade::testing;

constexpr char kNoPicture[] = "装载文件失败,请检查原文件的合法性!";
constexpr char kNoPictureAppended[] = "装载文件失败,请检查原文件的合法性---!";

Image Pattern(int32_t width, int32_t height) {
  return MakeImage(width, height, [](int32_t x, int32_t y) {
    return Rgb{uint8_t(x * 4), uint8_t(y * 5), uint8_t((x ^ y) * 8)};
  });
}

// Where the scan data of a single-scan stream starts: after the SOS header.
size_t ScanStart(const std::vector<uint8_t>& jpeg) {
  for (size_t i = 2; i + 4 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
      return i + 2 + (size_t{jpeg[i + 2]} << 8 | jpeg[i + 3]);
  }
  return 0;
}

struct Damage {
  const char* name;
  std::function<std::vector<uint8_t>(std::vector<uint8_t>)> apply;
};

// Eight stuffed FF bytes are 64 one bits: no Huffman table has such a code, so the decoder
// can only go on by guessing. A cut keeps the end marker, or lacks it too.
const Damage kDamage[] = {
    {"corrupt scan byte",
     [](std::vector<uint8_t> j) {
       const size_t at = (ScanStart(j) + j.size()) / 2;
       for (size_t i = 0; i < 16; i += 2) j[at + i] = 0xFF, j[at + i + 1] = 0x00;
       return j;
     }},
    {"cut short, end marker kept",
     [](std::vector<uint8_t> j) {
       j.resize((ScanStart(j) + j.size()) / 2);
       j.push_back(0xFF), j.push_back(0xD9);
       return j;
     }},
    {"cut short",
     [](std::vector<uint8_t> j) {
       j.resize((ScanStart(j) + j.size()) / 2);
       return j;
     }},
};

struct Method {
  const char* name;
  // Runs the method on `target` (unused by OutputBinary); true when it reported no picture
  // in its own way.
  std::function<bool(Resize&, const std::string&)> fails_as_no_picture;
};

const Method kMethods[] = {
    {"OutputSpic, shrunk on load",
     [](Resize& r, const std::string& t) {
       return r.OutputSpic(t, 16, 12, 0) == 0 && r.ErrorInfo() == kNoPictureAppended;
     }},
    {"OutputSpic",
     [](Resize& r, const std::string& t) {
       return r.OutputSpic(t, 60, 45, 0) == 0 && r.ErrorInfo() == kNoPictureAppended;
     }},
    {"OutputBinary",
     [](Resize& r, const std::string&) {
       return r.OutputBinary(60, 45, 0).kind == BinaryResult::Kind::kEmpty &&
              r.ErrorInfo() == kNoPicture;
     }},
    {"CropImage",
     [](Resize& r, const std::string& t) {
       return r.CropImage(t, 4, 4, 20, 20) == 0 && r.ErrorInfo() == kNoPicture;
     }},
    // The copies of the picture, decoded into the encoder a few rows at a time.
    {"OutputSpic at the source's size",
     [](Resize& r, const std::string& t) {
       return r.OutputSpic(t, 64, 48, 0) == 0 && r.ErrorInfo() == kNoPictureAppended;
     }},
    {"OutputBinary at the source's size",
     [](Resize& r, const std::string&) {
       return r.OutputBinary(64, 48, 0).kind == BinaryResult::Kind::kEmpty &&
              r.ErrorInfo() == kNoPicture;
     }},
    {"CropImage of the whole",
     [](Resize& r, const std::string& t) {
       return r.CropImage(t, 0, 0, 64, 48) == 0 && r.ErrorInfo() == kNoPicture;
     }},
    {"RotateImg",
     [](Resize& r, const std::string& t) {
       return r.RotateImg(t, 45, 0xFFFFFF) == 0 && r.ErrorInfo() == kNoPicture;
     }},
    {"RotateImg by a quarter",
     [](Resize& r, const std::string& t) {
       return r.RotateImg(t, 90, 0xFFFFFF) == 0 && r.ErrorInfo() == kNoPicture;
     }},
};

TEST(DamagedSource, EveryMethodFailsAsNoPictureAndWritesNothing) {
  TempFolder folder;
  const std::vector<uint8_t> whole = EncodeJpeg(Pattern(64, 48), 90);
  for (const Damage& damage : kDamage) {
    const std::string source = folder.File(std::string(damage.name) + ".jpg");
    WriteFile(source, damage.apply(whole));
    for (const Method& method : kMethods) {
      SCOPED_TRACE(std::string(damage.name) + " / " + method.name);
      Resize resize;
      resize.LoadSoucePic(source);
      int32_t width = 0, height = 0;
      EXPECT_EQ(resize.GetSourceInfo(width, height), 1);
      EXPECT_EQ(width, 64);
      EXPECT_EQ(height, 48);
      const std::string target = folder.File("out.jpg");
      EXPECT_TRUE(method.fails_as_no_picture(resize, target)) << resize.ErrorInfo();
      EXPECT_FALSE(std::filesystem::exists(target));
    }
  }
}

TEST(DamagedSource, MissingEndMarkerReadsTheSamePixels) {
  TempFolder folder;
  const std::vector<uint8_t> whole = EncodeJpeg(Pattern(64, 48), 90);
  ASSERT_EQ(whole[whole.size() - 2], 0xFF);
  const std::vector<uint8_t> unended(whole.begin(), whole.end() - 2);
  auto thumbnail = [&](const std::vector<uint8_t>& bytes, int32_t w) {
    WriteFile(folder.File("source.jpg"), bytes);
    Resize resize;
    resize.LoadSoucePic(folder.File("source.jpg"));
    return resize.OutputBinary(w, 0, 1).bytes.vector();
  };
  for (int32_t w : {16, 64}) {  // shrunk on load, and decoded at full size
    const std::vector<uint8_t> expected = thumbnail(whole, w);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(thumbnail(unended, w), expected) << w;
  }
}

// Memory running out while the pixels are decoded on first use is failure 7, never the
// canvas's resource picture reported as a result. The child process gets an address-space
// limit that leaves room for the canvas but not for the 4000 x 3000 source's pixels.
TEST(DamagedSource, OutOfMemoryDuringTheLazyDecodeIsFailureSeven) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizers reserve address space beyond any limit";
#else
  TempFolder folder;
  const std::string source = folder.File("big.jpg");
  WriteFile(source, EncodeJpeg(MakeImage(4000, 3000,
                                         [](int32_t x, int32_t) {
                                           return Rgb{uint8_t(x), 9, 9};
                                         }),
                               50));
  const std::string target = folder.File("out.jpg");
  // A small crop decodes only its part of the picture, which fits: it succeeds. So do the
  // copies of the whole picture (a crop of all of it, the outputs at its own size), which
  // are decoded a few rows at a time into the encoder.
  const bool kWritten = true;
  const struct {
    const char* name;
    std::function<bool(Resize&)> run;
    bool written = false;
  } cases[] = {
      {"OutputSpic", [&](Resize& r) { return r.OutputSpic(target, 2000, 0, 1) == 0; }},
      {"OutputBinary",
       [&](Resize& r) { return r.OutputBinary(2000, 0, 1).kind == BinaryResult::Kind::kZero; }},
      {"CropImage of a small part",
       [&](Resize& r) { return r.CropImage(target, 1000, 1000, 16, 16) == 1; }, kWritten},
      {"CropImage of the whole",
       [&](Resize& r) { return r.CropImage(target, 0, 0, 4000, 3000) == 1; }, kWritten},
      {"OutputSpic at the source's size",
       [&](Resize& r) { return r.OutputSpic(target, 4000, 3000, 0) == 1; }, kWritten},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(target);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Resize resize;
      resize.LoadSoucePic(source);
      long pages = 0;
      std::ifstream("/proc/self/statm") >> pages;
      const rlim_t room =
          static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (24u << 20);
      const rlimit limit{room, room};
      setrlimit(RLIMIT_AS, &limit);
      if (c.written) _exit(c.run(resize) && std::filesystem::exists(target) ? 0 : 1);
      const bool failed = c.run(resize) && resize.ErrorInfo() == "7:内存溢出";
      _exit(failed && !std::filesystem::exists(target) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
#endif
}

}  // namespace
}  // namespace pictora::facade
