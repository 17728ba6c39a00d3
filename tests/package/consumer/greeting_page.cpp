// Renders the greeting template.
#include "pages.h"
#include "string_serializer.h"
#include "templates/greeting.h"

namespace {

struct person {
  std::string name;
  int age;
  int checked_age() const {
    // Zero is a valid age; only a negative one, such as the -1 that main.cpp gives for Eve,
    // throws, with a message for what().
    if (age < 0) {
      throw std::runtime_error("age unknown");
    }
    return age;
  }
};

} // namespace

std::string render_greeting(const std::string& name, int age) {
  string_serializer out;
  const person someone{name, age};
  consumer::greeting(someone, out).render();
  return out.rendered;
}
