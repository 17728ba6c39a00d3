// Instantiates a class whose text and code lines end in carriage return and line feed.
#include <string>

#include "any_serializer.h"
#include "page.h"

struct page_data {
  std::string name;
};

int main() {
  const page_data data{"name"};
  any_serializer serialize;
  site::page(data, serialize).render();
}
