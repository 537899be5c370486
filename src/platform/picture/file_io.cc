/*
 * Classifies paths and reads whole regular files into memory, up to a size cap. ReadVisibleFile
 * filters by path first, then checks the opened descriptor again, since the path may name
 * something else by then. Errors travel as errno values in the result.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "platform/picture.h"

namespace pictora::picture {
namespace {

PathKind KindOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return PathKind::kDirectory;
  return S_ISREG(st.st_mode) ? PathKind::kRegular : PathKind::kSystem;
}

FileRead Failed(int error) {
  FileRead r;
  r.status = FileRead::Status::kFailed;
  r.error = error;
  return r;
}

}  // namespace

PathKind KindOfPath(const std::string& path, int* error) {
  *error = 0;
  if (path.empty()) return PathKind::kMissing;
  // A NUL byte would cut the path short and name another file.
  if (path.find('\0') != std::string::npos) {
    *error = EINVAL;
    return PathKind::kFailed;
  }
  struct stat st;
  // stat follows symbolic links, so a link counts as its target and a dangling one as missing.
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return PathKind::kMissing;
    *error = errno;
    return PathKind::kFailed;
  }
  return KindOf(st);
}

bool IsHiddenName(const std::string& path) {
  // Only the last component counts: "/a/.b" is hidden, "/.a/b" is not, nor is a path ending in a
  // slash.
  const size_t slash = path.find_last_of('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  return start < path.size() && path[start] == '.';
}

FileRead ReadVisibleFile(const std::string& path, size_t max_bytes) {
  int error;
  const PathKind kind = KindOfPath(path, &error);
  if (kind == PathKind::kFailed) return Failed(error);
  if (kind != PathKind::kRegular || IsHiddenName(path)) return {};
  // Without O_NONBLOCK, a FIFO put in place after the lookup would block here until a writer
  // appeared.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Failed(errno);
  FileRead result;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    result = Failed(errno);
  } else if (KindOf(st) != PathKind::kRegular) {
    result = {};  // replaced by something else since the lookup
  } else if (static_cast<uint64_t>(st.st_size) > max_bytes) {
    result.status = FileRead::Status::kTooLarge;
  } else {
    try {
      result.bytes.resize(static_cast<size_t>(st.st_size));
      size_t done = 0;
      int read_error = 0;
      while (done < result.bytes.size() && read_error == 0) {
        // A read may return fewer bytes than asked, hence the loop; bytes appended after fstat are
        // not read.
        const ssize_t n = read(fd, result.bytes.data() + done, result.bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) read_error = errno;
        if (n == 0) read_error = EIO;  // the file shrank while it was read
        if (n > 0) done += static_cast<size_t>(n);
      }
      if (read_error != 0) {
        // Replacing the whole result also drops the bytes read so far.
        result = Failed(read_error);
      } else {
        result.status = FileRead::Status::kRead;
      }
    } catch (const std::bad_alloc&) {
      result = Failed(ENOMEM);
    }
  }
  close(fd);
  return result;
}

}  // namespace pictora::picture
