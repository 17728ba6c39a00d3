// Bytes from 0x80 to 0xFF in the template and in the data go through unchanged, valid UTF-8 or not:
// the header holds those outside valid UTF-8 as escapes that no compiler warns about.
#include <iostream>
#include <string>

#include <tamro/html_serializer.h>

#include "page.h"

struct page_data {
  std::string word;
};

int main() {
  const page_data data{"\xc3\xa9t\xc3\xa9 \x80\xff"};
  std::string page;
  auto serialize = tamro::make_html_serializer(page);
  site::page(data, serialize).render();
  std::cout << page;
}
