// A root class whose blocks a child replaces and extends, and a chain of three classes. The root
// alone is not rendered: its child would be the terminal, which has no blocks.
#include <iostream>
#include <string>

#include <tamro/html_serializer.h>

#include "pages.h"

struct story {
  std::string headline;
  std::string text;
};

int main() {
  const story data{"News", "A < B"};
  std::string page;
  auto serialize = tamro::make_html_serializer(page);
  page += "-- article: the frame calls the article's blocks\n";
  site::article(data, serialize).render();
  page += "-- special article: the frame's child is the article\n";
  site::special_article(data, serialize).render();
  page += "-- special article through child.child\n";
  site::special_article(data, serialize).deep();
  page += "-- special article's own body\n";
  site::special_article(data, serialize).body();
  page += "\n";
  std::cout << page;
}
