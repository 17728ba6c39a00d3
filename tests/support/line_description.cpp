// Prints line records in the compact form that the reader and generator tests compare against.
#include "tests/support/line_description.h"

#include <cstdio>

namespace tamro::test {

namespace {

std::string describe_segment_kind(segment_kind kind) {
  switch (kind) {
  case segment_kind::code: return "code";
  case segment_kind::text: return "text";
  case segment_kind::trim_right: return "trim_right";
  case segment_kind::escape: return "escape";
  case segment_kind::raw: return "raw";
  case segment_kind::call: return "call";
  }
  return "segment_kind(" + std::to_string(static_cast<std::uint32_t>(kind)) + ")";
}

// Kind, segments and arguments: what a parsed line and a stored line share.
std::string describe_parsed_parts(const parsed_line& line, const std::string& head) {
  std::string description = head;
  if (!line.segments.empty()) {
    description += " " + describe_segments(line.segments);
  }
  if (!line.class_info().name.empty() || !line.class_info().parent_name.empty()) {
    description += " class " + quote(line.class_info().name);
    if (!line.class_info().parent_name.empty()) {
      description += " : " + quote(line.class_info().parent_name);
    }
  }
  if (!line.member_info().class_name.empty() || !line.member_info().name.empty()) {
    description += " member " + quote(line.member_info().class_name) + " " + quote(line.member_info().name);
  }
  return description;
}

} // namespace

std::string describe_kind(line_kind kind) {
  switch (kind) {
  case line_kind::none: return "none";
  case line_kind::cpp: return "cpp";
  case line_kind::text: return "text";
  case line_kind::class_begin: return "class_begin";
  case line_kind::class_end: return "class_end";
  case line_kind::member: return "member";
  }
  return "line_kind(" + std::to_string(static_cast<std::uint32_t>(kind)) + ")";
}

std::string quote(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
    case '\n': quoted += "\\n"; break;
    case '\r': quoted += "\\r"; break;
    case '\t': quoted += "\\t"; break;
    case '\\': quoted += "\\\\"; break;
    case '"': quoted += "\\\""; break;
    default:
      if (byte < 0x20 || byte >= 0x7F) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", byte);
        quoted += hex;
      } else {
        quoted += c;
      }
    }
  }
  return quoted + "\"";
}

std::string describe_segment(const segment& s) {
  std::string description = "[" + describe_segment_kind(s.kind);
  if (s.position != 0) {
    description += "@" + std::to_string(s.position);
  }
  if (s.kind != segment_kind::trim_right || !s.text.empty()) {
    description += " " + quote(s.text);
  }
  return description + "]";
}

std::string describe_segments(const segment_list& segments) {
  std::string description;
  for (const segment& s : segments) {
    description += describe_segment(s);
  }
  return description;
}

std::string describe_parsed_line(const parsed_line& line) {
  return describe_parsed_parts(line, describe_kind(line.kind));
}

std::string describe_line(const template_line& line) {
  std::string description =
      describe_parsed_parts(line, describe_kind(line.kind) + "@" + std::to_string(line.curly_level));
  if (line.previous_ends_with_text) {
    description += " prev";
  }
  if (line.next_begins_with_text) {
    description += " next";
  }
  return description;
}

std::string describe_lines(const template_lines& lines) {
  std::string description;
  for (const template_line& line : lines) {
    description += describe_line(line) + "\n";
  }
  return description;
}

} // namespace tamro::test
