// The file module: kinds of path, reading whole files, and the whole-file writer.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/failure_number.h"

namespace pictora::files {
namespace {

namespace fs = std::filesystem;
using pictora::testing::FailureNumberOf;

// Gives each test an empty folder of its own, named after the process and the test so that test
// processes running side by side do not meet. The helpers work on names inside it, and the folder
// goes away with everything in it after the test.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("pictora_files_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an aborted run could have the same name, since process numbers are reused;
    // stale entries would upset the counts from Entries().
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // An empty name gives the folder itself with a slash at the end. A NUL inside the name is kept,
  // which the tests of bad names depend on.
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static void Put(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  // Reads raw bytes to the end. A file that cannot be opened gives an empty string, the same as an
  // empty file.
  static std::string Get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Names in the folder, so a test sees any temporary left behind.
  size_t Entries() const {
    // Counts direct entries of any kind, hidden names and dangling links included, but does not
    // descend into folders.
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }
  // Returns the number of the failure that WriteWholeFile raises, or 0 when it succeeds.
  static int32_t Write(const std::string& path, const std::string& text, WriteMode mode) {
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()),
                                         text.size());
    return FailureNumberOf([&] { WriteWholeFile(path, bytes, mode); });
  }

  fs::path dir_;
};

TEST_F(FilesTest, KindsOfPathWithAndWithoutFollowingLinks) {
  Put(Path("file"), "x");
  fs::create_directory(Path("folder"));
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  fs::create_symlink(Path("file"), Path("link"));
  fs::create_symlink(Path("nothing"), Path("dangling"));
  struct Case {
    const char* name;
    // The kind after following links, then the kind of the entry itself. The two differ just for
    // links: a dangling one is missing when followed but still a link as an entry.
    PathKind followed, entry;
  };
  const Case cases[] = {
      {"file", PathKind::kRegular, PathKind::kRegular},
      {"folder", PathKind::kDirectory, PathKind::kDirectory},
      {"fifo", PathKind::kSystem, PathKind::kSystem},
      {"link", PathKind::kRegular, PathKind::kLink},
      {"dangling", PathKind::kMissing, PathKind::kLink},
      {"missing", PathKind::kMissing, PathKind::kMissing},
      {"missing/below", PathKind::kMissing, PathKind::kMissing},
      {"file/below", PathKind::kMissing, PathKind::kMissing},
  };
  for (const Case& c : cases) {
    // Starts at -1 so that the check for 0 proves the call has set it. A missing path, even one
    // below a plain file, is an answer and not an error.
    int error = -1;
    EXPECT_EQ(KindOfPath(Path(c.name), &error), c.followed) << c.name;
    EXPECT_EQ(error, 0) << c.name;
    EXPECT_EQ(KindOfEntry(Path(c.name), &error), c.entry) << c.name;
  }
  int error = 0;
  // The explicit length keeps the NUL in the string. A system call would stop there and look at
  // "a" instead, so such a path has to be refused.
  EXPECT_EQ(KindOfPath(std::string("a\0b", 3), &error), PathKind::kFailed);
  EXPECT_EQ(error, EINVAL);
  EXPECT_EQ(KindOfPath(Path(std::string(5000, 'n')), &error), PathKind::kFailed);
  EXPECT_EQ(error, ENAMETOOLONG);
  // Only the last component decides; a hidden folder further up does not make the name hidden.
  EXPECT_TRUE(IsHiddenName("a/.b"));
  EXPECT_FALSE(IsHiddenName(".a/b"));
}

TEST_F(FilesTest, ReadsOnlyVisibleRegularFiles) {
  Put(Path("file"), "bytes");
  Put(Path(".hidden"), "bytes");
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  const FileRead read = ReadVisibleFile(Path("file"), 100);
  EXPECT_EQ(read.status, FileRead::Status::kRead);
  EXPECT_EQ(std::string(read.bytes.begin(), read.bytes.end()), "bytes");
  // The file holds 5 bytes, one over the limit; it is reported as too large rather than cut short.
  EXPECT_EQ(ReadVisibleFile(Path("file"), 4).status, FileRead::Status::kTooLarge);
  // An ordinary blocking open of a FIFO waits for a writer, so this would hang if the kind were
  // not considered. The empty name stands for the test folder, which is no regular file either.
  for (const char* name : {".hidden", "fifo", "missing", ""}) {
    EXPECT_EQ(ReadVisibleFile(Path(name), 100).status, FileRead::Status::kNotFound) << name;
  }
}

