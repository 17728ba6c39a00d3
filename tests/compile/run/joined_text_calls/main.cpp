// Consecutive text lines, which the header joins into one serializer call.
#include <iostream>
#include <string>

#include <tamro/html_serializer.h>

#include "joined.h"

struct pair {
  std::string a;
  std::string b;
};

int main() {
  const pair data{"A", "B"};
  std::string page;
  auto serialize = tamro::make_html_serializer(page);
  site::joined(data, serialize).render();
  std::cout << page;
}
