// Members of generated classes: two of one class, a qualified one, and one that has a member itself.
#include <iostream>
#include <string>

#include <tamro/html_serializer.h>

#include "card.h"

struct card_data {
  std::string title;
};

int main() {
  const card_data data{"Socks & Shoes"};
  std::string page;
  auto serialize = tamro::make_html_serializer(page);
  site::card(data, serialize).render();
  std::cout << page;
}
