// The rows of the page and its rendering with the runtime's HTML serializer.
#include "fortunes_page.h"

#include <algorithm>
#include <utility>

#include <tamro/html_serializer.h>

#include "templates/fortunes_page.h"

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
  fortunes::fortunes_page(rows, serialize).render();
}

} // namespace fortunes
