// The target of an output: never anything but a regular file replaced, and never lost. The
// new stream is made whole first and takes the target's name in one step at the end, so a
// failure at any step leaves the old file as it was (or the new one whole), with no
// temporary file left behind.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "facade/resize.h"
#include "facade/resize_fixtures.h"

// ---- Failures injected into the file writer's system calls ----
// The test program's own definitions take the place of the C library's for the code linked
// into it; unless a test arms one, each passes the call on unchanged.
namespace {

enum class Step { kNone, kWrite, kSync, kLink, kRename, kClose };
Step failing_step = Step::kNone;

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool Fails(Step step) {
  if (failing_step != step) return false;
  errno = step == Step::kWrite ? ENOSPC : EIO;
  return true;
}

}  // namespace

extern "C" {
ssize_t write(int fd, const void* data, size_t size) {
  static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  return fd > 2 && Fails(Step::kWrite) ? -1 : next(fd, data, size);
}
int fdatasync(int fd) {
  static const auto next = Next<int (*)(int)>("fdatasync");
  return Fails(Step::kSync) ? -1 : next(fd);
}
int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  static const auto next = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
  return Fails(Step::kLink) ? -1 : next(from_dir, from, to_dir, to, flags);
}
int rename(const char* from, const char* to) {
  static const auto next = Next<int (*)(const char*, const char*)>("rename");
  return Fails(Step::kRename) ? -1 : next(from, to);
}
int close(int fd) {
  static const auto next = Next<int (*)(int)>("close");
  const int result = next(fd);  // the descriptor goes either way
  return fd > 2 && Fails(Step::kClose) ? -1 : result;
}
}

namespace pictora::facade {
namespace {

using namespace pictora::facade::testing;
namespace fs = std::filesystem;

constexpr char kNoPicture[] = "装载文件失败,请检查原文件的合法性!";

class OutputTarget : public ::testing::Test {
 protected:
  OutputTarget() {
    source_ = folder_.File("source.bmp");
    WriteFile(source_, EncodeBmp(MakeImage(40, 30, [](int32_t x, int32_t y) {
                return Rgb{uint8_t(x * 6), uint8_t(y * 8), 77};
              })));
    target_ = folder_.File("target.jpg");
  }
  ~OutputTarget() override { failing_step = Step::kNone; }

  // Hidden temporary files the writer left in the folder.
  int Temporaries() const {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(target_).parent_path())) {
      count += entry.path().filename().string().starts_with(".pictora-");
    }
    return count;
  }

  TempFolder folder_;
  std::string source_, target_;
};

struct Output {
  const char* name;
  std::function<int32_t(Resize&, const std::string&)> run;
};
const Output kOutputs[] = {
    {"OutputSpic", [](Resize& r, const std::string& t) { return r.OutputSpic(t, 20, 15, 0); }},
    {"CropImage", [](Resize& r, const std::string& t) { return r.CropImage(t, 2, 2, 16, 16); }},
    {"RotateImg", [](Resize& r, const std::string& t) { return r.RotateImg(t, 30, 0xFFFFFF); }},
};

