// A code line that ends in a backslash continues on the next code line, as in C++.
#include <iostream>
#include <string>

#include <tamro/html_serializer.h>

#include "macro.h"

struct number {
  int n;
};

int main() {
  const number data{21};
  std::string page;
  auto serialize = tamro::make_html_serializer(page);
  site::macro(data, serialize).render();
  std::cout << page;
}
