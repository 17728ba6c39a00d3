// The template reader: reads a template line by line and hands each line on as it is
// parsed, as one stream of events; it keeps no line.
//
// A template such as
//
//   % namespace site {
//   $class greeting
//   % template<typename T> void render() {
//   Hello ${data.name}!
//   % }
//   $endclass
//   % }
//
// reads as seven lines: cpp_line 1 (depth 1), class_begin_line 2 for "greeting",
// cpp_line 3 (depth 2), text line 4 as text_line_begins, its pieces [text "Hello "]
// [escape "data.name"][text "!"] and its line end [text "\n"], then text_line_ends;
// cpp_line 5 (depth 1), class_end_line 6 and cpp_line 7 (depth 0); the final line end
// adds an eighth, blank line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The messages of template errors, which callers compare and tests check.
#include "reader/messages.h"

namespace tamro {

// How a template is read and its header written, the same for every caller.
struct translation_options {
  // The template's name, as the header's line directives give it.
  std::string source_name;
  // Also refuse unclosed or stray classes, invalid names, empty commands and C++ lines
  // that a final backslash joins to the header's next line.
  bool strict = false;
  // Wrap each command in a try block that reports its exception.
  bool report_exceptions = false;
  // Write "#line" directives that lead the compiler back to the template.
  bool line_directives = true;
  // The template's text is HTML: each value is escaped for its place, and unsafe places are refused.
  bool html = false;
};

// The one error of the reader: a template error with a fixed message and, once the
// reader has placed it, the number and the text of the line it was found on and the
// bytes of that line that the message names.
//
//   parse_error(messages::missing_command, line.substr(7, 1))   names the "$" at index 7
//   error.column() -> 8, error.end_column() -> 9                 once placed, counted from 1
class parse_error : public std::runtime_error {
public:
  // An error that names no bytes of its line; whoever knows what it is about places it.
  explicit parse_error(std::string_view message) : parse_error(message, 0, {}) {}
  // An error about the bytes `named`, a view into the line being read; valid only until the
  // reader, which holds that line, places the error.
  parse_error(std::string_view message, std::string_view named) : parse_error(message, 0, {}) {
    named_bytes = named;
    names = true;
  }
  // An error placed at its line: the bytes from column up to end_column, not included,
  // counted from 1; column 0 for an error about the end of the template, which names no byte.
  parse_error(std::string_view message, std::uint64_t line_number, std::string line, std::size_t column = 0,
              std::size_t end_column = 0)
      : std::runtime_error(std::string(message)), text(message), number(line_number),
        line_text(std::move(line)), first(column), after(end_column) {}

  // The whole message; unlike what(), it keeps the NUL bytes that a quoted line may hold.
  const std::string& message() const { return text; }
  // The line's number, counted from 1; 0 for an error not yet placed.
  std::uint64_t line_number() const { return number; }
  // The line's raw text, without its "\n".
  const std::string& line() const { return line_text; }
  // The column, in bytes from 1, of the first byte that the message names; 0 for none.
  std::size_t column() const { return first; }
  // The column after the last byte named: the named bytes are [column, end_column).
  std::size_t end_column() const { return after; }
  // Before the error is placed: whether it names bytes of its line, and which.
  bool names_bytes() const { return names; }
  std::string_view named() const { return named_bytes; }

private:
  std::string text;
  std::uint64_t number;
  std::string line_text;
  std::size_t first = 0;
  std::size_t after = 0;
  std::string_view named_bytes;
  bool names = false;
};

// The length of the valid UTF-8 sequence that begins at p, a byte from 0x80 on: 2 to 4,
// or 0 when it begins none (a continuation byte, a byte that never appears in UTF-8, or a
// lead byte without its continuation bytes, of an overlong form, of a surrogate or past
// U+10FFFF). The header's string literals and the messages as editors show them use it.
inline std::size_t utf8_sequence_length(const char* p, const char* end) {
  const auto byte = [](char c) { return static_cast<unsigned char>(c); };
  const unsigned char lead = byte(*p);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;  // below: an overlong form
    high = lead == 0xED ? 0x9F : 0xBF; // above: a surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;  // below: an overlong form
    high = lead == 0xF4 ? 0x8F : 0xBF; // above: past U+10FFFF
  } else {
    return 0;
  }
  if (static_cast<std::size_t>(end - p) < length || byte(p[1]) < low || byte(p[1]) > high) {
    return 0;
  }
  for (std::size_t i = 2; i < length; ++i) {
    if ((byte(p[i]) & 0xC0) != 0x80) {
      return 0;
    }
  }
  return length;
}

// Reading the template failed: the lines read are not the whole template.
class read_error : public std::runtime_error {
public:
  read_error() : std::runtime_error("the template could not be read") {}
};

