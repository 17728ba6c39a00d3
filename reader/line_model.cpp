// The segment-list operations of a parsed line and the directive line builders.
#include <utility>

#include "reader/reader.h"

namespace tamro {

namespace {

// A segment whose text lives where the list keeps its segments.
segment make_segment(const segment_list& list, std::uint64_t position, segment_kind kind,
                     std::string_view text = {}) {
  return segment{position, kind, std::pmr::string(text, list.get_allocator())};
}

} // namespace

void parsed_line::ensure_not_empty() {
  if (segments.empty()) {
    segments.push_back(make_segment(segments, 0, segment_kind::text));
  }
}

void parsed_line::ensure_text_last() {
  ensure_not_empty();
  if (segments.back().kind != segment_kind::text) {
    segments.push_back(make_segment(segments, 0, segment_kind::text));
  }
}

void parsed_line::append_char(char c) {
  ensure_text_last();
  segments.back().text.push_back(c);
}

void parsed_line::append_text(std::string_view text) {
  // Adding nothing must not create an empty segment.
  if (text.empty()) {
    return;
  }
  if (segments.empty() || segments.back().kind != segment_kind::text) {
    // A new run is allocated to measure, with room for the newline that ends
    // most lines, so that finishing the line does not grow it again.
    segment run = make_segment(segments, 0, segment_kind::text);
    run.text.reserve(text.size() + 1);
    run.text.append(text);
    segments.push_back(std::move(run));
    return;
  }
  segments.back().text.append(text);
}

std::uint64_t parsed_line::append_segment(const segment& s) {
  append_piece(piece{s.position, s.kind, s.text, s.escaping});
  return s.position;
}

std::uint64_t parsed_line::append_segment(segment&& s) {
  if (s.kind == segment_kind::text) {
    append_text(s.text);
    return s.position;
  }
  const std::uint64_t position = s.position;
  // The text moves when it already lives in the list's memory, and is copied there otherwise.
  segments.push_back(
      segment{position, s.kind, std::pmr::string(std::move(s.text), segments.get_allocator()), s.escaping});
  return position;
}

void parsed_line::append_piece(const piece& found) {
  if (found.kind == segment_kind::text) {
    append_text(found.text);
  } else {
    segments.push_back(make_segment(segments, found.position, found.kind, found.text));
    segments.back().escaping = found.escaping;
  }
}

const class_info& parsed_line::class_info() const {
  static const tamro::class_info none;
  const auto* info = arguments ? std::get_if<tamro::class_info>(arguments.get()) : nullptr;
  return info ? *info : none;
}

const member_info& parsed_line::member_info() const {
  static const tamro::member_info none;
  const auto* info = arguments ? std::get_if<tamro::member_info>(arguments.get()) : nullptr;
  return info ? *info : none;
}

parsed_line make_class_begin_line(class_info info, std::pmr::memory_resource* memory) {
  parsed_line line{segment_list(memory), {}, line_kind::class_begin};
  line.arguments = std::allocate_shared<directive_arguments>(
      std::pmr::polymorphic_allocator<directive_arguments>(memory), std::move(info));
  return line;
}

parsed_line make_member_line(member_info info, std::pmr::memory_resource* memory) {
  parsed_line line{segment_list(memory), {}, line_kind::member};
  line.arguments = std::allocate_shared<directive_arguments>(
      std::pmr::polymorphic_allocator<directive_arguments>(memory), std::move(info));
  return line;
}

} // namespace tamro
