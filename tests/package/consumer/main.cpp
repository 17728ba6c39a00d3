// Prints the rendered pages; includes no generated header itself.
#include <iostream>

#include "pages.h"

int main() {
  std::cout << render_greeting("Ada & <Bob>", 36) << render_greeting("Eve", -1)
            << render_farewell({"<b>Ada</b>", "Bob"});
}
