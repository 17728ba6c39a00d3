// A NUL byte in template text reaches the output, also one before digits: the serializer takes the
// literal's whole length, and the header holds the NUL as an escape that no compiler warns about.
#include <iostream>
#include <string>

#include <tamro/html_serializer.h>

#include "page.h"

struct page_data {
  std::string word;
};

int main() {
  const page_data data{std::string("in\0side", 7)};
  std::string page;
  auto serialize = tamro::make_html_serializer(page);
  site::page(data, serialize).render();
  std::cout << page;
}
