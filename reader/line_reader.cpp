// The line reader: reads the input line by line, classifies each line, keeps
// the brace depth and class state, and stores the finished lines.
#include <optional>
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

} // namespace

namespace {

// Size of the memory that each of the reader's two line arenas starts with: most
// lines fit in it, so that parsing them allocates nothing.
constexpr std::size_t line_memory_size = 1 << 16;

// Memory for the records of one line, given back whole before it is used for a later line.
class line_memory {
public:
  explicit line_memory(std::pmr::memory_resource* upstream)
      : upstream(upstream), initial(upstream->allocate(line_memory_size)),
        arena(initial, line_memory_size, upstream) {}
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

void read_lines(parse_context& context, line_source& source, const line_receiver& receive) {
  // The newest line is parsed in one arena while the line before it, held back for its
  // link to the newest, still lives in the other.
  std::pmr::memory_resource* const upstream = context.record_memory;
  line_memory memories[2] = {line_memory(upstream), line_memory(upstream)};
  std::optional<template_line> held;
  std::uint64_t held_number = 0;
  int newest_memory = 0;
  const auto hand_on_held = [&] {
    if (held) {
      receive(held_number, *held);
      held.reset();
      memories[1 - newest_memory].release();
    }
  };
  try {
    while (source.next_line(context.line)) {
      ++context.line_number;
      context.record_memory = memories[newest_memory].get();
      parsed_line parsed = parse_line(context);
      update_context(context, parsed);
      template_line newest = finish_line(context, std::move(parsed));
      // The first two lines are never linked: the first can never be a text line.
      if (held && context.line_number >= 3) {
        newest.previous_ends_with_text = ends_with_text(*held);
        held->next_begins_with_text = begins_with_text(newest);
      }
      hand_on_held();
      held.emplace(std::move(newest));
      held_number = context.line_number;
      newest_memory = 1 - newest_memory;
    }
    if (context.strict && context.class_open) {
      // Reported at the class directive, the line that the missing $endclass answers.
      context.line_number = context.class_line_number;
      context.line = context.class_line;
      throw parse_error(messages::class_never_closed);
    }
    const bool braces_open = held && held->curly_level != 0;
    hand_on_held();
    context.record_memory = upstream;
    if (braces_open) {
      throw parse_error(messages::not_enough_closing_braces);
    }
  } catch (...) {
    held.reset();
    context.record_memory = upstream;
    throw;
  }
}

void check_lines(parse_context& context, line_source& source) {
  read_lines(context, source, [](std::uint64_t, const template_line&) {});
}

template_lines read_lines(parse_context& context, line_source& source) {
  // The records are copied out of the reader's line memory into memory of their own.
  std::pmr::memory_resource* const memory = context.record_memory;
  template_lines lines(memory);
  read_lines(context, source, [&](std::uint64_t, const template_line& line) {
    std::shared_ptr<const directive_arguments> arguments;
    if (line.arguments) {
      arguments = std::allocate_shared<directive_arguments>(
          std::pmr::polymorphic_allocator<directive_arguments>(memory), *line.arguments);
    }
    template_line& kept = lines.emplace_back(
        template_line{parsed_line{segment_list(memory), std::move(arguments), line.kind},
                      line.previous_ends_with_text, line.next_begins_with_text, line.curly_level});
    kept.segments.reserve(line.segments.size());
    for (const segment& piece : line.segments) {
      kept.segments.push_back(segment{piece.position, piece.kind, std::pmr::string(piece.text, memory)});
    }
  });
  return lines;
}

parsed_line parse_line(const parse_context& context) {
  const std::string_view line = context.line;
  // A loop rather than find_first_not_of, which searches the set of blanks once per byte.
  std::size_t first = 0;
  while (first < line.size() && (line[first] == ' ' || line[first] == '\t')) {
    ++first;
  }
  if (first == line.size()) {
    if (context.class_open && context.curly_level > context.class_curly_level) {
      return parse_text_line(context, line);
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
      return parse_text_line(context, rest.substr(1));
    }
    return parse_text_line(context, line);
  default: return parse_text_line(context, line);
  }
}

void update_context(parse_context& context, const parsed_line& line) {
  switch (line.kind) {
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
  context.append_newline = !(line.kind == line_kind::text && !line.segments.empty() &&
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
