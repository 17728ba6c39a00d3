// The text line emitter: one header line of serializer calls per text line.
// Literal text that runs on from one line to the next stays in one text call,
// whose string literals the compiler joins.
#include <algorithm>

#include "generator/generator.h"

namespace tamro {

namespace {

// As wide as "_serialize.text(", so that a continued literal stands under the first.
constexpr std::string_view continuation_indent = "                ";

// Blanks for the indentation, written in runs of this length.
constexpr std::string_view indent_run = "                                                                ";

} // namespace

void header_writer::write_text_line(const template_line& line) {
  // Two blanks per level; deep nesting makes long runs, so write them in chunks.
  for (std::uint64_t blanks = 2 * line.curly_level; blanks > 0;) {
    const std::uint64_t chunk = std::min<std::uint64_t>(blanks, indent_run.size());
    write(indent_run.substr(0, chunk));
    blanks -= chunk;
  }
  bool call_open = line.segments.front().kind == segment_kind::text && line.previous_ends_with_text;
  if (call_open) {
    write(continuation_indent);
  }
  for (const segment& piece : line.segments) {
    if (piece.kind == segment_kind::text) {
      if (!call_open) {
        write("_serialize.text(");
      }
      write("\"");
      write_escaped(out, piece.text);
      write("\"");
      call_open = true;
      continue;
    }
    if (call_open) {
      write(");");
      call_open = false;
    }
    switch (piece.kind) {
    case segment_kind::escape: write_escape_command(piece.text); break;
    case segment_kind::raw: write_raw_command(piece.text); break;
    case segment_kind::call: write_call_command(piece.text); break;
    default: break; // stored text lines hold no other kinds
    }
  }
  if (call_open && !line.next_begins_with_text) {
    write(");");
  }
  write("\n");
}

void header_writer::write_try_begin() {
  if (context.report_exceptions) {
    write(" try { ");
  }
}

void header_writer::write_try_end(std::string_view expression) {
  if (context.report_exceptions) {
    write(" } catch(...) { _serialize.report_exception(__LINE__, \"");
    write_escaped(out, expression);
    write("\", std::current_exception()); } ");
  }
}

void header_writer::write_output_command(std::string_view call, std::string_view expression) {
  write_try_begin();
  write(call);
  write(expression);
  write(");");
  write_try_end(expression);
}

void header_writer::write_escape_command(std::string_view expression) {
  write_output_command("_serialize.escape(", expression);
}

void header_writer::write_raw_command(std::string_view expression) {
  write_output_command("_serialize.raw(", expression);
}

void header_writer::write_call_command(std::string_view expression) {
  write_try_begin();
  write("static_assert(std::is_same<decltype(");
  write(expression);
  write("), void>::value, \"$call{} requires void expression\"); (");
  write(expression);
  write(");");
  write_try_end(expression);
}

} // namespace tamro
