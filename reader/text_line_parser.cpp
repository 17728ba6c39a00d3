// The text-line parser: splits a line of template text into literal text and
// inline commands.
//
//   Hi ${name}, $raw{html}$$5$|  -> [text "Hi "][escape "name"][text ", "]
//                                   [raw "html"][text "$5"][trim_right]
#include <algorithm>
#include <cstring>

#include "reader/reader.h"

namespace tamro {

parsed_line parse_text_line(const parse_context& context, std::string_view text) {
  if (context.curly_level <= context.class_curly_level) {
    throw parse_error("Unexpected text outside of member function");
  }
  parsed_line line;
  line.kind = line_kind::text;
  // Each "$" adds at most a command and the text after it, so a line with a
  // few commands fits in one allocation; a line of many "$" grows as usual.
  const auto dollars = static_cast<std::size_t>(std::count(text.begin(), text.end(), '$'));
  line.segments.reserve(std::min<std::size_t>(2 * dollars + 1, 16));
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '$') {
      i = line.append_segment(parse_command(text, i + 1)) + 1;
      continue;
    }
    // Literal bytes up to the next "$" go into the running text in one step.
    const void* dollar = std::memchr(text.data() + i, '$', text.size() - i);
    const std::size_t run_end =
        dollar ? static_cast<std::size_t>(static_cast<const char*>(dollar) - text.data()) : text.size();
    line.append_text(text.substr(i, run_end - i));
    i = run_end;
  }
  return line;
}

segment parse_command(std::string_view text, std::size_t j) {
  if (j == text.size()) {
    throw parse_error("Missing command after '$'");
  }
  switch (text[j]) {
  case '$': return segment{j, segment_kind::text, "$"};
  case '%': return segment{j, segment_kind::text, "%"};
  case '|':
    if (j != text.size() - 1) {
      throw parse_error("Trailing characters after trim-right ($|)");
    }
    return segment{j, segment_kind::trim_right, {}};
  case '{': return read_braced_body(text, segment_kind::escape, j + 1);
  default: break;
  }
  if (text.substr(j, 4) == "raw{") {
    return read_braced_body(text, segment_kind::raw, j + 4);
  }
  if (text.substr(j, 5) == "call{") {
    return read_braced_body(text, segment_kind::call, j + 5);
  }
  throw parse_error("Unknown command: " + std::string(text.substr(j)));
}

segment read_braced_body(std::string_view text, segment_kind kind, std::size_t s) {
  if (s >= text.size()) {
    throw parse_error("missing closing brace");
  }
  std::uint64_t depth = 1;
  for (std::size_t i = s; i < text.size(); ++i) {
    if (text[i] == '{') {
      ++depth;
    } else if (text[i] == '}' && --depth == 0) {
      return segment{i, kind, std::string(text.substr(s, i - s))};
    }
  }
  throw parse_error("missing closing brace");
}

} // namespace tamro
