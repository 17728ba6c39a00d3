// The text-line parser: splits a line of template text into literal text and
// inline commands.
//
//   Hi ${name}, $raw{html}$$5$|  -> [text "Hi "][escape "name"][text ", "]
//                                   [raw "html"][text "$5"][trim_right]
#include <algorithm>
#include <cstring>

#include "reader/reader.h"

namespace tamro {

namespace {

// Lines with more segments than this grow their list as they are parsed.
constexpr std::size_t most_segments_reserved = 256;

// An upper bound on the segments that parsing the text makes, so that the list
// can be allocated once and to measure: the first run of text, then for each
// command the command and the text after it. "$$" and "$%" only add to a run and
// "$|" adds its marker alone; a "$" in a command body counts as a command too,
// which only makes the bound larger.
std::size_t count_segments_at_most(std::string_view text) {
  std::size_t bound = 1;
  for (std::size_t i = text.find('$'); i != std::string_view::npos; i = text.find('$', i)) {
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (next == '$' || next == '%') {
      i += 2;
      continue;
    }
    bound += next == '|' ? 1 : 2;
    ++i;
  }
  return bound;
}

// Throws when a command's expression is empty or only blanks.
void check_expression(const piece& command) {
  if (command.text.find_first_not_of(" \t") != std::string_view::npos) {
    return;
  }
  switch (command.kind) {
  case segment_kind::escape: throw parse_error(messages::empty_escape);
  case segment_kind::raw: throw parse_error(messages::empty_raw);
  case segment_kind::call: throw parse_error(messages::empty_call);
  default: break;
  }
}

// Finds a command body from index s up to its matching closing brace.
piece find_braced_body(std::string_view text, segment_kind kind, std::size_t s) {
  if (s >= text.size()) {
    throw parse_error(messages::missing_closing_brace);
  }
  std::uint64_t depth = 1;
  for (std::size_t i = s; i < text.size(); ++i) {
    if (text[i] == '{') {
      ++depth;
    } else if (text[i] == '}' && --depth == 0) {
      return piece{i, kind, text.substr(s, i - s)};
    }
  }
  throw parse_error(messages::missing_closing_brace);
}

segment to_segment(const piece& found, std::pmr::memory_resource* memory) {
  return segment{found.position, found.kind, std::pmr::string(found.text, memory)};
}

// Collects the pieces of a line into its segment list.
class segment_collector final : public piece_receiver {
public:
  explicit segment_collector(parsed_line& collected) : line(collected) {}
  void take_piece(const piece& found) override { line.append_piece(found); }

private:
  parsed_line& line;
};

} // namespace

void parse_text_pieces(const parse_context& context, std::string_view text, piece_receiver& receive) {
  if (context.curly_level <= context.class_curly_level || (context.strict && !context.class_open)) {
    throw parse_error(messages::text_outside_function);
  }
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '$') {
      const piece command = find_command(text, i + 1);
      // The receiver's checks of the place come before the strict check of the expression.
      receive.take_piece(command);
      if (context.strict) {
        check_expression(command);
      }
      i = command.position + 1;
      continue;
    }
    // Literal bytes up to the next "$" go on as one piece.
    const void* dollar = std::memchr(text.data() + i, '$', text.size() - i);
    const std::size_t run_end =
        dollar ? static_cast<std::size_t>(static_cast<const char*>(dollar) - text.data()) : text.size();
    receive.take_piece(piece{0, segment_kind::text, text.substr(i, run_end - i)});
    i = run_end;
  }
}

parsed_line parse_text_line(const parse_context& context, std::string_view text) {
  parsed_line line{segment_list(context.record_memory), {}, line_kind::text};
  line.segments.reserve(std::min(count_segments_at_most(text), most_segments_reserved));
  segment_collector collect(line);
  parse_text_pieces(context, text, collect);
  return line;
}

piece find_command(std::string_view text, std::size_t j) {
  if (j == text.size()) {
    throw parse_error(messages::missing_command);
  }
  switch (text[j]) {
  // "$$" and "$%" stand for the byte after the "$", which the piece views.
  case '$':
  case '%': return piece{j, segment_kind::text, text.substr(j, 1)};
  case '|':
    if (j != text.size() - 1) {
      throw parse_error(messages::trailing_after_trim);
    }
    return piece{j, segment_kind::trim_right, {}};
  case '{': return find_braced_body(text, segment_kind::escape, j + 1);
  default: break;
  }
  if (text.substr(j, 4) == "raw{") {
    return find_braced_body(text, segment_kind::raw, j + 4);
  }
  if (text.substr(j, 5) == "call{") {
    return find_braced_body(text, segment_kind::call, j + 5);
  }
  throw parse_error(std::string(messages::unknown_command_prefix).append(text.substr(j)));
}

segment parse_command(std::string_view text, std::size_t j, std::pmr::memory_resource* memory) {
  return to_segment(find_command(text, j), memory);
}

segment read_braced_body(std::string_view text, segment_kind kind, std::size_t s,
                         std::pmr::memory_resource* memory) {
  return to_segment(find_braced_body(text, kind, s), memory);
}

} // namespace tamro