TEST_F(FilesTest, NeverReplaceWritesANewFileAndLeavesWhatIsThere) {
  EXPECT_EQ(Write(Path("new"), "content", WriteMode::kNeverReplace), 0);
  EXPECT_EQ(Get(Path("new")), "content");
  EXPECT_EQ(Write(Path("new"), "other", WriteMode::kNeverReplace), 58);
  EXPECT_EQ(Get(Path("new")), "content");
  fs::create_symlink(Path("nothing"), Path("dangling"));
  // A dangling link still occupies its name. Following it would create "nothing", which the next
  // line rules out.
  EXPECT_EQ(Write(Path("dangling"), "x", WriteMode::kNeverReplace), 58);
  EXPECT_FALSE(fs::exists(Path("nothing")));
  fs::create_directory(Path("folder"));
  EXPECT_EQ(Write(Path("folder"), "x", WriteMode::kNeverReplace), 75);
  EXPECT_EQ(Entries(), 3u);  // no temporary left
  struct stat st;
  ASSERT_EQ(stat(Path("new").c_str(), &st), 0);
  // The mask can be read only by setting it, so it is put back at once; it applies to the whole
  // process.
  const mode_t mask = umask(0);
  umask(mask);
  // The new file must have the mode an ordinary create would give, such as 0644 under mask 022,
  // and not the 0600 of a typical private temporary.
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST_F(FilesTest, ReplaceSwapsFilesAndLinksButNeverWhatIsNotAFile) {
  Put(Path("old"), "old content");
  EXPECT_EQ(Write(Path("old"), "new", WriteMode::kReplace), 0);
  EXPECT_EQ(Get(Path("old")), "new");
  // A link at the name is replaced as a link; the file it pointed to keeps its bytes.
  Put(Path("target"), "kept");
  fs::create_symlink(Path("target"), Path("link"));
  EXPECT_EQ(Write(Path("link"), "written", WriteMode::kReplace), 0);
  EXPECT_FALSE(fs::is_symlink(Path("link")));
  EXPECT_EQ(Get(Path("link")), "written");
  EXPECT_EQ(Get(Path("target")), "kept");
  fs::create_directory(Path("folder"));
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  const int socket_fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = Path("sock");
  // The path has to fit with a terminating NUL, which comes from the zeroed structure because
  // copy() adds none.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  for (const char* name : {"folder", "fifo", "sock"}) {
    EXPECT_EQ(Write(Path(name), "x", WriteMode::kReplace), 75) << name;
  }
  // Closing a bound socket leaves its name in the folder, so the checks below still find it.
  close(socket_fd);
  EXPECT_TRUE(fs::is_fifo(Path("fifo")));
  EXPECT_TRUE(fs::is_socket(Path("sock")));
  EXPECT_EQ(Entries(), 6u);  // old, target, link, folder, fifo, sock: no temporary left
  // A device is not a file to swap either; a rename over it would replace the device node itself.
  EXPECT_EQ(Write("/dev/null", "x", WriteMode::kReplace), 75);
}

TEST_F(FilesTest, BadNamesAndMissingFoldersFailWithTheirNumbers) {
  for (const WriteMode mode : {WriteMode::kNeverReplace, WriteMode::kReplace}) {
    EXPECT_EQ(Write("", "x", mode), 52);
    // A trailing slash leaves no file name, so this counts as a bad name (52) and not as a missing
    // folder (76), although "folder" does not exist here.
    EXPECT_EQ(Write(Path("folder/"), "x", mode), 52);
    EXPECT_EQ(Write(Path(std::string("a\0b", 3)), "x", mode), 52);
    EXPECT_EQ(Write(Path("missing/file"), "x", mode), 76);
    Put(Path("plain"), "x");
    EXPECT_EQ(Write(Path("plain/file"), "x", mode), 76);
  }
  // An errno value with its failure number under the default access and under kCreate. Only ENOENT
  // differs: 53 when opening, but 76 when creating, where it is the folder that is missing.
  struct Mapping {
    int error;
    int32_t open, create;
  };
  const Mapping mappings[] = {{ENOENT, 53, 76},      {ENOTDIR, 76, 76}, {EEXIST, 58, 58},
                              {ENOSPC, 61, 61},      {EMFILE, 67, 67},  {EACCES, 70, 70},
                              {EROFS, 70, 70},       {EIO, 57, 57},     {EISDIR, 75, 75},
                              {ENAMETOOLONG, 75, 75}};
  for (const Mapping& m : mappings) {
    EXPECT_EQ(FailureOf(m.error).number(), m.open) << m.error;
    EXPECT_EQ(FailureOf(m.error, Access::kCreate).number(), m.create) << m.error;
  }
}

TEST_F(FilesTest, AnEmptyContentIsAnEmptyFile) {
  // With no bytes to write, the file must still come into being.
  EXPECT_EQ(Write(Path("empty"), "", WriteMode::kNeverReplace), 0);
  EXPECT_EQ(fs::file_size(Path("empty")), 0u);
}

}  // namespace
}  // namespace pictora::files
