// Text that holds every trigraph, compiled in C++14 with trigraphs on: the text comes out as
// written and no text closes its string literal early. The runtime's serializers need C++17, so a
// serializer of the case's own takes the text.
#include <iostream>
#include <string>

#include "page.h"

struct page_data {};

struct text_serializer {
  std::string& out;
  void text(const char* piece) { out += piece; }
};

int main() {
  const page_data data{};
  std::string page;
  text_serializer serialize{page};
  site::page(data, serialize).render();
  std::cout << page;
}
