// A header translated with --html, rendered with the plain-text serializer, which has none of the
// escapings of the places of a page: escape_url, escape_script_string and those of a URL's parts.
#include <string>

#include <tamro/text_serializer.h>

#include "page.h"

int main() {
  std::string text;
  auto serialize = tamro::make_text_serializer(text);
  site::page(std::string("x"), serialize).render();
}
