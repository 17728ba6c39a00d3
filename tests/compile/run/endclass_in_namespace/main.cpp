// After the endclass directive the lines are back in the namespace that the class stood in: a function
// defined there, and a second class in the outer namespace that takes the first as its member.
#include <iostream>
#include <string>

#include <tamro/html_serializer.h>

#include "parts.h"

struct card_data {
  std::string name;
};

int main() {
  const card_data data{"Ann & Bo"};
  std::string page;
  auto serialize = tamro::make_html_serializer(page);
  site::parts::badge(data, serialize).render();
  page += "\n";
  site::card(data, serialize).render();
  std::cout << page << site::parts::separator() << site::badge_count() << "\n";
}
