// IMF-fixdate: fixed English names of days and months, whatever the locale.
#include "http_date.h"

#include <cstdio>

namespace fortunes {

std::string http_date(std::time_t moment) {
  static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm utc{};
  // Fills this call's own struct; gmtime's shared static result could be overwritten by another
  // connection's thread.
  gmtime_r(&moment, &utc);
  // A four-digit year takes 29 characters and the terminating null.
  char text[32];
  // tm_wday 0 is Sunday and tm_mon 0 January, matching the arrays; tm_year 94 prints as 1994.
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[utc.tm_wday], utc.tm_mday,
                months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

} // namespace fortunes
