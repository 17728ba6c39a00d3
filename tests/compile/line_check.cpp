// Instantiates site::page of a line-mapping case, so that errors in its member functions show too.
#include <string>

#include "any_serializer.h"
#include "page.h"

struct page_data {
  int broken;
  std::string name;
};

int main() {
  const page_data data{1, "name"};
  any_serializer serialize;
  site::page(data, serialize).render();
}
