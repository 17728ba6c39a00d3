// Text and code lines that end in carriage return and line feed: the carriage returns are text.
#include <iostream>
#include <string>

#include <tamro/html_serializer.h>

#include "page.h"

struct page_data {
  std::string name;
};

int main() {
  const page_data data{"x"};
  std::string page;
  auto serialize = tamro::make_html_serializer(page);
  site::page(data, serialize).render();
  std::cout << page;
}
