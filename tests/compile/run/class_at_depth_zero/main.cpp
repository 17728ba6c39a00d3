// Classes declared at file scope, outside any namespace or brace.
#include <iostream>
#include <string>

#include <tamro/html_serializer.h>

#include "cards.h"

struct card_data {
  std::string name;
};

int main() {
  const card_data data{"ace"};
  std::string page;
  auto serialize = tamro::make_html_serializer(page);
  deck(data, serialize).render();
  big_deck(data, serialize).render();
  std::cout << page;
}
