/*
 * Translates between byte offsets within a line and the columns a client counts, outward in range
 * and line_range and inward in byte_column, all in the units of encoding, which must be settled
 * before positions are exchanged.
 */
#include "lsp/client_positions.h"

#include "lsp/json_fields.h"

namespace tamro::lsp {

using nlohmann::json;

json client_positions::range(const line_index& lines, const line_span& span) const {
  const std::string_view text = lines.line(span.line);
  return json{{"start", {{"line", span.line}, {"character", column_of(text, span.begin, encoding)}}},
              {"end", {{"line", span.line}, {"character", column_of(text, span.end, encoding)}}}};
}

json client_positions::line_range(const line_index& lines, std::size_t line) const {
  const std::string_view text = lines.line(line);
  // Column 0 is the same in every encoding, so only the end needs converting.
  return json{{"start", {{"line", line}, {"character", 0}}},
              {"end", {{"line", line}, {"character", column_of(text, text.size(), encoding)}}}};
}

std::size_t client_positions::byte_column(const line_index& lines, const json& position) const {
  const std::size_t line = index_member(position, "line");
  return byte_offset_of(lines.line(line), index_member(position, "character"), encoding);
}

} // namespace tamro::lsp
