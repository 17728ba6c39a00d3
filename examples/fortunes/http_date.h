// The date of an HTTP response header, in the IMF-fixdate form.
//
//   fortunes::http_date(784111777)   // "Sun, 06 Nov 1994 08:49:37 GMT"
#pragma once

#include <ctime>
#include <string>

namespace fortunes {

// The moment, in seconds since the epoch, as an IMF-fixdate in GMT.
std::string http_date(std::time_t moment);

} // namespace fortunes