// Where the reader takes a template's lines from: bytes held in memory, or an open
// file read in large blocks. A template of n line ends has n + 1 lines, the last of
// them empty when the template ends with a line end.
//
//   line_source source("a\nb\n");   // lines "a", "b" and ""
class line_source {
public:
  // The lines of bytes that stay in place, unchanged, while the source is used.
  explicit line_source(std::string_view text);
  // The lines of an open file, read in blocks of the given size; the caller closes the file.
  explicit line_source(std::FILE* file, std::size_t block_size = 1 << 20);

  // Views the next line, without its "\n"; false when there is none left or reading
  // failed. The view is valid until the next call: it shows the bytes in memory or in
  // the current block, or a line that crosses a block's end put together.
  bool next_line(std::string_view& line);
  // The bytes of the line just given, as a string of its own: a line put together from
  // blocks moves out of the source, any other is copied. The line's view is then no longer valid.
  std::string take_line(std::string_view line);
  // True once the last line has been given.
  bool at_end() const { return finished; }
  // True for a text in memory, whose lines stay in place while the source is used.
  bool in_memory() const { return file == nullptr; }
  // True when reading the file failed; the lines given so far are then not the whole template.
  bool failed() const { return read_failed; }

private:
  // Reads the next block of the file into rest; marks the end of the file and a read error.
  void read_block();
  // Makes room in the joined line for more bytes, without copying it again and again as
  // a long line grows.
  void make_room(std::size_t more);
  // The bytes of the file after its current position, or 0 when that cannot be told.
  // A position that cannot be put back counts as a read error.
  std::size_t bytes_left();

  std::FILE* file = nullptr;
  std::unique_ptr<char[]> block;
  std::size_t block_size = 0;
  // The bytes not yet handed out: all of a text in memory, or the rest of the current block.
  std::string_view rest;
  // A line that crosses the end of a block, put together.
  std::string joined;
  bool at_end_of_file = false;
  bool finished = false;
  bool read_failed = false;
};

// What a piece of a text line holds: literal text or an inline command.
enum class segment_kind : std::uint32_t { text, trim_right, escape, raw, call };

// One piece of a text line as the parser finds it: a run of literal text or one
// command, viewing the bytes of the line it was found in. In "Hi ${name}" the escape
// piece has column 3 (its "$"), position 9 (its "}") and the text "name" at index 5.
struct piece {
  // Index in the line of the command's last byte; 0 for a run of literal text.
  std::size_t position = 0;
  segment_kind kind = segment_kind::text;
  std::string_view text;
  // The serializer's member function that writes an escape command's value: "escape", unless a
  // later stage (the HTML checks) chose the call of the value's place.
  std::string_view serializer_call = "escape";
  // Index in the line of the piece's first byte: a command's "$", a run's first byte; the
  // line's size for the line end that the reader adds.
  std::size_t column = 0;
};

// The arguments of a class directive, and where they begin in the line (indices from 0;
// parent_column is 0 when there is no parent).
struct class_info {
  std::string name;
  std::string parent_name;
  std::size_t name_column = 0;
  std::size_t parent_column = 0;
};

// The arguments of a member directive as the reader hands them on, and where they begin in the line
// (indices from 0). The names view the line during the call; with lasting set, the class name stays
// valid until the reading ends, for the template is in memory. A class name of a line longer than a
// block that came from blocks comes in taken instead, the line's own bytes moved out of the source,
// which class_name views.
struct member_directive {
  std::string_view class_name;
  std::string_view name;
  std::size_t class_name_column = 0;
  std::size_t name_column = 0;
  bool lasting = false;
  std::string taken;
};

// The arguments of a member directive as a record of their own.
struct member_info {
  std::string class_name;
  std::string name;
  std::size_t class_name_column = 0;
  std::size_t name_column = 0;
};

// The record of a member directive's arguments.
member_info member_info_of(const member_directive& directive);

// Takes the pieces of one text line in line order, as the parser finds them. Literal
// text may come in several pieces in a row ("a$$b" gives "a", "$" and "b"); a "$|"
// comes as a last, empty trim_right piece. A piece is valid only during the call.
class piece_receiver {
public:
  virtual void take_piece(const piece& found) = 0;

protected:
  ~piece_receiver() = default;
};

// Takes a template's lines as the reader finishes them, in input order, one call or
// one run of calls per line, each with the line's number n (from 1) and the brace
// depth after it. A text line comes as text_line_begins, its pieces and text_line_ends;
// its pieces come finished: a "$|" is applied (no trim_right piece), a line with no
// piece gets an empty piece of text, and the line end is a last piece "\n" unless the
// line was trimmed. What a call is given is valid only during the call, unless it says
// otherwise, and the arguments of class directives are the handler's to keep; an error
// may follow some pieces of its line.
class line_handler : public piece_receiver {
public:
  // Text line n, whose raw text (the pieces view it, the added ones aside) is given.
  virtual void text_line_begins(std::uint64_t n, std::uint64_t depth, std::string_view line) = 0;
  virtual void text_line_ends() = 0;
  // C++ line n, whose code is the line without its "%": the blanks before the "%" and
  // the rest after it.
  virtual void cpp_line(std::uint64_t n, std::uint64_t depth, std::string_view blanks,
                        std::string_view rest) = 0;
  // A "$class" line.
  virtual void class_begin_line(std::uint64_t n, std::uint64_t depth, class_info&& info) = 0;
  // A "$endclass" line.
  virtual void class_end_line(std::uint64_t n, std::uint64_t depth) = 0;
  // A "$member" line.
  virtual void member_line(std::uint64_t n, std::uint64_t depth, member_directive&& directive) = 0;
  // A line of blanks, or an empty line, outside a member function body.
  virtual void blank_line(std::uint64_t n, std::uint64_t depth) = 0;

protected:
  ~line_handler() = default;
};

