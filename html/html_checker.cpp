// The HTML stage: every line goes through the HTML context before it is handed on; a value's piece
// is handed on with the serializer call of its place.
#include "html/html.h"

#include "html/html_context.h"

namespace tamro {

html_checker::html_checker(line_handler& next) : handler(next), context(std::make_unique<html_context>()) {}

html_checker::~html_checker() = default;

void html_checker::text_line_begins(std::uint64_t n, std::uint64_t depth, std::string_view line) {
  depth_before = depth;
  handler.text_line_begins(n, depth, line);
}

void html_checker::take_piece(const piece& found) {
  switch (found.kind) {
  case segment_kind::text: context->text(found.text); break;
  case segment_kind::escape: {
    piece judged = found;
    judged.serializer_call = context->value();
    handler.take_piece(judged);
    return;
  }
  case segment_kind::raw: context->raw(); break;
  case segment_kind::call: context->call(); break;
  default: break;
  }
  handler.take_piece(found);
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
