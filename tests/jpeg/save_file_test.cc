// SaveFile: the same stream as SaveBinary, never over an existing file, never a partial one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "encode_helper.h"
#include "platform/files.h"
#include "support/temp_folder.h"

namespace pictora::jpeg {
namespace {

namespace fs = std::filesystem;
using testing::FailureNumberOf;
using Bytes = std::vector<uint8_t>;

class SaveFileTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::SamplePicture(encoder_, testing::RandomPicture(33, 21, 3)); }
  // A test may leave the folder read-only; make it removable again.
  void TearDown() override { chmod(folder_.c_str(), 0755); }
  size_t Entries() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder_), {}));
  }

  pictora::testing::TempFolder temp_;
  const fs::path& folder_ = temp_.path();
  cJpeg encoder_;
};

TEST_F(SaveFileTest, WritesTheBinaryStreamWithItsOwnComment) {
  const fs::path target = folder_ / "out.jpg";
  ASSERT_EQ(encoder_.SaveFile(target.string()), 0);
  const Bytes file = pictora::testing::ReadFile(target);
  Bytes binary = encoder_.SaveBinary().vector();
  binary.resize(binary.size() - 2);
  // The streams differ only in the fixed comment: "JPEG Encoder Class" in the file.
  const Bytes comment = {0xFF, 0xFE, 0x00, 0x14, 'J', 'P', 'E', 'G', ' ', 'E', 'n',
                         'c',  'o',  'd',  'e',  'r', ' ', 'C', 'l', 'a', 's', 's'};
  ASSERT_GT(file.size(), 20 + comment.size());
  EXPECT_EQ(Bytes(file.begin() + 20, file.begin() + 20 + long(comment.size())), comment);
  const size_t credit = size_t(binary[22]) * 256 + binary[23] + 2;
  EXPECT_EQ(Bytes(file.begin() + 20 + long(comment.size()), file.end()),
            Bytes(binary.begin() + 20 + long(credit), binary.end()));
  EXPECT_EQ(Entries(), 1u);  // no temporary file left
  testing::Decoded d;
  EXPECT_TRUE(testing::DecodeJpeg(file.data(), file.size(), d)) << d.message;
}

TEST_F(SaveFileTest, EarlyStatusesAndFailures) {
  EXPECT_EQ(encoder_.SaveFile(""), 1);
  const fs::path existing = folder_ / "existing.jpg";
  std::ofstream(existing) << "keep";
  EXPECT_EQ(encoder_.SaveFile(existing.string()), 2);
  EXPECT_EQ(pictora::testing::ReadFile(existing), (Bytes{'k', 'e', 'e', 'p'}));
  // A file that appears after the early tests is not replaced either.
  EXPECT_EQ(
      FailureNumberOf([&] {
        files::WriteWholeFile(existing.string(), Bytes{1, 2}, files::WriteMode::kNeverReplace);
      }),
      58);
  EXPECT_EQ(pictora::testing::ReadFile(existing), (Bytes{'k', 'e', 'e', 'p'}));
  fs::create_symlink(folder_ / "nowhere", folder_ / "dangling.jpg");
  EXPECT_EQ(encoder_.SaveFile((folder_ / "dangling.jpg").string()), 2);

  EXPECT_EQ(FailureNumberOf([&] { encoder_.SaveFile((folder_ / "no" / "x.jpg").string()); }), 76);
  fs::create_directory(folder_ / "dir.jpg");
  EXPECT_EQ(FailureNumberOf([&] { encoder_.SaveFile((folder_ / "dir.jpg").string()); }), 75);
  // A save that fails in the stream leaves nothing behind.
  encoder_.SetComment("\xE4\xB8\xAD");
  EXPECT_EQ(FailureNumberOf([&] { encoder_.SaveFile((folder_ / "bad.jpg").string()); }), 6);
  EXPECT_EQ(Entries(), 3u);  // existing.jpg, dangling.jpg, dir.jpg
}

TEST_F(SaveFileTest, ReadOnlyFolderIsPermissionDenied) {
  chmod(folder_.c_str(), 0555);
  const std::string target = (folder_ / "x.jpg").string();
  int number = 0;
  if (geteuid() != 0) {
    number = FailureNumberOf([&] { encoder_.SaveFile(target); });
  } else {
    // Folder permissions do not bind root: try as an unprivileged user in a child.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
      _exit(FailureNumberOf([&] { encoder_.SaveFile(target); }));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    number = WEXITSTATUS(status);
  }
  EXPECT_EQ(number, 70);
  chmod(folder_.c_str(), 0755);
  EXPECT_EQ(Entries(), 0u);
}

}  // namespace
}  // namespace pictora::jpeg
