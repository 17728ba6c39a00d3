// A header translated with --html, rendered with the plain-text serializer, which has no escape_url
// and no escape_script_string.
#include <string>

#include <tamro/text_serializer.h>

#include "page.h"

int main() {
  std::string text;
  auto serialize = tamro::make_text_serializer(text);
  site::page(std::string("x"), serialize).render();
}
