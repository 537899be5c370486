// English explanations of the component's messages, kept beside them: ErrorInfo(), every
// failure description and every notice stay in the component's own words, and a host that
// wants to tell a person what went wrong and why looks the words up here.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pictora::component {

struct Explanation {
  int32_t number;            // the failure number; 0 for a fixed message or a notice
  std::string_view message;  // the words as the component reports them (a description,
                             // a fixed message, a notice); empty for a number alone
  std::string_view member;   // the member whose particular causes these are; empty: any
  std::string_view english;
};

// The whole table, in the order a person reads it: the fixed messages and notices, then
// the failure numbers with their descriptions, then the causes particular to a member.
std::span<const Explanation> Explanations();

// The English for one of the component's messages: an error text ("6:溢出"), a bare
// description ("溢出"), a number as text ("6"), a fixed message (also when OutputSpic has
// appended it to an older text), or a notice ("9 - 下标越界"). With `member`, the member
// that reported it, a cause particular to that member is told instead of the general one.
// Empty when the text is none of the component's messages.
std::string Explain(std::string_view message, std::string_view member = {});
std::string Explain(int32_t number, std::string_view member = {});

}  // namespace pictora::component
