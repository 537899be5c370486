// The module routines every method of Resize uses for files and pictures: a whole file
// into a byte array, a byte array into a picture object, and the existence test and
// deletion done before every JPEG file is written.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/byte_array.h"
#include "base/failure.h"
#include "platform/picture.h"

namespace pictora::facade {

// The whole file as bytes. A path that names no visible regular file (missing, hidden, a
// directory, a FIFO or device) gives an unallocated array with no notice. A file that
// cannot be read, or is empty (failure 9), gives an unallocated array and the notice
// "<number> - <description>". Never fails outward.
ByteArray ReadFileBytes(const std::string& path);

// ReadFileBytes with the reason it gave no bytes, in words for a person: "not found", "a
// folder", "a hidden file", "not a regular file", "not readable (<system message>)",
// "empty", "too large" or "no file name given"; empty when the bytes were read.
struct FileBytes {
  ByteArray bytes;
  std::string problem;
};
FileBytes ReadFileBytesWithReason(const std::string& path);

// The notice a loading method adds when it got no bytes: `<method>: cannot load "<path>":
// <problem>`. Control characters in the path are written as \xNN, so that a path cannot
// forge a line of the log the notice goes to.
std::string LoadNotice(std::string_view method, const std::string& path,
                       const std::string& problem);

// A picture object from the bytes of a picture file, or nullptr. An unallocated array
// gives the notice "You must pass a non-empty byte array to this function!"; bytes that
// are no picture give nullptr with no notice. Never fails outward.
picture::PicturePtr PictureFromBytes(const ByteArray& bytes);
// The same for an array held in shared ownership (null counts as unallocated): the picture
// shares its bytes instead of copying them, and its decoded pixels with `kept` as
// `keeping` says.
picture::PicturePtr PictureFromBytes(const std::shared_ptr<const ByteArray>& bytes,
                                     const std::shared_ptr<picture::KeptPixels>& kept,
                                     picture::Keeping keeping);

// The notice text of an absorbed failure: "<number> - <description>".
std::string FailureNotice(const Failure& failure);

}  // namespace pictora::facade
