// Braces in template text (a style sheet, a script, C) are copied as text, balanced or not, and leave
// the C++ lines of the template as they are.
#include <iostream>
#include <string>

#include <tamro/html_serializer.h>

#include "page.h"

struct style {
  std::string color;
  int count;
};

int main() {
  const style data{"red", 2};
  std::string page;
  auto serialize = tamro::make_html_serializer(page);
  site::page(data, serialize).render();
  std::cout << page;
}
