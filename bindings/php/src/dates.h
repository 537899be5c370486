// Automation dates (VT_DATE): days since 1899-12-30 with the time of day as the fraction,
// earlier dates negative with a positive time (sign and magnitude), from the year 100 to
// 9999, read and made as local time by the date functions.
#pragma once

#include <optional>
#include <string>

namespace pictora::php {

struct DateParts {
  int year, month, day, hour, minute, second;
};

inline constexpr double kMinDate = -657434.0;         // 100-01-01
inline constexpr double kMaxDate = 2958465.99999999;  // 9999-12-31 23:59:59

// The calendar parts, to the nearest second; nullopt outside the years 100 to 9999.
std::optional<DateParts> DateToParts(double date);
double PartsToDate(const DateParts& parts);
// As an English (United States) system shows it: "1/2/2027 3:04:05 PM", the date alone at
// midnight, the time alone on day 0.
std::string FormatDate(double date);

}  // namespace pictora::php
