#include "jpeg/new_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "base/failure.h"

namespace pictora::jpeg {
namespace {

// The folder part of a path ("./" for a bare name), with its separator.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// Creates a new hidden file with a random name in the folder, with the permissions a new
// file gets (0666 less the process's mask). Returns the descriptor or -1 with errno set.
int CreateTemporary(const std::string& folder, std::string& name) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = folder + ".pictora-";
    for (int i = 0; i < 12; ++i) name += kDigits[random() % 36];
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

[[noreturn]] void ThrowFileFailure(int error) {
  // Creating a file in a folder that does not exist is "path not found", not "file not found".
  if (error == ENOENT || error == ENOTDIR) throw Failure(FailureCode::kPathNotFound);
  throw FileFailure(error);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Moves `from` to `to` unless `to` exists. Returns 0 or the errno of the failure.
int MoveWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the no-replace rename: a hard link fails just as well on an
  // existing name.
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  unlink(from.c_str());
  return 0;
}

int WriteAll(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(n);
  }
  return fdatasync(fd) == 0 ? 0 : errno;
}

}  // namespace

int32_t CheckNewFileName(const std::string& path) {
  if (path.empty()) return 1;
  if (path.find('\0') != std::string::npos) return 2;
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    // A link is followed; one that leads nowhere still holds the name.
    if (!S_ISLNK(st.st_mode)) return S_ISDIR(st.st_mode) ? 0 : 2;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
    return 2;
  }
  return errno == ENOENT || errno == ENOTDIR ? 0 : 2;
}

void WriteNewFile(const std::string& path, std::span<const uint8_t> bytes) {
  std::string temporary;
  const int fd = CreateTemporary(FolderOf(path), temporary);
  if (fd < 0) ThrowFileFailure(errno);
  int error = WriteAll(fd, bytes);
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0) error = MoveWithoutReplacing(temporary, path);
  if (error == 0) return;
  unlink(temporary.c_str());
  if (error == EEXIST && IsDirectory(path)) throw Failure(FailureCode::kPathAccess);
  ThrowFileFailure(error);
}

}  // namespace pictora::jpeg
