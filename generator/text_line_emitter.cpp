// The text line emitter: one header line of serializer calls per text line.
// Literal text that runs on from one line to the next stays in one text call,
// whose string literals the compiler joins.
#include <algorithm>

#include "generator/header_writer.h"

namespace tamro {

namespace {

// As wide as "_serialize.text(", so that a continued literal stands under the first.
constexpr std::string_view continuation_indent = "                ";

// Blanks for the indentation, written in runs of this length.
constexpr std::string_view indent_run = "                                                                ";

} // namespace

void header_writer::text_line_begins(std::uint64_t n, std::uint64_t depth, std::string_view line) {
  text_number = n;
  text_depth = depth;
  text_line = line;
  awaiting_first_piece = true;
}

void header_writer::take_piece(const piece& found) {
  if (awaiting_first_piece) {
    awaiting_first_piece = false;
    const bool continues_call = text_line_waiting && found.kind == segment_kind::text;
    end_waiting_text_line(continues_call);
    line_begins(text_number);
    open_text_line(text_depth, continues_call);
  }
  write_piece(found);
}

void header_writer::text_line_ends() {
  if (literal_open) {
    write("\"");
    literal_open = false;
  }
  if (call_open) {
    text_line_waiting = true;
  } else {
    write("\n");
    line_ends();
  }
}

void header_writer::end_waiting_text_line(bool next_continues_call) {
  if (text_line_waiting) {
    text_line_waiting = false;
    close_text_line(next_continues_call);
    line_ends();
  }
}

void header_writer::open_text_line(std::uint64_t depth, bool continues_call) {
  // Two blanks per level; deep nesting makes long runs, so write them in chunks.
  for (std::uint64_t blanks = 2 * depth; blanks > 0;) {
    const std::uint64_t chunk = std::min<std::uint64_t>(blanks, indent_run.size());
    write(indent_run.substr(0, static_cast<std::size_t>(chunk)));
    blanks -= chunk;
  }
  if (continues_call) {
    write(continuation_indent);
    call_open = true;
  }
}

void header_writer::write_piece(const piece& found) {
  if (found.kind == segment_kind::text) {
    if (!call_open) {
      write("_serialize.text(");
      call_open = true;
    }
    if (!literal_open) {
      write("\"");
      literal_open = true;
    }
    // Pieces of one literal meet only at a "$" command's byte or the line end, never a
    // "?" after a "?", so escaping each on its own forms no trigraph either.
    write_escaped(found.text);
    return;
  }
  if (literal_open) {
    write("\"");
    literal_open = false;
  }
  if (call_open) {
    write(");");
    call_open = false;
  }
  switch (found.kind) {
  case segment_kind::escape: write_output_command(found.serializer_call, found.text); break;
  case segment_kind::raw: write_raw_command(found.text); break;
  case segment_kind::call: write_call_command(found.text); break;
  default: break; // finished text lines hold no other kinds
  }
}

void header_writer::close_text_line(bool next_continues_call) {
  if (literal_open) {
    write("\"");
    literal_open = false;
  }
  if (call_open && !next_continues_call) {
    write(");");
  }
  call_open = false;
  write("\n");
}

void header_writer::write_try_begin() {
  if (options.report_exceptions) {
    write(" try { ");
  }
}

void header_writer::write_try_end(std::string_view expression) {
  if (options.report_exceptions) {
    write(" } catch(...) { _serialize.report_exception(__LINE__, \"");
    write_escaped(expression);
    write("\", std::current_exception()); } ");
  }
}

void header_writer::write_output_command(std::string_view call, std::string_view expression) {
  write_try_begin();
  // The two usual calls in one piece of known size each, which is a few stores.
  if (call == "escape") {
    write("_serialize.escape(");
  } else if (call == "raw") {
    write("_serialize.raw(");
  } else {
    write("_serialize.");
    write(call);
    write("(");
  }
  write_expression(expression);
  write(");");
  write_try_end(expression);
}

void header_writer::write_raw_command(std::string_view expression) {
  write_output_command("raw", expression);
}

void header_writer::write_call_command(std::string_view expression) {
  write_try_begin();
  write("static_assert(std::is_same<decltype(");
  write_expression(expression);
  write("), void>::value, \"$call{} requires void expression\"); (");
  write_expression(expression);
  write(");");
  write_try_end(expression);
}

} // namespace tamro
