// The rows of the fortunes page, for the rendering benchmark: read from the INSERT lines of
// fortunes.sql, with the row added at request time, sorted as the server sorts them.
#pragma once

#include <string>
#include <vector>

#include "fortune.h"

namespace fortunes_bench {

// The page's 13 rows from the SQL file at path; empty when the file cannot be read.
std::vector<fortunes::fortune> read_page_rows(const std::string& path);

} // namespace fortunes_bench
