/*
 * Translates between automation dates, calendar parts and display text. Both directions go through
 * a count of days from 1970-01-01, while the time of day is handled separately as a magnitude.
 * That split matters before day 0, where the fraction still runs forward from midnight although
 * the number is negative.
 */
#include "dates.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace pictora::php {
namespace {

constexpr int64_t kDay0FromUnixEpoch = -25569;  // 1899-12-30 in days from 1970-01-01

// Days from 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // January and February count as the end of the previous year, which puts the leap day last.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first to get the floor.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Gives the day within a year starting in March: March 1 is 0 and April 1 is (153 + 2) / 5 = 31.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, DateParts& parts) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  parts.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  parts.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Undoes the March-based year for January and February.
  parts.year = static_cast<int>(yoe + era * 400 + (parts.month <= 2));
}

}  // namespace

std::optional<DateParts> DateToParts(double date) {
  if (!(date >= kMinDate && date <= kMaxDate)) return std::nullopt;
  // Truncating, not flooring, keeps sign and magnitude apart: -1.25 is day -1 with 0.25 of a day,
  // 1899-12-29 at 06:00.
  const double whole = std::trunc(date);
  auto seconds = static_cast<int64_t>(std::llround(std::fabs(date - whole) * 86400.0));
  int64_t days = static_cast<int64_t>(whole) + kDay0FromUnixEpoch;
  if (seconds >= 86400) {  // rounded up to the next midnight
    seconds -= 86400;
    ++days;
  }
  DateParts parts{};
  CivilFromDays(days, parts);
  parts.hour = static_cast<int>(seconds / 3600);
  parts.minute = static_cast<int>(seconds / 60 % 60);
  parts.second = static_cast<int>(seconds % 60);
  return parts;
}

double PartsToDate(const DateParts& p) {
  const auto day = static_cast<double>(DaysFromCivil(p.year, p.month, p.day) - kDay0FromUnixEpoch);
  const double time = (p.hour * 3600.0 + p.minute * 60.0 + p.second) / 86400.0;
  // Mirrors DateToParts, so 06:00 on day -1 gives -1.25 rather than -0.75.
  return day >= 0 ? day + time : day - time;
}

std::string FormatDate(double date) {
  const std::optional<DateParts> p = DateToParts(date);
  if (!p) return {};
  char text[64];
  std::string out;
  const bool has_time = p->hour || p->minute || p->second;
  // Midnight on day 0 still prints its date, 12/30/1899, so the result is not left blank.
  if (!has_time || std::trunc(date) != 0) {
    std::snprintf(text, sizeof text, "%d/%d/%d", p->month, p->day, p->year);
    out = text;
  }
  if (has_time) {
    // Hours 0 and 12 both show as 12, and 15 shows as 3.
    const int hour12 = p->hour % 12 == 0 ? 12 : p->hour % 12;
    std::snprintf(text, sizeof text, "%s%d:%02d:%02d %s", out.empty() ? "" : " ", hour12, p->minute,
                  p->second, p->hour < 12 ? "AM" : "PM");
    out += text;
  }
  return out;
}

}  // namespace pictora::php
