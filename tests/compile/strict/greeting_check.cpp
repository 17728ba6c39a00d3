// Renders the greeting example, so that a strict warning set sees its class template instantiated.
#include <string>
#include <vector>

#include <tamro/html_serializer.h>

#include "greeting.h"

namespace {

struct greeting_data {
  std::string name;
};

} // namespace

int main() {
  const greeting_data data{"<World>"};
  const std::vector<std::string> items{"one", "two & three"};
  std::string page;
  auto serialize = tamro::make_html_serializer(tamro::in_place_string{page});
  site::greeting(data, serialize).render(items);
  serialize.finish();
  return page.empty() ? 1 : 0;
}
