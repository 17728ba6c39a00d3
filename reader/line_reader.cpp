// The line reader: reads the input line by line, classifies each line, keeps
// the brace depth and class state, and stores the finished lines.
#include <string>
#include <utility>

#include "reader/reader.h"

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

// Brings the brace depth, the class state and the newline flag up to date after a line
// of the kind; trimmed says that a text line ended with "$|".
void update_context_after(parse_context& context, line_kind kind, bool trimmed) {
  switch (kind) {
  case line_kind::cpp: context.curly_level = count_braces(context.line, context.curly_level); break;
  case line_kind::class_begin:
    context.class_open = true;
    context.class_curly_level = context.curly_level;
    if (context.strict) {
      context.class_line_number = context.line_number;
      context.class_line = context.line;
    }
    break;
  case line_kind::class_end:
    context.class_open = false;
    context.class_curly_level = 0;
    break;
  default: break;
  }
  context.append_newline = !trimmed;
}

// A text line to be parsed: the kind alone, and the text that holds its pieces.
parsed_line text_line_of(std::string_view& text, std::string_view pieces) {
  text = pieces;
  parsed_line line;
  line.kind = line_kind::text;
  return line;
}

} // namespace

namespace {

// Classifies the context's current line, whose first byte that is no blank is at index first.
parsed_line classify_from(const parse_context& context, std::size_t first, std::string_view& text) {
  const std::string_view line = context.line;
  if (first == line.size()) {
    if (context.class_open && context.curly_level > context.class_curly_level) {
      return text_line_of(text, line);
    }
    return parsed_line{};
  }
  const std::string_view rest = line.substr(first + 1);
  switch (line[first]) {
  case '%': {
    std::pmr::string code(context.record_memory);
    code.reserve(line.size() - 1);
    code.append(line.substr(0, first)).append(rest);
    parsed_line cpp{segment_list(context.record_memory), {}, line_kind::cpp};
    cpp.segments.reserve(1);
    cpp.segments.push_back(segment{0, segment_kind::code, std::move(code)});
    return cpp;
  }
  case '$':
    if (starts_with(rest, "class")) {
      return make_class_begin_line(parse_class_directive(context, rest), context.record_memory);
    }
    if (starts_with(rest, "endclass")) {
      if (context.strict && !context.class_open) {
        throw parse_error(messages::end_without_class);
      }
      if (context.strict && context.curly_level != context.class_curly_level) {
        throw parse_error(messages::end_at_other_depth);
      }
      parsed_line end;
      end.kind = line_kind::class_end;
      return end;
    }
    if (starts_with(rest, "member")) {
      return make_member_line(parse_member_directive(context, rest), context.record_memory);
    }
    if (starts_with(rest, "|")) {
      return text_line_of(text, rest.substr(1));
    }
    return text_line_of(text, line);
  default: return text_line_of(text, line);
  }
}

// Size of the memory that the reader's line arena starts with: most lines fit in it,
// so that parsing them allocates nothing.
constexpr std::size_t line_memory_size = 1 << 16;

// Memory for the records of one line, given back whole before it is used for a later line.
class line_memory {
public:
  explicit line_memory(std::pmr::memory_resource* from)
      : upstream(from), initial(from->allocate(line_memory_size)), arena(initial, line_memory_size, from) {}
  line_memory(const line_memory&) = delete;
  line_memory& operator=(const line_memory&) = delete;
  ~line_memory() {
    arena.release();
    upstream->deallocate(initial, line_memory_size);
  }

  std::pmr::memory_resource* get() { return &arena; }
  // Gives back everything taken since the last release; records made from it must be gone.
  void release() { arena.release(); }

private:
  std::pmr::memory_resource* upstream;
  void* initial;
  std::pmr::monotonic_buffer_resource arena;
};

} // namespace

namespace {

// Hands the pieces of a text line on finished, as a stored line holds them: a "$|"
// applied, an empty piece for a trimmed line without any, and the line end. With
// --html, the HTML context takes every piece first: it chooses how a value is
// escaped, or refuses it.
class text_line_finisher final : public piece_receiver {
public:
  text_line_finisher(line_handler& next, html_context* context) : handler(next), html(context) {}

