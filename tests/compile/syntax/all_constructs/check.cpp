// Instantiates every class of the template with the stub serializer.
#include <string>

#include "any_serializer.h"
#include "page.h"

struct page_data {
  std::string title;
  int price;
  std::string html;
};

int main() {
  const page_data data{"title", 5, "<b>"};
  any_serializer serialize;
  site::page(data, serialize).body();
  site::page(data, serialize).empty();
  site::base(data, serialize).head();
  site::list(data, serialize).render();
  parts::item(data, serialize).render(3);
}
