// Under --html each value is escaped for its place: the hostile ones stay text in an attribute, a
// URL, an event handler's string or a script's strings.
#include <iostream>
#include <string>
#include <vector>

#include <tamro/html_serializer.h>

#include "page.h"

int main() {
  const std::vector<std::string> values = {
      "\"><script>alert(1)</script>",
      "javascript:alert(1)",
      " \tJaVaScRiPt:alert(1)",
      "'); alert(1); ('",
      "</script><script>alert(1)</script>",
      "${alert(1)}`",
      "trailing backslash \\",
      "line\xE2\x80\xA8separator",
      "https://example.com/?a=1&b=2",
  };
  std::string page;
  {
    auto serialize = tamro::make_html_serializer(tamro::in_place_string{page});
    site::page(values, serialize).render();
  }
  std::cout << page;
}
