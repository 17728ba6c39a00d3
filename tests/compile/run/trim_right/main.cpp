// "$|" at the end of a line drops its newline; at the start it drops the blanks before it.
#include <iostream>
#include <string>
#include <vector>

#include <tamro/html_serializer.h>

#include "trims.h"

struct list {
  std::vector<std::string> items;
};

int main() {
  const list data{{"a", "b", "c"}};
  std::string page;
  auto serialize = tamro::make_html_serializer(page);
  site::trims(data, serialize).render();
  page += "|end\n";
  std::cout << page;
}
