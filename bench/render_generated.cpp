// Renders the benchmark page with the header generated from page.tpl.
#include <tamro/html_serializer.h>

#include "buffered_serializer.h"
#include "page.h"
#include "renderers.h"

namespace bench_page {

void render_generated(const page_data& data, std::string& out) {
  auto serialize = tamro::make_html_serializer(out);
  page(data, serialize).render();
}

void render_generated_buffered(const page_data& data, std::string& out) {
  buffered_serializer serialize(out);
  page(data, serialize).render();
}

} // namespace bench_page
