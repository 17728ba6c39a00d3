// Renders the benchmark page with hand-written classes that make the same serializer calls, in the
// same order, as the generated code, and reach the serializer through reference members as the
// generated classes do.
#include <tamro/html_serializer.h>

#include "renderers.h"

namespace bench_page {

namespace {

// Writes an item's count, as the generated badge class does.
template <typename SERIALIZER_T> struct badge_renderer {
  SERIALIZER_T& serialize;

  void render(int count) {
    serialize.text("<span class=\"badge\">");
    serialize.escape(count);
    serialize.text("</span>");
  }
};

// Writes the page, as the generated layout and page classes do together.
template <typename SERIALIZER_T> struct page_renderer {
  const page_data& data;
  SERIALIZER_T& serialize;
  badge_renderer<SERIALIZER_T> count_badge{serialize};

  void render() {
    serialize.text("<!DOCTYPE html>\n"
                   "<html>\n"
                   "<head><title>");
    serialize.escape(data.title);
    serialize.text("</title></head>\n"
                   "<body>\n");
    body();
    serialize.text("</body>\n"
                   "</html>\n");
  }

  void body() {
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
      count_badge.render(entry.count);
      serialize.text("</li>\n");
    }
    serialize.text("</ul>\n");
  }
};

} // namespace

void render_by_hand(const page_data& data, std::string& out) {
  auto serialize = tamro::make_html_serializer(tamro::in_place_string{out});
  page_renderer<decltype(serialize)>{data, serialize}.render();
}

void render_by_hand_appending(const page_data& data, std::string& out) {
  auto serialize = tamro::make_html_serializer(out);
  page_renderer<decltype(serialize)>{data, serialize}.render();
}

} // namespace bench_page
