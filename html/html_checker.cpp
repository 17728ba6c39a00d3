// The HTML stage: every line goes through the HTML context before it is handed on; a value's piece
// is handed on with the serializer call of its place.
#include "html/html.h"

#include "html/html_bytes.h"
#include "html/html_context.h"

namespace tamro {

html_checker::html_checker(line_handler& next) : handler(next), context(std::make_unique<html_context>()) {}

html_checker::~html_checker() = default;

void html_checker::text_line_begins(std::uint64_t n, std::uint64_t depth, std::string_view text) {
  depth_before = depth;
  line = text;
  text_begin = std::string_view::npos;
  value_begin = std::string_view::npos;
  raw_began_value = false;
  handler.text_line_begins(n, depth, text);
}

void html_checker::take_piece(const piece& found) {
  if (text_begin == std::string_view::npos) {
    text_begin = found.column;
  }
  switch (found.kind) {
  case segment_kind::text:
    context->text(found.text);
    // A value that a raw value began keeps that beginning.
    if (context->unquoted_value_begin() != std::string_view::npos && !raw_began_value) {
      value_begin = found.column + context->unquoted_value_begin();
    }
    raw_began_value = raw_began_value && context->before_value();
    break;
  case segment_kind::escape: {
    piece judged = found;
    try {
      judged.serializer_call = context->value();
    } catch (const parse_error& error) {
      // A refused value leaves the context as it was, where the refusal tells where it stood.
      if (!context->in_unquoted_value()) {
        throw;
      }
      const std::size_t begin = context->before_value() && !raw_began_value ? found.column : value_begin;
      throw parse_error(error.message(), unquoted_value_bytes(found, begin));
    }
    handler.take_piece(judged);
    return;
  }
  case segment_kind::raw:
    if (context->before_value() && !raw_began_value) {
      value_begin = found.column;
      raw_began_value = true;
    }
    context->raw();
    break;
  case segment_kind::call: context->call(); break;
  default: break;
  }
  handler.take_piece(found);
}

std::string_view html_checker::unquoted_value_bytes(const piece& command, std::size_t begin) const {
  const std::string_view alone = line.substr(command.column, command.position + 1 - command.column);
  if (begin == std::string_view::npos || begin > command.column) {
    return alone;
  }
  // The first blank or ">" of literal text after the command ends the value; the line's end ends it
  // unless a "$|" there joins the next line to it.
  std::size_t end = command.position + 1;
  while (end < line.size() && !((html_bytes::is_html_blank(line[end]) || line[end] == '>') &&
                                scan_text_until(line, text_begin, end).where == text_scan::place::text)) {
    ++end;
  }
  if (end == line.size() && line.size() >= 2 && line.substr(line.size() - 2) == "$|" &&
      scan_text_until(line, text_begin, line.size() - 2).where == text_scan::place::text) {
    return alone;
  }
  return line.substr(begin, end - begin);
}

void html_checker::text_line_ends() { handler.text_line_ends(); }

void html_checker::cpp_line(std::uint64_t n, std::uint64_t depth, std::string_view blanks,
                            std::string_view rest) {
  context->cpp_line(depth_before > class_depth && depth <= class_depth);
  depth_before = depth;
  handler.cpp_line(n, depth, blanks, rest);
}

void html_checker::class_begin_line(std::uint64_t n, std::uint64_t depth, class_info&& info) {
  depth_before = class_depth = depth;
  handler.class_begin_line(n, depth, std::move(info));
}

void html_checker::class_end_line(std::uint64_t n, std::uint64_t depth) {
  depth_before = depth;
  class_depth = 0;
  handler.class_end_line(n, depth);
}

void html_checker::member_line(std::uint64_t n, std::uint64_t depth, member_directive&& directive) {
  depth_before = depth;
  handler.member_line(n, depth, std::move(directive));
}

void html_checker::blank_line(std::uint64_t n, std::uint64_t depth) {
  depth_before = depth;
  handler.blank_line(n, depth);
}

void read_template(const translation_options& options, line_source& source, line_handler& handler) {
  if (!options.html) {
    read_lines(options, source, handler);
    return;
  }
  html_checker checker(handler);
  read_lines(options, source, checker);
}

void check_template(const translation_options& options, line_source& source) {
  if (!options.html) {
    check_lines(options, source);
    return;
  }
  line_sink nothing;
  read_template(options, source, nothing);
}

} // namespace tamro