  void take_piece(const piece& found) override {
    if (found.kind == segment_kind::trim_right) {
      trim_mark = true;
      return;
    }
    any_piece = true;
    if (html != nullptr) {
      handler.take_piece(judged(found));
      return;
    }
    handler.take_piece(found);
  }
  // Hands on what the end of the line adds.
  void finish() {
    if (!trim_mark) {
      if (html != nullptr) {
        html->text("\n");
      }
      handler.take_piece(piece{0, segment_kind::text, "\n"});
    } else if (!any_piece) {
      handler.take_piece(piece{0, segment_kind::text, {}});
    }
  }
  bool trimmed() const { return trim_mark; }

private:
  // The piece as the HTML context takes it, with the escaping of a value.
  piece judged(const piece& found) {
    piece taken = found;
    switch (found.kind) {
    case segment_kind::text: html->text(found.text); break;
    case segment_kind::escape: taken.escaping = html->value(); break;
    case segment_kind::raw: html->raw(); break;
    case segment_kind::call: html->call(); break;
    default: break;
    }
    return taken;
  }

  line_handler& handler;
  html_context* html;
  bool trim_mark = false;
  bool any_piece = false;
};

// Keeps every line as a record in the list's memory, linked to its neighbours.
class record_keeper final : public line_handler {
public:
  explicit record_keeper(template_lines& kept) : lines(kept), memory(kept.get_allocator().resource()) {}

  void text_line_begins(std::uint64_t n, std::uint64_t curly_level) override {
    newest_number = n;
    template_line& line = lines.emplace_back(
        template_line{parsed_line{segment_list(memory), {}, line_kind::text}, false, false, curly_level});
    line.segments.reserve(4);
  }
  void take_piece(const piece& found) override {
    // The empty text of a line without any other piece is a segment, unlike empty text
    // appended to a line.
    if (found.kind == segment_kind::text && found.text.empty()) {
      lines.back().ensure_not_empty();
    } else {
      lines.back().append_piece(found);
    }
  }
  void text_line_ends() override { link_newest(); }
  void cpp_line(std::uint64_t n, std::string_view blanks, std::string_view rest,
                std::uint64_t curly_level) override {
    newest_number = n;
    std::pmr::string code(memory);
    code.reserve(blanks.size() + rest.size());
    code.append(blanks).append(rest);
    template_line& line = lines.emplace_back(
        template_line{parsed_line{segment_list(memory), {}, line_kind::cpp}, false, false, curly_level});
    line.segments.push_back(segment{0, segment_kind::code, std::move(code)});
    link_newest();
  }
  void member_line(std::uint64_t n, member_info&& info, std::uint64_t curly_level) override {
    newest_number = n;
    template_line& line = lines.emplace_back(template_line{make_member_line(std::move(info), memory)});
    line.curly_level = curly_level;
    link_newest();
  }
  void other_line(std::uint64_t n, const template_line& line) override {
    newest_number = n;
    std::shared_ptr<const directive_arguments> arguments;
    if (line.arguments) {
      arguments = std::allocate_shared<directive_arguments>(
          std::pmr::polymorphic_allocator<directive_arguments>(memory), *line.arguments);
    }
    template_line& kept = lines.emplace_back(template_line{
        parsed_line{segment_list(memory), std::move(arguments), line.kind}, false, false, line.curly_level});
    kept.segments.reserve(line.segments.size());
    for (const segment& piece : line.segments) {
      kept.segments.push_back(segment{piece.position, piece.kind, std::pmr::string(piece.text, memory)});
    }
    link_newest();
  }

private:
  // Links the newest line and the one before it. The first two lines are never
  // linked: the first can never be a text line.
  void link_newest() {
    if (newest_number >= 3 && lines.size() >= 2) {
      template_line& before = lines[lines.size() - 2];
      lines.back().previous_ends_with_text = ends_with_text(before);
      before.next_begins_with_text = begins_with_text(lines.back());
    }
  }

  template_lines& lines;
  std::pmr::memory_resource* memory;
  std::uint64_t newest_number = 0;
};

// Takes the lines and hands on nothing.
class no_handler final : public line_handler {
public:
  void text_line_begins(std::uint64_t, std::uint64_t) override {}
  void take_piece(const piece&) override {}
  void text_line_ends() override {}
  void cpp_line(std::uint64_t, std::string_view, std::string_view, std::uint64_t) override {}
  void member_line(std::uint64_t, member_info&&, std::uint64_t) override {}
  void other_line(std::uint64_t, const template_line&) override {}
};

// Lines at least this long that hold a member directive give their own storage to
// its class name rather than a copy of it.
constexpr std::size_t long_line_size = 1 << 20;

// Reads a long member line, whose class name takes over the line's storage when the line
// came from blocks; gives false, having done nothing, for any other line. The last line
// is never taken over: a report at the template's end may still quote it.
bool read_long_member_line(parse_context& context, std::size_t first, line_source& source,
                           line_handler& handler) {
  const std::string_view line = context.line;
  if (line.size() < long_line_size || source.at_end() || first == line.size() || line[first] != '$' ||
      !starts_with(line.substr(first + 1), "member")) {
    return false;
  }
  const member_words words = find_member_words(context, line.substr(first + 1));
  member_info info;
  info.name = std::string(words.name);
  const auto begin = static_cast<std::size_t>(words.class_name.data() - line.data());
  const std::size_t size = words.class_name.size();
  update_context_after(context, line_kind::member, false);
  info.class_name = source.take_line(line);
  info.class_name.erase(begin + size).erase(0, begin);
  // The line's bytes are gone; nothing quotes it once it has been read without error.
  context.line = {};
  handler.member_line(context.line_number, std::move(info), context.curly_level);
  return true;
}

} // namespace

