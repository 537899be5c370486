// The one currency of failures: a number and a description, thrown where a step cannot
// complete and trapped by the caller that reports it (a method frame, a notice).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace pictora {

// Failure numbers as scripts see them. File failures use the script host's numbers;
// the encoder's own failures all carry number 1 with an English description.
enum class FailureCode : int32_t {
  kEncoder = 1,
  kInvalidCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kSubscriptOutOfRange = 9,
  kDivisionByZero = 11,
  kTypeMismatch = 13,
  kBadFileName = 52,
  kFileNotFound = 53,
  kDeviceIo = 57,
  kFileExists = 58,
  kDiskFull = 61,
  kTooManyFiles = 67,
  kPermissionDenied = 70,
  kPathAccess = 75,
  kPathNotFound = 76,
  kNoObject = 91,
  kInvalidPicture = 481,  // a file that holds no picture we read
  kCannotCreateObject = 429,
  kNoSuchMember = 438,
  kNoNamedArgument = 448,
  kWrongArgumentCount = 450,
};

// The standard description of a failure number ("" for numbers without one).
const char* DescriptionOf(FailureCode code);

class Failure : public std::runtime_error {
 public:
  // A failure with the standard description of its number.
  explicit Failure(FailureCode code);
  Failure(int32_t number, std::string description);

  int32_t number() const { return number_; }
  const std::string& description() const { return description_; }
  // "number:description", the form a method frame stores in its error text.
  std::string ErrorText() const;

 private:
  int32_t number_;
  std::string description_;
};

}  // namespace pictora
