// The line reader: reads the input line by line, classifies each line, keeps
// the brace depth and class state, and stores the finished lines.
#include <istream>
#include <string>
#include <utility>

#include "reader/messages.h"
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

template_lines read_lines(parse_context& context) {
  template_lines lines(context.record_memory);
  // Testing the stream before every read makes a final "\n" give one more,
  // empty, line.
  while (context.input.good()) {
    ++context.line_number;
    std::getline(context.input, context.line);
    parsed_line parsed = parse_line(context);
    update_context(context, parsed);
    lines.push_back(finish_line(context, std::move(parsed)));
    if (lines.size() >= 3) {
      template_line& newest = lines[lines.size() - 1];
      template_line& before = lines[lines.size() - 2];
      newest.previous_ends_with_text = ends_with_text(before);
      before.next_begins_with_text = begins_with_text(newest);
    }
  }
  if (context.strict && context.class_open) {
    // Reported at the class directive, the line that the missing $endclass answers.
    context.line_number = context.class_line_number;
    context.line = context.class_line;
    throw parse_error(messages::class_never_closed);
  }
  if (!lines.empty() && lines.back().curly_level != 0) {
    throw parse_error(messages::not_enough_closing_braces);
  }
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