void read_lines(parse_context& context, line_source& source, line_handler& handler) {
  // Lines of other kinds are parsed into a record in memory that is reused from line to line.
  std::pmr::memory_resource* const upstream = context.record_memory;
  line_memory memory(upstream);
  bool any_line = false;
  html_context html;
  html_context* const html_text = context.html ? &html : nullptr;
  try {
    while (source.next_line(context.line)) {
      ++context.line_number;
      any_line = true;
      context.record_memory = memory.get();
      // C++ lines, the most common after text, go on without a record.
      const std::size_t first = first_non_blank(context.line);
      if (first < context.line.size() && context.line[first] == '%') {
        const std::uint64_t depth_before = context.curly_level;
        update_context_after(context, line_kind::cpp, false);
        if (html_text != nullptr) {
          // A member function's body closes where the depth comes back to the class's.
          html.cpp_line(depth_before > context.class_curly_level &&
                        context.curly_level <= context.class_curly_level);
        }
        handler.cpp_line(context.line_number, context.line.substr(0, first), context.line.substr(first + 1),
                         context.curly_level);
        continue;
      }
      if (read_long_member_line(context, first, source, handler)) {
        continue;
      }
      std::string_view text;
      {
        template_line line{classify_from(context, first, text)};
        if (line.kind == line_kind::text) {
          handler.text_line_begins(context.line_number, context.curly_level);
          text_line_finisher finisher(handler, html_text);
          parse_text_pieces(context, text, finisher);
          finisher.finish();
          update_context_after(context, line_kind::text, finisher.trimmed());
          handler.text_line_ends();
          // A text line takes nothing from the arena: its pieces view the line.
          continue;
        }
        update_context(context, line);
        line.curly_level = context.curly_level;
        handler.other_line(context.line_number, line);
      }
      memory.release();
    }
    context.record_memory = upstream;
    if (context.strict && context.class_open) {
      // Reported at the class directive, the line that the missing $endclass answers.
      context.line_number = context.class_line_number;
      context.line = context.class_line;
      throw parse_error(messages::class_never_closed);
    }
    if (any_line && context.curly_level != 0) {
      throw parse_error(messages::not_enough_closing_braces);
    }
  } catch (...) {
    context.record_memory = upstream;
    throw;
  }
}

void check_lines(parse_context& context, line_source& source) {
  no_handler nothing;
  read_lines(context, source, nothing);
}

template_lines read_lines(parse_context& context, line_source& source) {
  template_lines lines(context.record_memory);
  record_keeper keep(lines);
  read_lines(context, source, keep);
  return lines;
}

parsed_line parse_line(const parse_context& context) {
  std::string_view text;
  parsed_line line = classify_line(context, text);
  return line.kind == line_kind::text ? parse_text_line(context, text) : line;
}

parsed_line classify_line(const parse_context& context, std::string_view& text) {
  return classify_from(context, first_non_blank(context.line), text);
}

void update_context(parse_context& context, const parsed_line& line) {
  update_context_after(context, line.kind,
                       line.kind == line_kind::text && !line.segments.empty() &&
                           line.segments.back().kind == segment_kind::trim_right);
}

template_line finish_line(const parse_context& context, parsed_line line) {
  // Built from the parsed line, not assigned: the segment list keeps the memory it was made in.
  template_line stored{std::move(line)};
  stored.curly_level = context.curly_level;
  if (stored.kind == line_kind::text) {
    stored.ensure_not_empty();
    if (stored.segments.back().kind == segment_kind::trim_right) {
      stored.segments.pop_back();
      stored.ensure_not_empty();
    }
    if (context.append_newline) {
      stored.append_char('\n');
    }
  }
  return stored;
}

bool ends_with_text(const template_line& line) {
  return line.kind == line_kind::text && !line.segments.empty() &&
         line.segments.back().kind == segment_kind::text;
}

bool begins_with_text(const template_line& line) {
  return line.kind == line_kind::text && !line.segments.empty() &&
         line.segments.front().kind == segment_kind::text;
}

} // namespace tamro
