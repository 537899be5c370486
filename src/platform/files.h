// Files as the component finds, reads and writes them.
//
// Paths are UTF-8 and taken literally (no wildcards). A name starting with "." is hidden.
// Anything that is not a regular file after following links (FIFO, device, socket) is a
// "system" file: it is never opened. A path holding a NUL byte would name another file, so
// it is refused wherever a path is taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/failure.h"

namespace pictora::files {

// What a path names. Missing: nothing there (also when a folder on the way is missing).
// Failed: the lookup itself failed (`*error` holds errno), for example a name too long or a
// path holding a NUL byte (EINVAL).
enum class PathKind { kMissing, kDirectory, kRegular, kSystem, kLink, kFailed };
// After following links (never kLink; a link that leads nowhere is kMissing).
PathKind KindOfPath(const std::string& path, int* error);
// The entry itself, without following a link at the end of the path (kLink for a link).
PathKind KindOfEntry(const std::string& path, int* error);
bool IsHiddenName(const std::string& path);

struct FileRead {
  enum class Status { kRead, kNotFound, kTooLarge, kFailed } status = Status::kNotFound;
  std::vector<uint8_t> bytes;
  int error = 0;  // errno for kFailed
};
// Reads a regular, visible file whole with one read into one buffer. Hidden and system
// files and directories are kNotFound; a file of more than `max_bytes` is kTooLarge and
// not read. The file is opened without blocking and checked again once open, so a FIFO
// put in its place meanwhile is never waited on.
FileRead ReadVisibleFile(const std::string& path, size_t max_bytes);
// The one size rule for a picture file, read whole by every path that takes one: a
// script's byte array has 32-bit bounds, so a file of 2 GiB or more is kTooLarge at once,
// never read.
FileRead ReadPictureFile(const std::string& path);

// The one mapping from the errno of a failed file call to the failure a script sees
// (EEXIST 58, ENOSPC 61, EACCES 70, ENOTDIR 76, anything unlisted 75, ...). Looking a file
// up or opening it, ENOENT is "file not found" (53); creating one, it means the folder is
// missing: "path not found" (76).
enum class Access { kOpen, kCreate };
Failure FailureOf(int error, Access access = Access::kOpen);

enum class WriteMode {
  // The name must be free: anything at it (a file, a folder, a link even to nothing) makes
  // the write fail with 58, or 75 for a folder, and stays as it was.
  kNeverReplace,
  // A regular file or a symbolic link at the name is replaced (the link itself, not what
  // it points to). A folder, FIFO, socket or device there is never replaced: 75.
  kReplace,
};

// Writes `bytes` as the whole content of the file `path`, so that no reader ever sees a
// partial file: the content is written and flushed (fdatasync) into an unnamed file in the
// target's folder (O_TMPFILE), which then gets its name: linkat for kNeverReplace, and for
// kReplace linkat under a fresh temporary name and rename over the target. Only where the
// file system has no unnamed files is a named temporary file written instead. A process
// killed midway leaves at most a hidden temporary ".pictora-*" from the instant between
// link and rename. The new file has the permissions of a new file (0666 less the umask).
// Throws the file Failure: 52 for an empty or malformed name (ending in "/"), 76 for a
// missing folder, as above for what is at the name, else FailureOf(errno, kCreate).
void WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes, WriteMode mode);

}  // namespace pictora::files
