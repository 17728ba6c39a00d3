// Renders the shop's home page from its templates and prints it.
#include <iostream>
#include <string>

#include <tamro/html_serializer.h>

#include "home.h"
#include "shop_data.h"

int main() {
  // The values include characters that need escaping in the title, the footer and a product name,
  // and one product with a zero price and no tags.
  const site::shop_data data{
      "Tools & Toys",
      "Open <9-17> daily",
      "<p class=\"notice\"><strong>New:</strong> gift wrapping.</p>",
      20,
      3,
      {
          {"Hammer", 1250, true, {"tools", "steel"}},
          {"Kite \"Falcon\"", 0, false, {}},
          {"Yo-yo", 305, true, {"toys"}},
      },
  };

  std::string page;
  auto serialize = tamro::make_html_serializer(tamro::in_place_string{page});
  site::home(data, serialize).render();
  // The page is printed only after this last call on the serializer.
  serialize.finish();
  std::cout << page;
}
