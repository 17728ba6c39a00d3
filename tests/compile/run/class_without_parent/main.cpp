// Renders one class with two data types, into a string and into a stream.
#include <iostream>
#include <string>
#include <vector>

#include <tamro/html_serializer.h>

#include "greeting.h"

struct visitor {
  std::string name;
  int visits;
  double ratio;
  bool seen;
  char grade;
};

// The same member names as visitor with other types, so the greeting can rely on the names alone.
struct guest {
  const char* name;
  long visits;
  float ratio;
  bool seen;
  char grade;
};

int main() {
  const visitor alice{"Alice & <Bob>", 3, 0.5, true, 'A'};
  std::string page;
  auto into_string = tamro::make_html_serializer(page);
  auto alice_greeting = site::greeting(alice, into_string);
  // One greeting object serves both calls, and both append to page.
  alice_greeting.render(std::vector<std::string>{"one", "t'wo"});
  alice_greeting.summary();
  std::cout << page;

  const guest nobody{"\"nobody\"", 0, 1.25f, false, '<'};
  auto into_stream = tamro::make_html_serializer(std::cout);
  // An empty list, so a loop over the items runs zero times.
  site::greeting(nobody, into_stream).render(std::vector<const char*>{});
  site::greeting(nobody, into_stream).summary();
}
