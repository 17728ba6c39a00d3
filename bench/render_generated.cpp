// Renders the benchmark page with the header generated from page.tpl.
#include <tamro/html_serializer.h>

#include "page.h"
#include "renderers.h"

namespace bench_page {

void render_generated(const page_data& data, std::string& out) {
  auto serialize = tamro::make_html_serializer(tamro::in_place_string{out});
  page(data, serialize).render();
}

void render_generated_appending(const page_data& data, std::string& out) {
  auto serialize = tamro::make_html_serializer(out);
  page(data, serialize).render();
}

} // namespace bench_page
