// The fortunes page written by hand on the runtime's HTML serializer.
#include <tamro/html_serializer.h>

#include "fortunes_renderers.h"

namespace fortunes_bench {

void render_by_hand(const std::vector<fortunes::fortune>& rows, std::string& page) {
  page.clear();
  auto serialize = tamro::make_html_serializer(tamro::in_place_string{page});
  serialize.text(
      "<!DOCTYPE "
      "html><html><head><title>Fortunes</title></head><body><table><tr><th>id</th><th>message</th></tr>");
  for (const fortunes::fortune& row : rows) {
    serialize.text("<tr><td>");
    serialize.escape(row.id);
    serialize.text("</td><td>");
    serialize.escape(row.message);
    serialize.text("</td></tr>");
  }
  serialize.text("</table></body></html>");
}

} // namespace fortunes_bench
