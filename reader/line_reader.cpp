// The line reader: reads the input line by line, classifies each line, keeps the
// brace depth and class state, and hands each line on as its events.
#include <string>
#include <utility>

#include "reader/line_parsers.h"

namespace tamro {

namespace {

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Counts the braces of a C++ line into the depth; a "}" at depth 0 is an error
// even when a later "{" on the same line would balance it.
std::uint64_t count_braces(std::string_view line, std::uint64_t depth) {
  for (char c : line) {
    if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (depth == 0) {
        throw parse_error(messages::too_many_closing_braces);
      }
      --depth;
    }
  }
  return depth;
}

// Index of the first byte that is no blank, or the line's size. A loop rather than
// find_first_not_of, which searches the set of blanks once per byte.
std::size_t first_non_blank(std::string_view line) {
  std::size_t first = 0;
  while (first < line.size() && (line[first] == ' ' || line[first] == '\t')) {
    ++first;
  }
  return first;
}

// Hands the pieces of a text line on finished: a "$|" applied, an empty piece for a
// trimmed line without any, and the line end.
class text_line_finisher final : public piece_receiver {
public:
  explicit text_line_finisher(line_handler& next) : handler(next) {}

  void take_piece(const piece& found) override {
    if (found.kind == segment_kind::trim_right) {
      trim_mark = true;
      return;
    }
    any_piece = true;
    handler.take_piece(found);
  }
  // Hands on what the end of the line adds.
  void finish() {
    if (!trim_mark) {
      handler.take_piece(piece{0, segment_kind::text, "\n"});
    } else if (!any_piece) {
      handler.take_piece(piece{0, segment_kind::text, {}});
    }
  }

private:
  line_handler& handler;
  bool trim_mark = false;
  bool any_piece = false;
};

// Lines at least this long that hold a member directive give their own storage to
// its class name rather than a copy of it.
constexpr std::size_t long_line_size = 1 << 20;

// One reading of a template: the state between lines and the line being read.
class line_reader {
public:
  line_reader(const translation_options& options, line_source& lines, line_handler& next)
      : source(lines), handler(next) {
    state.strict = options.strict;
  }

  // Reads every line, then checks what the end of the template closes.
  void read() {
    try {
      while (source.next_line(line)) {
        ++number;
        read_line();
      }
    } catch (const parse_error& error) {
      throw parse_error(error.message(), number, std::string(line));
    }
    if (state.strict && state.class_open) {
      // Reported at the class directive, the line that the missing $endclass answers.
      throw parse_error(messages::class_never_closed, class_line_number, std::move(class_line));
    }
    if (number > 0 && state.curly_level != 0) {
      throw parse_error(messages::not_enough_closing_braces, number, std::string(line));
    }
  }

private:
  // A line of blanks, or empty: text inside a member function body, blank outside one.
  bool in_body() const { return state.class_open && state.curly_level > state.class_curly_level; }

  void read_line() {
    const std::size_t first = first_non_blank(line);
    if (first == line.size()) {
      if (in_body()) {
        read_text_line(line);
      } else {
        handler.blank_line(number, state.curly_level);
      }
      return;
    }
    const std::string_view rest = line.substr(first + 1);
    switch (line[first]) {
    case '%': {
      state.curly_level = count_braces(line, state.curly_level);
      handler.cpp_line(number, state.curly_level, line.substr(0, first), rest);
      return;
    }
    case '$':
      if (starts_with(rest, "class")) {
        read_class_begin(rest);
      } else if (starts_with(rest, "endclass")) {
        read_class_end();
      } else if (starts_with(rest, "member")) {
        read_member(rest);
      } else if (starts_with(rest, "|")) {
        read_text_line(rest.substr(1));
      } else {
        read_text_line(line);
      }
      return;
    default: read_text_line(line); return;
    }
  }

  void read_class_begin(std::string_view directive) {
    class_info info = parse_class_directive(state, directive);
    state.class_open = true;
    state.class_curly_level = state.curly_level;
    if (state.strict) {
      class_line_number = number;
      class_line = line;
    }
    handler.class_begin_line(number, state.curly_level, std::move(info));
  }

  void read_class_end() {
    if (state.strict && !state.class_open) {
      throw parse_error(messages::end_without_class);
    }
    if (state.strict && state.curly_level != state.class_curly_level) {
      throw parse_error(messages::end_at_other_depth);
    }
    state.class_open = false;
    state.class_curly_level = 0;
    handler.class_end_line(number, state.curly_level);
  }

  // A member line long enough gives its storage to its class name when it came from
  // blocks. The last line is never taken over: a report at the template's end may still quote it.
  void read_member(std::string_view directive) {
    const member_words words = find_member_words(state, directive);
    const auto column = static_cast<std::size_t>(words.class_name.data() - line.data());
    member_info info;
    info.name = std::string(words.name);
    if (line.size() < long_line_size || source.at_end()) {
      info.class_name = std::string(words.class_name);
    } else {
      const std::size_t size = words.class_name.size();
      info.class_name = source.take_line(line);
      info.class_name.erase(column + size).erase(0, column);
      // The line's bytes are gone; nothing quotes it once it has been read without error.
      line = {};
    }
    handler.member_line(number, state.curly_level, std::move(info), column);
  }

  // A text line, whose pieces are in text: the line, or what follows a leading "$|".
  void read_text_line(std::string_view text) {
    handler.text_line_begins(number, state.curly_level, line);
    text_line_finisher finisher(handler);
    parse_text_pieces(state, text, finisher);
    finisher.finish();
    handler.text_line_ends();
  }

  line_source& source;
  line_handler& handler;
  reader_state state;
  // The line being read, viewing the source's bytes, and its number.
  std::string_view line;
  std::uint64_t number = 0;
  // The open class directive's line number and text, kept by strict runs for the
  // report of a class that is never closed.
  std::uint64_t class_line_number = 0;
  std::string class_line;
};

} // namespace

void read_lines(const translation_options& options, line_source& source, line_handler& handler) {
  line_reader(options, source, handler).read();
}

void check_lines(const translation_options& options, line_source& source) {
  line_sink nothing;
  read_lines(options, source, nothing);
}

} // namespace tamro
