/*
 * Gives each failure number its standard description and builds the exception that carries both. A
 * Failure made from a code looks its text up in DescriptionOf, while one made from a number and a
 * text keeps them as given.
 */
#include "base/failure.h"

namespace pictora {

const char* DescriptionOf(FailureCode code) {
  switch (code) {
    case FailureCode::kInvalidCall:
      return "无效的过程调用或参数";
    case FailureCode::kOverflow:
      return "溢出";
    case FailureCode::kOutOfMemory:
      return "内存溢出";
    case FailureCode::kSubscriptOutOfRange:
      return "下标越界";
    case FailureCode::kDivisionByZero:
      return "除数为零";
    case FailureCode::kTypeMismatch:
      return "类型不匹配";
    case FailureCode::kBadFileName:
      return "文件名或文件号错误";
    case FailureCode::kFileNotFound:
      return "文件未找到";
    case FailureCode::kDeviceIo:
      return "设备 I/O 错误";
    case FailureCode::kFileExists:
      return "文件已存在";
    case FailureCode::kDiskFull:
      return "磁盘已满";
    case FailureCode::kTooManyFiles:
      return "文件太多";
    case FailureCode::kPermissionDenied:
      return "拒绝的权限";
    case FailureCode::kPathAccess:
      return "路径/文件访问错误";
    case FailureCode::kPathNotFound:
      return "路径未找到";
    case FailureCode::kNoObject:
      return "对象变量或 With 块变量未设置";
    case FailureCode::kInvalidPicture:
      return "无效图片";
    case FailureCode::kCannotCreateObject:
      return "ActiveX 部件不能创建对象";
    case FailureCode::kNoSuchMember:
      return "对象不支持该属性或方法";
    case FailureCode::kNoNamedArgument:
      return "找不到命名参数";
    case FailureCode::kWrongArgumentCount:
      return "错误的参数个数或无效的属性赋值";
    // The encoder's failures share number 1, so no single text fits; their throwers pass a
    // description of their own.
    case FailureCode::kEncoder:
      return "";
  }
  // Reached when a number that is no enumerator was cast to FailureCode.
  return "";
}

Failure::Failure(FailureCode code) : Failure(static_cast<int32_t>(code), DescriptionOf(code)) {}

// The base is built before the members, so it copies description before the move empties it.
// what() thus reads like ErrorText(), as in "11:除数为零".
Failure::Failure(int32_t number, std::string description)
    : std::runtime_error(std::to_string(number) + ":" + description),
      number_(number),
      description_(std::move(description)) {}

std::string Failure::ErrorText() const { return std::to_string(number_) + ":" + description_; }

}  // namespace pictora
