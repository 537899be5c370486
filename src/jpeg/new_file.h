// Writing a stream to a new file: never over an existing file, never leaving a partial one.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace pictora::jpeg {

// The early tests of a save: 1 for an empty name, 2 when a file of that name exists or the
// test itself fails (a malformed name); 0 when the name is free. Folders do not count.
int32_t CheckNewFileName(const std::string& path);

// Writes the bytes to a temporary file in the target's folder and moves it to `path` only
// when complete, failing (and removing the temporary file) if a file of that name
// appeared meanwhile. File failures are thrown with their numbers; a missing folder is 76.
void WriteNewFile(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace pictora::jpeg
