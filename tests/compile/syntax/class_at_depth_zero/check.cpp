// Instantiates classes declared at file scope, with members and a parent.
#include <string>

#include "any_serializer.h"
#include "page.h"

struct page_data {
  std::string name;
};

int main() {
  const page_data data{"name"};
  any_serializer serialize;
  card(data, serialize).render();
  deck(data, serialize).render();
  big_deck(data, serialize).render();
}
