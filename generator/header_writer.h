// The header writer, the stage of the generator that takes the reader's lines as they
// come and writes their header; translate() drives it, and the tests feed it lines.
//
//   header_writer writer(options, out);
//   writer.write_prologue();
//   read_template(options, source, writer);   // each line's header as the line is read
//   writer.write_epilogue();
#pragma once

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

#include "generator/generator.h"
#include "generator/stream_bytes.h"
#include "generator/string_literal.h"
#include "reader/reader.h"

namespace tamro {

// The generator of one run: the options and the stream the header goes to. It takes the
// lines as the reader parses them, a text line piece by piece; a text line whose text
// call the next line may continue is ended when that line begins.
class header_writer final : public line_handler {
public:
  // Fills the map, when given, measured from the stream's position now; writes the
  // editor's projection, when given, instead of the header.
  header_writer(const translation_options& options, std::ostream& out, source_map* map = nullptr,
                const editor_projection* projection = nullptr);

  // Writes the comment, the includes and the first line directive.
  void write_prologue();
  // Writes what follows the last line.
  void write_epilogue();

  void text_line_begins(std::uint64_t n, std::uint64_t depth, std::string_view line) override;
  void take_piece(const piece& found) override;
  void text_line_ends() override;
  void cpp_line(std::uint64_t n, std::uint64_t depth, std::string_view blanks,
                std::string_view rest) override;
  void class_begin_line(std::uint64_t n, std::uint64_t depth, class_info&& info) override;
  void class_end_line(std::uint64_t n, std::uint64_t depth) override;
  void member_line(std::uint64_t n, std::uint64_t depth, member_directive&& directive) override;
  void blank_line(std::uint64_t n, std::uint64_t depth) override;

private:
  // --- class_emitters.cpp ---

  // Opens the class template of a class directive on template line n.
  void write_class_begin(std::uint64_t n, const class_info& info);
  // Declares a member object, and the first time its class is named, its alias.
  // The class name moves into the record of declared aliases.
  void write_member(std::uint64_t n, member_directive&& directive);
  // Closes the class template and writes its generator struct and object.
  void write_class_end(std::uint64_t n);
  // In a projection, the explicit instantiations listed for the current class.
  void write_instantiations();
  // Writes the template arguments that a derived class gives the class of the name:
  // "<DERIVED_t..., DATA_T, SERIALIZER_T>", or in a projection "<DERIVED_t...>" for a
  // bound class and the current class's types for another.
  void write_arguments(std::string_view name, std::string_view derived, std::string_view derived_arguments);

  // --- text_line_emitter.cpp ---

  // Starts the header line of a text line: its indentation, and when its first text
  // continues the text call of the line before, the indentation of a continued literal.
  void open_text_line(std::uint64_t depth, bool continues_call);
  // Writes one piece of a text line; literal text runs on in the open string literal.
  void write_piece(const piece& found);
  // Ends the header line of a text line; its text call stays open when the next line continues it.
  void close_text_line(bool next_continues_call);
  // Ends the text line that waits for the next one, if any.
  void end_waiting_text_line(bool next_continues_call);
  void write_raw_command(std::string_view expression);
  void write_call_command(std::string_view expression);
  // Writes the serializer call for an escape or raw command: the serializer's member function of that
  // name, applied to the expression.
  void write_output_command(std::string_view call, std::string_view expression);
  void write_try_begin();
  void write_try_end(std::string_view expression);
  // Writes a command's expression, which views the current text line.
  void write_expression(std::string_view expression) {
    if (map) {
      note_expression(expression);
    }
    write(expression);
  }

  // --- header_writer.cpp ---

  // Writes "#line n" when line directives are on.
  void write_line_directive(std::uint64_t n);
  // Writes a piece of the header unchanged.
  void write(std::string_view piece) { put_bytes(out, buffer, piece.data(), piece.size()); }
  // Writes escaped text into the header.
  void write_escaped(std::string_view text) { tamro::write_escaped(out, buffer, text); }

  // The map's part: the header bytes of line n begin or end here; code copied from
  // the current line, beginning at the column, lands here.
  void line_begins(std::uint64_t n) {
    if (map) {
      note_line_begin(n);
    }
  }
  void line_ends() {
    if (map) {
      note_line_end();
    }
  }
  void note_line_begin(std::uint64_t n);
  void note_line_end();
  void note_copied(std::string_view code, std::size_t column);
  void note_expression(std::string_view expression);
  // Where the header stands, in bytes from where it began.
  std::uint64_t offset() const;

  const translation_options options;
  std::ostream& out;
  // The stream's buffer, which every piece goes to.
  std::streambuf& buffer;
  source_map* map;
  // The stream's position when the header began; measured only for a map.
  std::uint64_t origin = 0;
  // The line whose header is being written, for the map.
  std::uint64_t mapped_line = 0;
  // Member class names whose alias the open class already declares.
  std::unordered_set<std::string_view> declared_aliases;
  // The bytes of the member class names among them that would not last: those of a template not
  // held in memory.
  std::deque<std::string> kept_class_names;
  // The name of the last class directive, and its line.
  std::string current_class;
  std::uint64_t current_class_line = 0;
  // The projection being written, if any: the classes written with their types bound, and the
  // data type of the current class, empty when it is not bound.
  const editor_projection* projection;
  std::set<std::string> bound_classes;
  std::string bound_data_type;

  // The text line being written: its number, depth and raw text, until its first piece is written.
  std::uint64_t text_number = 0;
  std::uint64_t text_depth = 0;
  std::string_view text_line;
  bool awaiting_first_piece = false;
  // A text line ended with its text call open; the next line decides whether it continues.
  bool text_line_waiting = false;
  bool call_open = false;
  bool literal_open = false;
};

// The alias name of a member class name: "::ns::item" gives "ns_item_t_alias".
std::string make_alias_name(std::string_view class_name);

} // namespace tamro