// --- The grammar for a line being typed: the places that the reader tells apart, for a tool
// that reads one line as the user writes it (the language server's completion). ---

// Where the reading stands between two lines.
struct reader_state {
  // Whether the strict checks are on.
  bool strict = false;
  // Brace depth of the C++ lines read so far.
  std::uint64_t curly_level = 0;
  // Depth at which the open class was declared; 0 when no class is open.
  std::uint64_t class_curly_level = 0;
  // Whether a class is open; a class declared at depth 0 counts as open too.
  bool class_open = false;

  // Whether a text line may stand here: inside a member function body (without the strict
  // checks, at any depth deeper than the class's, a class open or not).
  bool text_allowed() const { return curly_level > class_curly_level && (!strict || class_open); }
  // Whether a line of blanks is text here rather than a blank line: inside a member function body.
  bool in_body() const { return class_open && curly_level > class_curly_level; }
};

// True when the name is a C++ name that is no keyword: a letter, "_" or a byte from 0x80 on,
// then any of those or digits. A qualified name is such names joined by "::", with an
// optional leading "::". The strict checks hold the names of directives to it.
bool is_cpp_name(std::string_view name, bool qualified);

// What a line is by its first byte that is no blank and the directive keyword after a "$",
// before anything else of it is read: the reader's classifier.
//
//   classify_line("  $endclass")   -> class_end, first 2
//   classify_line("$| <b>")        -> text, first 0, text_begin 2
enum class line_form { blank, cpp, class_begin, class_end, member, text };
struct line_shape {
  line_form form = line_form::blank;
  // Index of the first byte that is no blank: the "%" or the directive's "$"; the line's size
  // for a blank line.
  std::size_t first = 0;
  // Where the pieces of a text line begin: 0, or after a leading "$|".
  std::size_t text_begin = 0;
};
line_shape classify_line(std::string_view line);

// Where a text line stands at a byte column as the reader scans it from its first piece,
// the rest of the line not yet written: in literal text, in the name of a command right after
// its "$" (nothing or only name bytes typed so far), inside a command's body, or after a
// command that the reader refuses, where nothing is a command any more.
//
//   scan_text_until("<p>$ca", 0, 6)            -> command_name, dollar 3
//   scan_text_until("$call{child.x", 0, 13)    -> body, kind call, body_begin 6
struct text_scan {
  enum class place { text, command_name, body, refused };
  place where = place::text;
  // The command's "$", for a name or a body.
  std::size_t dollar = 0;
  // For a body: the command's kind and its first byte.
  segment_kind kind = segment_kind::text;
  std::size_t body_begin = 0;
};
text_scan scan_text_until(std::string_view line, std::size_t from, std::size_t column);

// Where a class directive cut at a column stands in its parent's name: the index at which the
// parent's name begins (the cut itself when nothing follows the colon yet), or nothing when the
// cut directive has no parent clause being written there.
//
//   parent_name_begin("$class home : la")   -> 14
//   parent_name_begin("$class home ")       -> nothing: no colon yet
std::optional<std::size_t> parent_name_begin(std::string_view directive);
// Where a member directive cut at a column stands in the member's class name: the index at
// which the name begins, or nothing when the cut is past it or before the blank after "$member".
std::optional<std::size_t> member_class_begin(std::string_view directive);

// Reads and checks the whole template of the source, handing each line and each piece of
// a text line on as it is parsed; keeps none of them. Throws parse_error, placed at its
// line, at the first error; some of the lines and pieces before it may have been handed on.
void read_lines(const translation_options& options, line_source& source, line_handler& handler);
// Reads and checks the whole template of the source, handing on nothing.
void check_lines(const translation_options& options, line_source& source);

// Takes the lines and keeps nothing: the handler of a reading that only checks.
class line_sink final : public line_handler {
public:
  void text_line_begins(std::uint64_t, std::uint64_t, std::string_view) override {}
  void take_piece(const piece&) override {}
  void text_line_ends() override {}
  void cpp_line(std::uint64_t, std::uint64_t, std::string_view, std::string_view) override {}
  void class_begin_line(std::uint64_t, std::uint64_t, class_info&&) override {}
  void class_end_line(std::uint64_t, std::uint64_t) override {}
  void member_line(std::uint64_t, std::uint64_t, member_directive&&) override {}
  void blank_line(std::uint64_t, std::uint64_t) override {}
};

} // namespace tamro
