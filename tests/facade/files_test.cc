// ReadFileBytes on files the tests make in a folder of their own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "base/notice.h"
#include "facade/picture_loading.h"

namespace pictora::facade {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, and every notice reported while the test runs.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("pictora_files_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    previous_ = SetNoticeSink([this](std::string_view text) { notices_.emplace_back(text); });
  }
  void TearDown() override {
    SetNoticeSink(previous_);
    fs::remove_all(dir_);
  }
  std::string Make(const std::string& name, const std::string& content) {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
  std::vector<std::string> notices_;
  NoticeSink previous_;
};

TEST_F(FilesTest, ReadsWholeFilesAsBytes) {
  const std::string content("\x00\x01\xFF\r\n\x1A text", 10);
  const ByteArray bytes = ReadFileBytes(Make("a.bin", content));
  ASSERT_TRUE(bytes.allocated());
  EXPECT_EQ(std::string(bytes.data(), bytes.data() + bytes.size()),
            content);  // no text translation
  const ByteArray one = ReadFileBytes(Make("one", "x"));
  EXPECT_EQ(one.LowerBound(), 0);
  EXPECT_EQ(one.UpperBound(), 0);
  // A UTF-8 name is used as it stands, and wildcard characters are no wildcards.
  EXPECT_TRUE(ReadFileBytes(Make("图片 *.jpg", "y")).allocated());
  EXPECT_FALSE(ReadFileBytes(Path("*.bin")).allocated());
  EXPECT_TRUE(notices_.empty());
}

TEST_F(FilesTest, WhatIsNotFoundGivesNoBytesAndNoNotice) {
  Make(".hidden.jpg", "data");
  fs::create_directory(Path("folder"));
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink(Path("fifo").c_str(), Path("link-to-fifo").c_str()), 0);
  ASSERT_EQ(symlink(Make("target", "data").c_str(), Path("link").c_str()), 0);
  // A FIFO nobody writes to would block an open for reading forever: it must never be
  // opened, so the reads finish at once.
  auto reads = std::async(std::launch::async, [&] {
    std::vector<bool> allocated;
    for (const char* name : {"missing", "no-folder/x.jpg", "target/x", ".hidden.jpg", "folder",
                             "fifo", "link-to-fifo", ""}) {
      allocated.push_back(ReadFileBytes(name[0] ? Path(name) : "").allocated());
    }
    allocated.push_back(ReadFileBytes("/dev/zero").allocated());
    return allocated;
  });
  ASSERT_EQ(reads.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  for (bool allocated : reads.get()) EXPECT_FALSE(allocated);
  EXPECT_TRUE(ReadFileBytes(Path("link")).allocated());  // links are followed
  EXPECT_TRUE(notices_.empty());
}

TEST_F(FilesTest, AnEmptyFileIsARangeFailureNotice) {
  // Unlike a missing file, an empty one is found, and it is the lack of bytes that produces the
  // notice.
  EXPECT_FALSE(ReadFileBytes(Make("empty", "")).allocated());
  EXPECT_EQ(notices_, std::vector<std::string>{"9 - 下标越界"});
}

TEST_F(FilesTest, AMalformedPathIsABadFileNameNotice) {
  const std::string path = Make("a.jpg", "data") + std::string(1, '\0') + ".txt";
  EXPECT_FALSE(ReadFileBytes(path).allocated());
  EXPECT_EQ(notices_, std::vector<std::string>{"52 - 文件名或文件号错误"});
}

}  // namespace
}  // namespace pictora::facade
