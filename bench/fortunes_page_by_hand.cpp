// examples/fortunes/fortunes_page.cpp with the page's serializer calls written by hand instead of
// through the generated headers, all else alike: the other side of the compile-time comparison in
// bench/run_fortunes.sh. It is compiled, never linked.
#include "fortunes_page.h"

#include <algorithm>
#include <utility>

#include <tamro/html_serializer.h>

namespace fortunes {

std::vector<fortune> page_rows(std::vector<fortune> read) {
  read.push_back({0, added_message});
  // std::string compares as unsigned bytes, whatever the locale.
  std::sort(read.begin(), read.end(),
            [](const fortune& left, const fortune& right) { return left.message < right.message; });
  return read;
}

void render_fortunes_page(const std::vector<fortune>& rows, std::string& page) {
  page.clear();
  auto serialize = tamro::make_html_serializer(tamro::in_place_string{page});
  serialize.text("<!DOCTYPE html><html><head><title>");
  serialize.text("Fortunes");
  serialize.text("</title></head><body>");
  serialize.text("<table><tr><th>id</th><th>message</th></tr>");
  for (const auto& row : rows) {
    serialize.text("<tr><td>");
    serialize.escape(row.id);
    serialize.text("</td><td>");
    serialize.escape(row.message);
    serialize.text("</td></tr>");
  }
  serialize.text("</table>");
  serialize.text("</body></html>");
}

} // namespace fortunes
