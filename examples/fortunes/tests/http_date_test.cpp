// Tests of the IMF-fixdate of the Date header.
#include <gtest/gtest.h>

#include "http_date.h"

namespace {

TEST(http_date, writes_the_fixed_form_in_gmt) {
  struct row {
    std::time_t moment;
    const char* expected;
  };
  // The rows cover the epoch itself, a day and an hour that need a leading zero, the leap day of a
  // century year, and the last second of a year.
  const row rows[] = {
      {0, "Thu, 01 Jan 1970 00:00:00 GMT"},
      {784111777, "Sun, 06 Nov 1994 08:49:37 GMT"},
      {951782400, "Tue, 29 Feb 2000 00:00:00 GMT"},
      {1830297599, "Fri, 31 Dec 2027 23:59:59 GMT"},
  };
  for (const row& each : rows) {
    EXPECT_EQ(each.expected, fortunes::http_date(each.moment)) << each.moment;
  }
}

} // namespace
