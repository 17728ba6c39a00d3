// The line reader: reads the input line by line, classifies each line, keeps the
// brace depth and class state, and hands each line on as its events.
#include <functional>
#include <optional>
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
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '{') {
      ++depth;
    } else if (line[i] == '}') {
      if (depth == 0) {
        throw parse_error(messages::too_many_closing_braces, line.substr(i, 1));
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

// The classifier, inline in the reader's loop over lines and the whole of classify_line.
inline line_shape shape_of(std::string_view line) {
  const std::size_t first = first_non_blank(line);
  if (first == line.size()) {
    return line_shape{line_form::blank, first, 0};
  }
  const std::string_view rest = line.substr(first + 1);
  switch (line[first]) {
  case '%': return line_shape{line_form::cpp, first, 0};
  // Plain prefix tests in this order, with no word boundary: "$classes" is a class directive.
  case '$':
    if (starts_with(rest, "class")) {
      return line_shape{line_form::class_begin, first, 0};
    }
    if (starts_with(rest, "endclass")) {
      return line_shape{line_form::class_end, first, 0};
    }
    if (starts_with(rest, "member")) {
      return line_shape{line_form::member, first, 0};
    }
    // A leading "$|" drops the blanks before it: the text begins after it.
    return line_shape{line_form::text, first, starts_with(rest, "|") ? first + 2 : 0};
  default: return line_shape{line_form::text, first, 0};
  }
}

// Runs a step that sees no line (a call of the next handler, such as the HTML checks): an error
// that it throws without naming bytes names those that the step was about (a command, text, a
// directive, a C++ line, the end of a line).
// The bytes named are worked out only for such an error: NAMED_F gives them.
template <typename NAMED_F, typename STEP_T> void named_at(NAMED_F named, STEP_T step) {
  try {
    step();
  } catch (const parse_error& error) {
    if (error.names_bytes()) {
      throw;
    }
    throw parse_error(error.message(), named());
  }
}

// Hands the pieces of a text line on finished: a "$|" applied, an empty piece for a
// trimmed line without any, and the line end.
class text_line_finisher final : public piece_receiver {
public:
  text_line_finisher(line_handler& next, std::string_view text_line) : handler(next), line(text_line) {}

  void take_piece(const piece& found) override {
    if (found.kind == segment_kind::trim_right) {
      trim_mark = true;
      return;
    }
    any_piece = true;
    hand_on(found);
  }
  // Hands on what the end of the line adds.
  void finish() {
    if (!trim_mark) {
      hand_on(at_line_end("\n"));
    } else if (!any_piece) {
      hand_on(at_line_end({}));
    }
  }

private:
  // The bytes of the line that a piece stands for: a command from its "$" to its last byte, a
  // run of text; nothing, at the line's end, for the line end.
  std::string_view source_of(const piece& found) const {
    if (found.kind != segment_kind::text || found.position != 0) {
      return line.substr(found.column, found.position + 1 - found.column);
    }
    return line.substr(found.column, found.text.size());
  }

  // A piece of text that the end of the line adds.
  piece at_line_end(std::string_view text) const {
    piece added{0, segment_kind::text, text};
    added.column = line.size();
    return added;
  }

  // Hands a piece on; a refusal of the next handler (the HTML checks) that names no bytes
  // names the piece's.
  void hand_on(const piece& found) {
    named_at([this, &found] { return source_of(found); }, [this, &found] { handler.take_piece(found); });
  }

  line_handler& handler;
  std::string_view line;
  bool trim_mark = false;
  bool any_piece = false;
};

// Lines at least this long that hold a member directive give their own storage to
// its class name rather than a copy of it.
constexpr std::size_t long_line_size = 1 << 20;

// Bytes of an earlier line that an error found later is reported at.
struct earlier_place {
  std::uint64_t number = 0;
  std::string line;
  std::size_t begin = 0;
  std::size_t end = 0;
};

// One reading of a template: the state between lines and the line being read.
class line_reader {
public:
  line_reader(const translation_options& options, line_source& lines, line_handler& next)
      : source(lines), handler(next) {
    state.strict = options.strict;
  }

  // Reads every line, then checks what the end of the template closes.
  void read() {
    while (source.next_line(line)) {
      ++number;
      const line_shape shape = shape_of(line);
      if (continued_line && shape.form != line_form::cpp) {
        // The header's next line would be generated code, or the end of the header.
        throw error_at(messages::continued_cpp_line, *continued_line);
      }
      continued_line.reset();
      try {
        read_line(shape);
      } catch (const parse_error& error) {
        throw placed(error);
      }
    }
    if (continued_line) {
      throw error_at(messages::continued_cpp_line, *continued_line);
    }
    if (state.strict && state.class_open) {
      // Reported at the class directive, the line that the missing $endclass answers.
      throw error_at(messages::class_never_closed, class_line);
    }
    if (number > 0 && state.curly_level != 0) {
      throw parse_error(messages::not_enough_closing_braces, number, std::string(line));
    }
  }

private:
  // The error placed at the current line, at the bytes it names.
  parse_error placed(const parse_error& error) const {
    const std::string_view named = error.named();
    const std::less_equal<const char*> at_or_before;
    if (!error.names_bytes() || !at_or_before(line.data(), named.data()) ||
        !at_or_before(named.data() + named.size(), line.data() + line.size())) {
      return parse_error(error.message(), number, std::string(line));
    }
    const auto begin = static_cast<std::size_t>(named.data() - line.data());
    return parse_error(error.message(), number, std::string(line), begin + 1, begin + named.size() + 1);
  }

  // The bytes of the current line, kept for an error that a later line may find.
  earlier_place keep(std::string_view named) const {
    const auto begin = static_cast<std::size_t>(named.data() - line.data());
    return earlier_place{number, std::string(line), begin, begin + named.size()};
  }

  static parse_error error_at(std::string_view message, const earlier_place& place) {
    return parse_error(message, place.number, place.line, place.begin + 1, place.end + 1);
  }

  void read_line(const line_shape& shape) {
    const std::size_t first = shape.first;
    switch (shape.form) {
    case line_form::blank:
      // A line of blanks, or empty: text inside a member function body, blank outside one.
      if (state.in_body()) {
        read_text_line(0);
      } else {
        named_at([this] { return line.substr(0, 0); },
                 [this] { handler.blank_line(number, state.curly_level); });
      }
      return;
    case line_form::cpp: {
      const std::string_view rest = line.substr(first + 1);
      state.curly_level = count_braces(line, state.curly_level);
      if (state.strict) {
        check_continuation(rest);
      }
      // A refusal of the next handler (the HTML checks) that names no bytes names the C++ line.
      named_at(
          [this, first] { return without_trailing_blanks(line.substr(first)); },
          [this, first, rest] { handler.cpp_line(number, state.curly_level, line.substr(0, first), rest); });
      return;
    }
    case line_form::class_begin: read_class_begin(line.substr(first)); return;
    case line_form::class_end: read_class_end(line.substr(first, 9)); return;
    case line_form::member: read_member(line.substr(first)); return;
    case line_form::text: read_text_line(shape.text_begin); return;
    }
  }

  // A C++ line whose code ends in a backslash joins the header's next line to it: refused
  // at once when the backslash ends a "//" comment, else unless the next line is C++ too.
  void check_continuation(std::string_view code) {
    const line_continuation found = find_continuation(code);
    if (!found.backslash) {
      return;
    }
    const std::string_view backslash = code.substr(*found.backslash, 1);
    if (found.in_line_comment) {
      throw parse_error(messages::continued_cpp_line, backslash);
    }
    continued_line = keep(backslash);
  }

  void read_class_begin(std::string_view directive) {
    const class_words words = parse_class_directive(state, directive);
    class_info info;
    info.name = std::string(words.name);
    info.name_column = column_of(words.name);
    if (!words.parent_name.empty()) {
      info.parent_name = std::string(words.parent_name);
      info.parent_column = column_of(words.parent_name);
    }
    state.class_open = true;
    state.class_curly_level = state.curly_level;
    if (state.strict) {
      class_line = keep(without_trailing_blanks(directive));
    }
    named_at([directive] { return without_trailing_blanks(directive); },
             [this, &info] { handler.class_begin_line(number, state.curly_level, std::move(info)); });
  }

  void read_class_end(std::string_view directive) {
    if (state.strict && !state.class_open) {
      throw parse_error(messages::end_without_class, directive);
    }
    if (state.strict && state.curly_level != state.class_curly_level) {
      throw parse_error(messages::end_at_other_depth, directive);
    }
    state.class_open = false;
    state.class_curly_level = 0;
    named_at([directive] { return directive; },
             [this] { handler.class_end_line(number, state.curly_level); });
  }

  // A member line long enough gives its storage to its class name when it came from
  // blocks; in memory the names view the template. The last line is never taken over: a report at the
  // template's end may still quote it. A refusal of the next handler names the directive, when its line is
  // still there.
  void read_member(std::string_view directive) {
    const member_words words = find_member_words(state, directive);
    const std::size_t column = column_of(words.class_name);
    member_directive member;
    member.class_name = words.class_name;
    member.name = words.name;
    member.name_column = column_of(words.name);
    member.class_name_column = column;
    member.lasting = source.in_memory();
    if (member.lasting || line.size() < long_line_size || source.at_end()) {
      named_at([directive] { return without_trailing_blanks(directive); },
               [this, &member] { handler.member_line(number, state.curly_level, std::move(member)); });
      return;
    }
    const std::size_t size = words.class_name.size();
    // The name goes on as a string of its own; the name of the member is copied first, for the line
    // that it views goes with the class name.
    std::string name(words.name);
    member.taken = source.take_line(line);
    member.taken.erase(column + size).erase(0, column);
    member.class_name = member.taken;
    member.name = name;
    // The line's bytes are gone; nothing quotes it once it has been read without error.
    line = {};
    handler.member_line(number, state.curly_level, std::move(member));
  }

  // A text line, whose pieces begin at index from: 0, or after a leading "$|".
  void read_text_line(std::size_t from) {
    named_at([this] { return without_trailing_blanks(line); },
             [this] { handler.text_line_begins(number, state.curly_level, line); });
    text_line_finisher finisher(handler, line);
    parse_text_pieces(state, line, from, finisher);
    finisher.finish();
    named_at([this] { return line.substr(line.size()); }, [this] { handler.text_line_ends(); });
  }

  // The index in the line of the first byte of a view into it.
  std::size_t column_of(std::string_view part) const {
    return static_cast<std::size_t>(part.data() - line.data());
  }

  line_source& source;
  line_handler& handler;
  reader_state state;
  // The line being read, viewing the source's bytes, and its number.
  std::string_view line;
  std::uint64_t number = 0;
  // The open class directive, kept by strict runs for the report of a class that is never closed.
  earlier_place class_line;
  // The backslash at the end of the last line's C++ code, kept by strict runs until the
  // next line tells whether it continues the code.
  std::optional<earlier_place> continued_line;
};

} // namespace

line_shape classify_line(std::string_view line) { return shape_of(line); }

member_info member_info_of(const member_directive& directive) {
  return member_info{std::string(directive.class_name), std::string(directive.name),
                     directive.class_name_column, directive.name_column};
}

void read_lines(const translation_options& options, line_source& source, line_handler& handler) {
  line_reader(options, source, handler).read();
}

void check_lines(const translation_options& options, line_source& source) {
  line_sink nothing;
  read_lines(options, source, nothing);
}

} // namespace tamro
