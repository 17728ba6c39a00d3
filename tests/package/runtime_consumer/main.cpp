// Renders the receipt once as HTML and once as plain text, with the runtime's two serializers.
#include <iostream>
#include <string>
#include <vector>

#include <tamro/html_serializer.h>
#include <tamro/text_serializer.h>

#include "templates/receipt.h"

namespace {

struct order {
  std::string customer;
  std::vector<std::string> items;
  int total;
};

} // namespace

int main() {
  const order sold{"Ada & \"Bob\"", {"<tea>", "Tom's scones"}, 12};
  std::string page;
  {
    auto serialize = tamro::make_html_serializer(tamro::in_place_string{page});
    shop::receipt(sold, serialize).render();
  }
  std::string mail;
  auto serialize = tamro::make_text_serializer(mail);
  shop::receipt(sold, serialize).render();
  std::cout << page << mail;
}
