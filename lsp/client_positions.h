// Positions and ranges of a template as the client counts them: lines from 0, columns in
// the units that the client and the server agreed on at the start.
//
//   client_positions positions;                                  // UTF-16, until agreed otherwise
//   positions.range(lines, line_span{2, 3, 8})   -> {"start": {"line": 2, "character": 3}, "end": ...}
//   positions.byte_column(lines, {"line": 2, "character": 4})   -> the byte of that column
#pragma once

#include <cstddef>

#include <nlohmann/json.hpp>

#include "lsp/cpp_names.h"
#include "lsp/text_positions.h"

namespace tamro::lsp {

struct client_positions {
  position_encoding encoding = position_encoding::utf16;

  // The range of a span of bytes of a line.
  nlohmann::json range(const line_index& lines, const line_span& span) const;
  // The range of a whole line, its "\n" left out.
  nlohmann::json line_range(const line_index& lines, std::size_t line) const;
  // The byte within its line of a client's position; throws invalid_params for one that is not.
  std::size_t byte_column(const line_index& lines, const nlohmann::json& position) const;
};

} // namespace tamro::lsp