// A folder, a FIFO, a socket or a device named as the target stays exactly where it is:
// 75.
TEST_F(OutputTarget, NothingButAFileIsReplaced) {
  const std::string fifo = folder_.File("fifo"), socket_path = folder_.File("socket"),
                    device = folder_.File("null"), folder = folder_.File("folder");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_TRUE(fs::create_directory(folder));
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::vector<std::string> nodes = {folder, fifo, socket_path};
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
    nodes.push_back(device);  // as root only
  for (const std::string& node : nodes) {
    struct stat before {};
    ASSERT_EQ(lstat(node.c_str(), &before), 0);
    for (const Output& output : kOutputs) {
      SCOPED_TRACE(node + " / " + output.name);
      Resize resize;
      resize.LoadSoucePic(source_);
      EXPECT_EQ(output.run(resize, node), 0);
      EXPECT_EQ(resize.ErrorInfo(), "75:路径/文件访问错误");
      struct stat after {};
      ASSERT_EQ(lstat(node.c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_mode, before.st_mode);
    }
  }
  close(sock);
  EXPECT_EQ(Temporaries(), 0);
}

// Whatever makes an output fail, before or while writing, the old file stays whole.
TEST_F(OutputTarget, AFailingOutputKeepsTheOldFile) {
  const std::vector<uint8_t> old = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};
  WriteFile(folder_.File("broken.jpg"), EncodeJpeg(MakeImage(40, 30,
                                                             [](int32_t, int32_t) {
                                                               return Rgb{1, 2, 3};
                                                             }),
                                                   90));
  std::vector<uint8_t> broken = ReadFile(folder_.File("broken.jpg"));
  broken.resize(broken.size() * 3 / 4);
  WriteFile(folder_.File("broken.jpg"), broken);
  const struct {
    const char* name;
    std::string source;
    Step step;
    std::function<bool(Resize&, const std::string&)> fails;
  } cases[] = {
      {"no canvas size (type 7)", source_, Step::kNone,
       [](Resize& r, const std::string& t) { return r.OutputSpic(t, 50, 0, 7) == 0; }},
      {"width above 65,500", source_, Step::kNone,
       [](Resize& r, const std::string& t) {
         return r.OutputSpic(t, 65535, 1, 0) == 0 && r.ErrorInfo() == "6:溢出";
       }},
      {"no source", folder_.File("missing.bmp"), Step::kNone,
       [](Resize& r, const std::string& t) {
         return r.CropImage(t, 0, 0, 8, 8) == 0 && r.ErrorInfo() == kNoPicture;
       }},
      {"source cut short", folder_.File("broken.jpg"), Step::kNone,
       [](Resize& r, const std::string& t) {
         return r.RotateImg(t, 10, 0) == 0 && r.ErrorInfo() == kNoPicture;
       }},
      {"write fails (disk full)", source_, Step::kWrite,
       [](Resize& r, const std::string& t) {
         return r.OutputSpic(t, 20, 15, 0) == 0 && r.ErrorInfo() == "61:磁盘已满";
       }},
      {"flush fails", source_, Step::kSync,
       [](Resize& r, const std::string& t) { return r.CropImage(t, 0, 0, 8, 8) == 0; }},
      {"link fails", source_, Step::kLink,
       [](Resize& r, const std::string& t) { return r.CropImage(t, 0, 0, 8, 8) == 0; }},
      {"rename fails", source_, Step::kRename,
       [](Resize& r, const std::string& t) { return r.RotateImg(t, 5, 0) == 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(target_, old);
    Resize resize;
    resize.LoadSoucePic(c.source);
    failing_step = c.step;
    EXPECT_TRUE(c.fails(resize, target_)) << resize.ErrorInfo();
    failing_step = Step::kNone;
    EXPECT_EQ(ReadFile(target_), old);
    EXPECT_EQ(Temporaries(), 0);
  }
  // A failure after the new file took the name (closing the written file) leaves the new
  // file whole in its place.
  Resize resize;
  resize.LoadSoucePic(source_);
  failing_step = Step::kClose;
  EXPECT_EQ(resize.CropImage(target_, 0, 0, 8, 8), 0);
  failing_step = Step::kNone;
  EXPECT_EQ(DecodeJpeg(ReadFile(target_)).width, 8);
  EXPECT_EQ(Temporaries(), 0);
}

// Every output replaces an existing file, a read-only one too, and a link at the target
// as the link itself; what the link pointed to is untouched.
TEST_F(OutputTarget, AFileOrALinkIsReplacedWhole) {
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  for (const Output& output : kOutputs) {
    SCOPED_TRACE(output.name);
    WriteFile(target_, old);
    chmod(target_.c_str(), 0444);
    const std::string pointed = folder_.File("pointed.txt"), link = folder_.File("link.jpg");
    WriteFile(pointed, old);
    fs::remove(link);
    fs::create_symlink(pointed, link);
    for (const std::string& path : {target_, link}) {
      Resize resize;
      resize.LoadSoucePic(source_);
      EXPECT_EQ(output.run(resize, path), 1) << resize.ErrorInfo();
      EXPECT_GT(DecodeJpeg(ReadFile(path)).width, 0);
    }
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(pointed), old);
    fs::remove(target_);
  }
  EXPECT_EQ(Temporaries(), 0);
}

// One rule for both sides: up to 65,500 pixels an output is made; above, failure 6 before
// the target is touched.
TEST_F(OutputTarget, SidesAbove65500FailWithSix) {
  const struct {
    int32_t width, height;
    int32_t result;
  } cases[] = {{65500, 1, 1}, {1, 65500, 1}, {65501, 1, 0},
               {1, 65501, 0}, {65535, 1, 0}, {1, 65535, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    WriteFile(target_, old);
    Resize crop;
    crop.LoadSoucePic(source_);
    EXPECT_EQ(crop.CropImage(target_, 0, 0, c.width, c.height), c.result) << crop.ErrorInfo();
    Resize binary;
    binary.LoadSoucePic(source_);
    const BinaryResult bytes = binary.OutputBinary(c.width, c.height, 0);
    EXPECT_EQ(bytes.kind, c.result ? BinaryResult::Kind::kBytes : BinaryResult::Kind::kZero);
    if (c.result == 1) {
      const Image image = DecodeJpeg(ReadFile(target_));
      EXPECT_EQ(image.width, c.width);
      EXPECT_EQ(image.height, c.height);
    } else {
      EXPECT_EQ(crop.ErrorInfo(), "6:溢出");
      EXPECT_EQ(binary.ErrorInfo(), "6:溢出");
      EXPECT_EQ(ReadFile(target_), old);
    }
  }
}

}  // namespace
}  // namespace pictora::facade
