// ReadFileBytes and the notices of what a load found.
#include "platform/files.h"

#include <cstdint>
#include <cstring>

#include "base/failure.h"
#include "base/notice.h"
#include "facade/picture_loading.h"

namespace pictora::facade {
namespace {

void ReportFailure(const Failure& failure) { ReportNotice(FailureNotice(failure)); }

}  // namespace

std::string FailureNotice(const Failure& failure) {
  return std::to_string(failure.number()) + " - " + failure.description();
}

namespace {

// Why a path gave no bytes although nothing failed: what is (not) there.
std::string NothingReadAt(const std::string& path) {
  if (path.empty()) return "no file name given";
  int error;
  // error has no value yet, so just the kFailed case may read it.
  switch (files::KindOfPath(path, &error)) {
    case files::PathKind::kDirectory:
      return "a folder";
    case files::PathKind::kSystem:
      return "not a regular file";
    case files::PathKind::kRegular:
      return "a hidden file";  // found, but its name starts with "."
    case files::PathKind::kFailed:
      return std::string("not readable (") + std::strerror(error) + ")";
    // A path reported as a link gets the same words as a missing one.
    case files::PathKind::kMissing:
    case files::PathKind::kLink:
      break;
  }
  return "not found";
}

}  // namespace

// An ordinary miss returns its reason without a notice, while a file too large, unreadable or
// empty also reports a numbered failure. Nothing is thrown on for these outcomes; the caller
// learns of them from the problem text.
FileBytes ReadFileBytesWithReason(const std::string& path) {
  files::FileRead read = files::ReadPictureFile(path);
  switch (read.status) {
    case files::FileRead::Status::kNotFound:
      return {ByteArray(), NothingReadAt(path)};
    case files::FileRead::Status::kTooLarge:
      ReportFailure(Failure(FailureCode::kOutOfMemory));
      return {ByteArray(), "too large (2 GiB or more)"};
    case files::FileRead::Status::kFailed:
      ReportFailure(files::FailureOf(read.error));
      return {ByteArray(), std::string("not readable (") + std::strerror(read.error) + ")"};
    case files::FileRead::Status::kRead:
      break;
  }
  // An array of length 0 cannot be made: bounds 0 to -1 are out of range.
  if (read.bytes.empty()) {
    ReportFailure(Failure(FailureCode::kSubscriptOutOfRange));
    return {ByteArray(), "empty"};
  }
  // The empty problem is the sign of success that LoadSoucePic and LoadImgMarkPic test. Moving the
  // bytes spares a copy of what may be a very large file.
  return {ByteArray(std::move(read.bytes)), ""};
}

ByteArray ReadFileBytes(const std::string& path) { return ReadFileBytesWithReason(path).bytes; }

std::string LoadNotice(std::string_view method, const std::string& path,
                       const std::string& problem) {
  std::string quoted;
  for (const char c : path) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the test for control
    // characters. The cast keeps them out of it, so UTF-8 names stay readable.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      constexpr char kHex[] = "0123456789abcdef";
      // The high four bits give the first digit and the low four the second: a line feed, 0x0A,
      // gives 0 and 10, written as \x0a.
      quoted += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
    } else {
      quoted += c;
    }
  }
  return std::string(method) + ": cannot load \"" + quoted + "\": " + problem;
}

}  // namespace pictora::facade
