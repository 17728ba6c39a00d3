// Reads the rows out of lines of the form: INSERT INTO Fortune (id, message) VALUES (ID, 'MESSAGE');
#include "fortunes_rows.h"

#include <cstdlib>
#include <fstream>

#include "fortunes_page.h"

namespace fortunes_bench {

std::vector<fortunes::fortune> read_page_rows(const std::string& path) {
  std::ifstream sql(path);
  std::vector<fortunes::fortune> rows;
  const std::string values = "VALUES (";
  std::string line;
  while (std::getline(sql, line)) {
    const std::size_t at = line.find(values);
    const std::size_t quote = line.find(", '", at);
    const std::size_t end = line.rfind("');");
    if (line.rfind("INSERT INTO Fortune", 0) != 0 || at == std::string::npos || quote == std::string::npos ||
        end == std::string::npos || end < quote) {
      continue;
    }
    fortunes::fortune row{std::atoll(line.c_str() + at + values.size()), ""};
    // A quote inside the message is written twice.
    for (std::size_t from = quote + 3; from < end; ++from) {
      row.message += line[from];
      if (line[from] == '\'') {
        ++from;
      }
    }
    rows.push_back(std::move(row));
  }
  return rows.empty() ? rows : fortunes::page_rows(std::move(rows));
}

} // namespace fortunes_bench
