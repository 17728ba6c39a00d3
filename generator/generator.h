// The header generator: writes the C++ header for a template's line records.
//
// The text line "Hello ${data.name}!" at depth 2 becomes the statement line
//
//       _serialize.text("Hello ");_serialize.escape(data.name);_serialize.text("!\n");
//
// inside the class template that its class directive opened; each class end
// adds a generator struct and a constexpr generator object named after the class.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <unordered_set>

#include "generator/stream_bytes.h"
#include "reader/reader.h"

namespace tamro {

// Writes a string for the inside of a C++ string literal: newline, carriage
// return, backslash and double quote are escaped, and so is a "?" that follows
// another "?" (so that no trigraph forms); NUL and every byte that is not part of
// a valid UTF-8 sequence become three-digit octal escapes ("\000", "\377"), which
// compilers take without a warning; every other byte is copied.
void write_escaped(std::ostream& out, std::string_view text);
// The same into the stream's own buffer, for a caller that writes many pieces.
void write_escaped(std::ostream& out, std::streambuf& buffer, std::string_view text);

// Writes the whole header for the lines to the context's output.
void write_header(parse_context& context, const template_lines& lines);
// Reads the template of the source and writes its header as the lines come, in one
// pass: after a template error the output holds part of a header.
void write_header(parse_context& context, line_source& source);

// The generator of one run: the context and the stream the header goes to. It takes
// the lines as records (write_line) or as the reader parses them, a text line piece by
// piece (the line_handler calls); a text line whose text call the next line may
// continue is ended when that line begins.
class header_writer final : public line_handler {
public:
  explicit header_writer(parse_context& context);

  // Writes the comment, the includes and the first line directive.
  void write_prologue();
  // Writes the header lines of template line n.
  void write_line(std::uint64_t n, const template_line& line);
  // Writes what follows the last line.
  void write_epilogue();
  // Writes the serializer calls of one text line as one header line.
  void write_text_line(const template_line& line);

  void text_line_begins(std::uint64_t n, std::uint64_t curly_level) override;
  void take_piece(const piece& found) override;
  void text_line_ends() override;
  void cpp_line(std::uint64_t n, std::string_view blanks, std::string_view rest,
                std::uint64_t curly_level) override;
  void member_line(std::uint64_t n, member_info&& info, std::uint64_t curly_level) override;
  void other_line(std::uint64_t n, const template_line& line) override;
  // Opens the class template of a class directive on template line n.
  void write_class_begin(std::uint64_t n, const class_info& info);
  // Declares a member object, and the first time its class is named, its alias.
  // The class name moves into the record of declared aliases.
  void write_member(std::uint64_t n, const std::string& enclosing_class, member_info info);
  // Closes the class template and writes its generator struct and object.
  void write_class_end(std::uint64_t n, const std::string& name);

  // Writes a piece of the header unchanged.
  void write(std::string_view piece) { put_bytes(out, buffer, piece.data(), piece.size()); }

private:
  // Starts the header line of a text line: its indentation, and when its first text
  // continues the text call of the line before, the indentation of a continued literal.
  void open_text_line(std::uint64_t curly_level, bool continues_call);
  // Writes one piece of a text line; literal text runs on in the open string literal.
  void write_piece(const piece& found);
  // Ends the header line of a text line; its text call stays open when the next line continues it.
  void close_text_line(bool next_continues_call);
  // Ends the text line that waits for the next one, if any.
  void end_waiting_text_line(bool next_continues_call);
  void write_raw_command(std::string_view expression);
  void write_call_command(std::string_view expression);
  // Writes the serializer call for an escape or raw command; an escape command's call is named after
  // its escaping.
  void write_output_command(std::string_view call, std::string_view expression);
  void write_try_begin();
  void write_try_end(std::string_view expression);
  // Writes "#line n" when line directives are on.
  void write_line_directive(std::uint64_t n);

  // Writes escaped text into the header.
  void write_escaped(std::string_view text) { tamro::write_escaped(out, buffer, text); }

  parse_context& context;
  std::ostream& out;
  // The stream's buffer, which every piece goes to.
  std::streambuf& buffer;
  // Member class names whose alias the open class already declares.
  std::unordered_set<std::string> declared_aliases;
  // The arguments of the last class directive.
  class_info current_class;

  // The text line being written: its depth, until its first piece is written.
  std::uint64_t text_depth = 0;
  bool awaiting_first_piece = false;
  // A text line ended with its text call open; the next line decides whether it continues.
  bool text_line_waiting = false;
  bool call_open = false;
  bool literal_open = false;
};

// The alias name of a member class name: "::ns::item" gives "ns_item_t_alias".
std::string make_alias_name(std::string_view class_name);

} // namespace tamro
