// The header generator: translates a template into its C++ header, and can tell
// where each piece of the header came from.
//
// The text line "Hello ${data.name}!" at depth 2 becomes the statement line
//
//       _serialize.text("Hello ");_serialize.escape(data.name);_serialize.text("!\n");
//
// inside the class template that its class directive opened; each class end
// adds a generator struct and a constexpr generator object named after the class.
//
//   std::ostringstream header;
//   translate(options, template_input::of_text(text), header_output{header});
#pragma once

#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "reader/reader.h"

namespace tamro {

// Where each piece of a header came from, measured in bytes from the header's start.
struct source_map {
  // The bytes of the header that one template line produced: [begin, end).
  struct line_range {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
  };
  // A piece of C++ copied from the template unchanged: the code of a "%" line (the
  // blanks before the "%" and the rest, two pieces), the expression of a command, the
  // class name of a member.
  struct copied_piece {
    std::uint64_t header_offset = 0;
    // The template line (from 1) and the byte of it (from 0) that the piece begins at.
    std::uint64_t line = 0;
    std::size_t column = 0;
    std::size_t size = 0;
  };
  // A place in the template.
  struct place {
    std::uint64_t line = 0;
    std::size_t column = 0;
    // True inside a copied piece; otherwise the column is 0 and the line is the one
    // that produced the byte.
    bool exact = false;
  };

  // Index n - 1 holds template line n; a line that produced nothing has an empty range.
  std::vector<line_range> lines;
  // In the order of the header.
  std::vector<copied_piece> pieces;

  // The place in the template that the header byte at the offset came from; nothing for
  // the bytes that no line produced (the prologue, the last line end).
  std::optional<place> locate(std::uint64_t offset) const;
  // The other way: the header offset of a place inside code copied from template line n (from
  // 1), its column counted in bytes; the end of a piece counts as inside it, as a cursor after
  // the last character is. Nothing for a place outside copied code.
  std::optional<std::uint64_t> offset_of(std::uint64_t line, std::size_t column) const;
  // The piece that holds the header bytes [begin, end) whole, an empty range at its end included;
  // null when the range is not inside one piece.
  const copied_piece* piece_of(std::uint64_t begin, std::uint64_t end) const;
};

// The template to translate: bytes in memory, or an open file.
struct template_input {
  // The template's bytes, when it is not read from a file.
  std::string_view text;
  // An open file, or null; the caller closes it.
  std::FILE* file = nullptr;
  // The file's size when known, 0 otherwise: room for the whole template on the two-pass route.
  std::uintmax_t size = 0;
  // The size of the blocks that the file is read in while its header is written.
  std::size_t block_size = 1 << 20;

  static template_input of_text(std::string_view text) { return template_input{text}; }
  static template_input of_file(std::FILE* file, std::uintmax_t size = 0) {
    return template_input{{}, file, size};
  }
};

// The editor's projection of a template: its header with the data and serializer types of
// its classes bound, so that an editor's C++ tools check and complete the code that uses
// them. Each class with a data type is a template over its derived class alone, with
// _data_t and _serializer_t fixed; a class without one is written as in the header.
struct editor_projection {
  // The data type of each class by name; the classes not named take data_type, when set.
  std::map<std::string, std::string> data_types;
  std::string data_type;
  std::string serializer_type;
  // Classes of other templates whose projection is in use: named by their derived class
  // alone, as this template's bound classes are.
  std::set<std::string> bound_classes;
  // The explicit instantiations written at the end of each class, by the line of its class
  // directive (from 1), such as "page_t<tamro::terminal_t>": they have the compiler check the
  // body of every member function with the bound types. They count only where the projection is
  // compiled itself, not where another template's projection includes it.
  std::map<std::uint64_t, std::vector<std::string>> instantiations;
};

// Where the header goes.
struct header_output {
  std::ostream& stream;
  // True when nobody sees the header before it is complete (a temporary file, a string):
  // it is written while the template is read, in one pass, and after a template error
  // the stream holds part of it. Otherwise the first byte written stays written, so the
  // whole template is checked before its header is written.
  bool hidden_until_complete = true;
  // Filled with where the header's pieces came from, when given.
  source_map* map = nullptr;
  // Writes the editor's projection instead of the header, when given.
  const editor_projection* projection = nullptr;
};

// Reads the template and writes its header. Throws parse_error for a template error,
// read_error when the file cannot be read whole.
void translate(const translation_options& options, const template_input& input, const header_output& output);

} // namespace tamro
