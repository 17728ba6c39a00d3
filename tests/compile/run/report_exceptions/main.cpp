// With --report-exceptions a throwing expression is reported with its line and text, and the
// rendering goes on.
#include <iostream>
#include <stdexcept>
#include <string>

#include <tamro/html_serializer.h>

#include "risky.h"

struct source {
  std::string value(int n) const {
    if (n < 0) {
      throw std::runtime_error("negative " + std::to_string(n));
    }
    return std::to_string(n);
  }
  void check(bool good) const {
    if (!good) {
      throw 42;
    }
  }
};

int main() {
  const source data;
  std::string page;
  auto serialize = tamro::make_html_serializer(page);
  site::risky(data, serialize).render();
  std::cout << page;
  for (const auto& report : serialize.reported()) {
    std::cout << "line " << report.line << ": " << report.expression << ": " << report.message() << "\n";
  }
}
