// Renders the benchmark page with one hand-written function that makes the same serializer calls, in
// the same order, as the generated code, on a serializer that the caller holds in a local variable.
#include <tamro/html_serializer.h>

#include "renderers.h"

namespace bench_page {

namespace {

// The calls that the generated code makes, in the same order.
template <typename SERIALIZER_T> void render_page(const page_data& data, SERIALIZER_T& serialize) {
  serialize.text("<!DOCTYPE html>\n"
                 "<html>\n"
                 "<head><title>");
  serialize.escape(data.title);
  serialize.text("</title></head>\n"
                 "<body>\n");
  serialize.text("<h1>");
  serialize.escape(data.title);
  serialize.text("</h1>\n"
                 "<ul>\n");
  for (const auto& entry : data.items) {
    serialize.text("  <li>");
    serialize.escape(entry.name);
    serialize.text(": ");
    serialize.raw(entry.html);
    serialize.text(" ");
    serialize.text("<span class=\"badge\">");
    serialize.escape(entry.count);
    serialize.text("</span>");
    serialize.text("</li>\n");
  }
  serialize.text("</ul>\n");
  serialize.text("</body>\n"
                 "</html>\n");
}

} // namespace

void render_by_hand_local(const page_data& data, std::string& out) {
  auto serialize = tamro::make_html_serializer(tamro::in_place_string{out});
  render_page(data, serialize);
}

void render_by_hand_local_appending(const page_data& data, std::string& out) {
  auto serialize = tamro::make_html_serializer(out);
  render_page(data, serialize);
}

} // namespace bench_page
