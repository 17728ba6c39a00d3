// Hand-built segments and stored lines for the generator tests.
#include "tests/support/line_builder.h"

#include <iterator>
#include <utility>

namespace tamro::test {

// The position is 0, and the text is copied because a std::pmr::string cannot take over the buffer
// of a std::string.
segment text_segment(std::string text) { return segment{0, segment_kind::text, std::pmr::string(text)}; }
segment escape_segment(std::string expression, value_escape escaping) {
  return segment{0, segment_kind::escape, std::pmr::string(expression), escaping};
}
segment raw_segment(std::string expression) {
  return segment{0, segment_kind::raw, std::pmr::string(expression)};
}
segment call_segment(std::string expression) {
  return segment{0, segment_kind::call, std::pmr::string(expression)};
}

// The vector is taken by value, so its segments can be moved into the line without touching the
// caller's own.
template_line text_line(std::uint64_t curly_level, std::vector<segment> segments) {
  template_line line;
  line.kind = line_kind::text;
  line.segments.assign(std::make_move_iterator(segments.begin()), std::make_move_iterator(segments.end()));
  line.curly_level = curly_level;
  return line;
}

// The whole code becomes one segment.
template_line cpp_line(std::string code, std::uint64_t curly_level) {
  template_line line;
  line.kind = line_kind::cpp;
  line.segments.push_back(segment{0, segment_kind::code, std::pmr::string(code)});
  line.curly_level = curly_level;
  return line;
}

// Sets only the depth: the kind stays at the default of template_line, which this builder relies
// on.
template_line none_line(std::uint64_t curly_level) {
  template_line line;
  line.curly_level = curly_level;
  return line;
}

template_line class_begin_line(std::string name, std::string parent_name) {
  template_line line;
  // Assigning through the base reference replaces only the parsed_line part; whatever
  // template_line adds keeps its defaults.
  static_cast<parsed_line&>(line) =
      make_class_begin_line(class_info{std::move(name), std::move(parent_name)});
  return line;
}

template_line member_line(std::string class_name, std::string name) {
  template_line line;
  static_cast<parsed_line&>(line) = make_member_line(member_info{std::move(class_name), std::move(name)});
  return line;
}

// Only the kind is set, so the depth and segments stay at their defaults.
template_line class_end_line() {
  template_line line;
  line.kind = line_kind::class_end;
  return line;
}

} // namespace tamro::test
