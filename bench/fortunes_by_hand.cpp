// The fortunes page written by hand on the runtime's HTML serializer, twice: with the serializer
// calls that the generated templates make, and tuned for speed on the serializer's output.
#include <charconv>
#include <cstring>
#include <limits>
#include <string_view>

#include <tamro/char_output.h>
#include <tamro/html_escape.h>
#include <tamro/html_serializer.h>

#include "fortunes_renderers.h"

namespace fortunes_bench {

namespace {

constexpr std::string_view page_head =
    "<!DOCTYPE "
    "html><html><head><title>Fortunes</title></head><body><table><tr><th>id</th><th>message</th></tr>";
constexpr std::string_view page_tail = "</table></body></html>";

// Copies a piece into room and returns the end of it.
char* copy(std::string_view piece, char* to) {
  std::memcpy(to, piece.data(), piece.size());
  return to + piece.size();
}

} // namespace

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

void render_by_hand_tuned(const std::vector<fortunes::fortune>& rows, std::string& page) {
  constexpr std::string_view row_head = "<tr><td>";
  constexpr std::string_view row_middle = "</td><td>";
  constexpr std::string_view row_tail = "</td></tr>";
  // The sign and the digits of the longest id.
  constexpr std::size_t id_room = std::numeric_limits<std::int64_t>::digits10 + 2;
  page.clear();
  tamro::char_output<tamro::in_place_string> out(tamro::in_place_string{page});
  out.append(page_head);
  for (const fortunes::fortune& row : rows) {
    // One check of the room for the whole row; the id and the message go straight into it.
    char* to = out.make_room(row_head.size() + id_room + row_middle.size() +
                             tamro::html_escape_room(row.message.size()) + row_tail.size());
    to = copy(row_head, to);
    to = std::to_chars(to, to + id_room, row.id).ptr;
    to = copy(row_middle, to);
    to = tamro::escape_html(row.message.data(), row.message.size(), to);
    to = copy(row_tail, to);
    out.advance_to(to);
  }
  out.append(page_tail);
  out.finish();
}

} // namespace fortunes_bench
