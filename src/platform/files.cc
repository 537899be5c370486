#include "platform/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <random>

namespace pictora::files {
namespace {

PathKind KindOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return PathKind::kDirectory;
  if (S_ISLNK(st.st_mode)) return PathKind::kLink;
  return S_ISREG(st.st_mode) ? PathKind::kRegular : PathKind::kSystem;
}

PathKind Lookup(const std::string& path, int* error, bool follow_links) {
  *error = 0;
  if (path.empty()) return PathKind::kMissing;
  if (path.find('\0') != std::string::npos) {
    *error = EINVAL;
    return PathKind::kFailed;
  }
  struct stat st;
  if ((follow_links ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return PathKind::kMissing;
    *error = errno;
    return PathKind::kFailed;
  }
  return KindOf(st);
}

FileRead Failed(int error) {
  FileRead r;
  r.status = FileRead::Status::kFailed;
  r.error = error;
  return r;
}

// Reads exactly bytes.size() bytes; 0 or the errno (EIO when the file ended early).
int ReadAll(int fd, std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;  // the file shrank while it was read
    done += static_cast<size_t>(n);
  }
  return 0;
}

// Writes every byte and flushes the data to the device; 0 or the errno.
int WriteAll(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    done += static_cast<size_t>(n);
  }
  return fdatasync(fd) == 0 ? 0 : errno;
}

// The folder part of a path ("." for a bare name), and the folder with its separator.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}
std::string FolderPrefix(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A fresh hidden name in the target's folder for a temporary file.
std::string TemporaryName(const std::string& path) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::string name = FolderPrefix(path) + ".pictora-";
  for (int i = 0; i < 12; ++i) name += kDigits[random() % 36];
  return name;
}

// Gives the unnamed file `fd` the name `name`; 0 or the errno (EEXIST when it is taken).
int LinkUnnamed(int fd, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return errno;
  // No /proc: linking by descriptor works where the process may do it.
  if (linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  return errno;
}

// Links the unnamed file under a fresh temporary name; 0 or the errno.
int LinkUnderTemporaryName(int fd, const std::string& path, std::string* temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temporary = TemporaryName(path);
    const int error = LinkUnnamed(fd, *temporary);
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

// Moves a named temporary to `path`, without replacing anything in kNeverReplace mode.
int MoveIntoPlace(const std::string& temporary, const std::string& path, WriteMode mode) {
  if (mode == WriteMode::kReplace) return rename(temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
  if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the no-replace rename: a hard link fails just as well on an
  // existing name.
  if (link(temporary.c_str(), path.c_str()) != 0) return errno;
  unlink(temporary.c_str());
  return 0;
}

// The unnamed file's way: write, flush, link. 0 or the errno; `*unsupported` when the
// folder's file system has no unnamed files.
int WriteUnnamed(const std::string& path, std::span<const uint8_t> bytes, WriteMode mode,
                 bool* unsupported) {
  *unsupported = false;
  const int fd = open(FolderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    // EISDIR: a kernel that does not know O_TMPFILE; EOPNOTSUPP: a file system without it.
    *unsupported = errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL;
    return errno;
  }
  int error = WriteAll(fd, bytes);
  if (error == 0 && mode == WriteMode::kNeverReplace) {
    error = LinkUnnamed(fd, path);
  } else if (error == 0) {
    std::string temporary;
    error = LinkUnderTemporaryName(fd, path, &temporary);
    if (error == 0) {
      error = MoveIntoPlace(temporary, path, mode);
      if (error != 0) unlink(temporary.c_str());
    }
  }
  if (close(fd) != 0 && error == 0) error = errno;
  return error;
}

// The named temporary's way, for file systems without unnamed files.
int WriteNamed(const std::string& path, std::span<const uint8_t> bytes, WriteMode mode) {
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = TemporaryName(path);
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && (errno != EEXIST || attempt == 100)) return errno;
  }
  int error = WriteAll(fd, bytes);
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0) error = MoveIntoPlace(temporary, path, mode);
  if (error != 0) unlink(temporary.c_str());
  return error;
}

}  // namespace

PathKind KindOfPath(const std::string& path, int* error) { return Lookup(path, error, true); }

PathKind KindOfEntry(const std::string& path, int* error) { return Lookup(path, error, false); }

bool IsHiddenName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  return start < path.size() && path[start] == '.';
}

FileRead ReadVisibleFile(const std::string& path, size_t max_bytes) {
  int error;
  const PathKind kind = KindOfPath(path, &error);
  if (kind == PathKind::kFailed) return Failed(error);
  if (kind != PathKind::kRegular || IsHiddenName(path)) return {};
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
      const int read_error = ReadAll(fd, result.bytes);
      if (read_error != 0) {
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

FileRead ReadPictureFile(const std::string& path) { return ReadVisibleFile(path, INT32_MAX); }

Failure FailureOf(int error, Access access) {
  switch (error) {
    case ENOENT:
      return Failure(access == Access::kCreate ? FailureCode::kPathNotFound
                                               : FailureCode::kFileNotFound);
    case EEXIST:
      return Failure(FailureCode::kFileExists);
    case ENOSPC:
    case EDQUOT:
      return Failure(FailureCode::kDiskFull);
    case EMFILE:
    case ENFILE:
      return Failure(FailureCode::kTooManyFiles);
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return Failure(FailureCode::kPermissionDenied);
    case ENOTDIR:
      return Failure(FailureCode::kPathNotFound);
    case EINVAL:
      return Failure(FailureCode::kBadFileName);
    case ENOMEM:
      return Failure(FailureCode::kOutOfMemory);
    case EIO:
      return Failure(FailureCode::kDeviceIo);
    default:
      return Failure(FailureCode::kPathAccess);  // a directory, a name too long, ...
  }
}

void WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes, WriteMode mode) {
  if (path.empty() || path.back() == '/' || path.find('\0') != std::string::npos) {
    throw Failure(FailureCode::kBadFileName);
  }
  int error;
  const PathKind entry = KindOfEntry(path, &error);
  if (entry == PathKind::kDirectory) throw Failure(FailureCode::kPathAccess);
  if (mode == WriteMode::kReplace && entry == PathKind::kSystem)
    throw Failure(FailureCode::kPathAccess);
  bool unsupported;
  error = WriteUnnamed(path, bytes, mode, &unsupported);
  if (unsupported) error = WriteNamed(path, bytes, mode);
  if (error == 0) return;
  // A folder that appeared at the name meanwhile (rename and link both refuse it).
  int lookup_error;
  if ((error == EEXIST || error == EISDIR) &&
      KindOfPath(path, &lookup_error) == PathKind::kDirectory) {
    throw Failure(FailureCode::kPathAccess);
  }
  throw FailureOf(error, Access::kCreate);
}

}  // namespace pictora::files
