// Every inline command of a text line.
#include <iostream>
#include <string>

#include <tamro/html_serializer.h>

#include "commands.h"

struct values {
  std::string markup;
  std::string word;
  int price;
  char letter;
  bool flag;
};

int main() {
  // The markup holds all five characters that HTML escaping replaces, and the letter is one of
  // them as a single char.
  const values data{"<b>\"bold\" & 'plain'</b>", "w<o>rd", 7, '&', false};
  std::string page;
  auto serialize = tamro::make_html_serializer(page);
  site::commands(data, serialize).render();
  std::cout << page;
}
