// The template reader: reads a template line by line and hands each line on as it is
// parsed, a text line piece by piece; it keeps no line.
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
// reads as seven lines: a cpp line (depth 1), a class_begin line for "greeting",
// a cpp line (depth 2), a text line of three pieces [text "Hello "][escape
// "data.name"][text "!"] and its line end [text "\n"], a cpp line (depth 1), a
// class_end line and a cpp line (depth 0); the final line end adds an eighth,
// empty none line. Kept as records (the list that tests and the language server
// look at), the text line is three segments [text "Hello "][escape "data.name"]
// [text "!\n"], linked to its neighbours.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <iosfwd>
#include <memory>
#include <memory_resource>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// The tracker of the HTML context for --html.
#include "reader/html_context.h"
// The messages of template errors, which callers compare and tests check.
#include "reader/messages.h"

namespace tamro {

// The one error of the reader: a template error with a fixed message.
class parse_error : public std::runtime_error {
public:
  explicit parse_error(const std::string& message) : std::runtime_error(message), text(message) {}
  explicit parse_error(const char* message) : std::runtime_error(message), text(message) {}
  explicit parse_error(std::string_view message) : parse_error(std::string(message)) {}

  // The whole message; unlike what(), it keeps the NUL bytes that a quoted line may hold.
  const std::string& message() const { return text; }

private:
  std::string text;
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

// The mutable state of one run: its output, options and the reader's position.
struct parse_context {
  // A context at the start of a run; the options keep their defaults until set by name.
  parse_context(std::ostream& out, std::string name) : output(out), filename(std::move(name)) {}

  std::ostream& output;
  std::string filename;
  bool report_exceptions = false;
  bool line_directives = true;
  // The raw text of the line being read, without its "\n"; it views the line source's
  // bytes, so whoever keeps it past the next line copies it.
  std::string_view line;
  std::uint64_t line_number = 0;
  // Brace depth of the C++ lines read so far.
  std::uint64_t curly_level = 0;
  // Depth at which the open class was declared; 0 when no class is open.
  std::uint64_t class_curly_level = 0;
  // Whether a class is open; a class declared at depth 0 counts as open too.
  bool class_open = false;
  // Whether the text line just parsed is to end with "\n".
  bool append_newline = false;
  // Where the records of the line being parsed take their lists and strings from.
  // The reader points it at memory of its own that it reuses from line to line;
  // the memory it reuses comes from here.
  std::pmr::memory_resource* record_memory = std::pmr::get_default_resource();
  // Whether the strict checks are on: names, empty commands and the balance of
  // $class and $endclass.
  bool strict = false;
  // Whether the template's text is HTML, followed so that each value is escaped for its place.
  bool html = false;
  // The open class directive's line number and text, kept by strict runs for the
  // report of a class that is never closed.
  std::uint64_t class_line_number = 0;
  std::string class_line;
};

// What kind of template line a record holds.
enum class line_kind : std::uint32_t { none, cpp, text, class_begin, class_end, member };

// What kind of piece of a line a segment holds.
enum class segment_kind : std::uint32_t { code, text, trim_right, escape, raw, call };

// One piece of a line: C++ code, literal text or an inline command.
struct segment {
  // Index of the command's last byte in the scanned text; 0 for code and text.
  std::uint64_t position = 0;
  segment_kind kind = segment_kind::text;
  std::pmr::string text;
  // How an escape command's value is written.
  value_escape escaping = value_escape::html;
};

// The segments of one line, in line order.
using segment_list = std::pmr::vector<segment>;

// One piece of a text line as the parser finds it: a run of literal text or one
// command, viewing the bytes of the line it was found in.
struct piece {
  // Index of the command's last byte in the scanned text; 0 for a run of literal text.
  std::uint64_t position = 0;
  segment_kind kind = segment_kind::text;
  std::string_view text;
  // How an escape command's value is written.
  value_escape escaping = value_escape::html;
};

// The arguments of a class directive.
struct class_info {
  std::string name;
  std::string parent_name;
};

// The arguments of a member directive.
struct member_info {
  std::string class_name;
  std::string name;
};

// The arguments of a directive line: a class directive's or a member directive's.
using directive_arguments = std::variant<tamro::class_info, tamro::member_info>;

// The result of parsing one line. The kind comes last so that the small fields
// of a stored line fill the space after it.
struct parsed_line {
  segment_list segments;
  // Set for class_begin and member lines only: the many other lines carry no
  // argument strings. Never changed once set, so copies may share it.
  std::shared_ptr<const directive_arguments> arguments;
  line_kind kind = line_kind::none;

  // The class directive's arguments; two empty names for other lines.
  const tamro::class_info& class_info() const;
  // The member directive's arguments; two empty names for other lines.
  const tamro::member_info& member_info() const;

  // Appends an empty text segment when there are no segments.
  void ensure_not_empty();
  // Makes sure the last segment is a text segment.
  void ensure_text_last();
  // Appends one literal byte to the running text segment.
  void append_char(char c);
  // Appends literal bytes to the running text segment, as append_char does for each.
  void append_text(std::string_view text);
  // Merges a text segment into the running text, or appends a command segment;
  // gives the segment's position.
  std::uint64_t append_segment(const segment& s);
  // The same for a segment that is not needed afterwards: a command's text is moved, not copied.
  std::uint64_t append_segment(segment&& s);
  // The same for a piece found by the parser: its text is copied into the list's memory.
  void append_piece(const piece& found);
};

// A parsed line as stored: with its brace depth and its links to neighbouring text lines.
struct template_line : parsed_line {
  // The line before is a text line that ends with literal text.
  bool previous_ends_with_text = false;
  // The line after is a text line that begins with literal text.
  bool next_begins_with_text = false;
  // Brace depth after this line.
  std::uint64_t curly_level = 0;
};

// A whole template, one record per line read, in input order.
using template_lines = std::pmr::deque<template_line>;

// Takes the pieces of one text line in line order, as the parser finds them. Literal
// text may come in several pieces in a row ("a$$b" gives "a", "$" and "b"); a "$|"
// comes as a last, empty trim_right piece. A piece is valid only during the call.
class piece_receiver {
public:
  virtual void take_piece(const piece& found) = 0;

protected:
  ~piece_receiver() = default;
};

// Takes a template's lines as the reader finishes them, in input order: a text line
// as text_line_begins, its pieces and text_line_ends, a C++ line as cpp_line, every
// other line as one call of other_line. The pieces of a text line come finished: a "$|" is applied (no
// trim_right piece), a line with no piece gets an empty piece of text, and the line
// end is a last piece "\n" unless the line was trimmed. What a call is given is
// valid only during the call; an error may follow some pieces of its line.
class line_handler : public piece_receiver {
public:
  // Text line n begins at the brace depth, which a text line leaves as it is.
  virtual void text_line_begins(std::uint64_t n, std::uint64_t curly_level) = 0;
  virtual void text_line_ends() = 0;
  // C++ line n, whose code is the line without its "%": the blanks before the "%" and
  // the rest after it; with the brace depth after the line.
  virtual void cpp_line(std::uint64_t n, std::string_view blanks, std::string_view rest,
                        std::uint64_t curly_level) = 0;
  // Member line n, whose line is too long to copy its class name from: the arguments are
  // the handler's to keep; with the brace depth, which the line leaves as it is.
  virtual void member_line(std::uint64_t n, member_info&& info, std::uint64_t curly_level) = 0;
  // Line n of any other kind, with the brace depth after it and no links.
  virtual void other_line(std::uint64_t n, const template_line& line) = 0;

protected:
  ~line_handler() = default;
};

// Builds a class_begin line from a class directive's arguments, kept in the given memory.
parsed_line make_class_begin_line(class_info info,
                                  std::pmr::memory_resource* memory = std::pmr::get_default_resource());
// Builds a member line from a member directive's arguments, kept in the given memory.
parsed_line make_member_line(member_info info,
                             std::pmr::memory_resource* memory = std::pmr::get_default_resource());

// --- line_reader.cpp ---

// Reads and checks the whole template of the source, handing each line and each piece of
// a text line on as it is parsed; keeps none of them. Throws parse_error at the first
// error; some of the lines and pieces before it may have been handed on.
void read_lines(parse_context& context, line_source& source, line_handler& handler);
// Reads and checks the whole template of the source, handing on nothing.
void check_lines(parse_context& context, line_source& source);
// Reads the whole template of the source into records kept in the context's memory.
template_lines read_lines(parse_context& context, line_source& source);
// Classifies the context's current line and parses it.
parsed_line parse_line(const parse_context& context);
// Classifies the context's current line and parses it unless it is a text line: a line of
// another kind comes back parsed; for a text line, the kind alone, with text set to the
// part of the line that parse_text_pieces is to parse.
parsed_line classify_line(const parse_context& context, std::string_view& text);
// Brings the brace depth, the class state and the newline flag up to date after a line.
void update_context(parse_context& context, const parsed_line& line);
// Makes the record to store for a parsed line.
template_line finish_line(const parse_context& context, parsed_line line);
// True for a text line whose last segment is literal text.
bool ends_with_text(const template_line& line);
// True for a text line whose first segment is literal text.
bool begins_with_text(const template_line& line);

// --- directive_parser.cpp ---

// Parses "class NAME [: PARENT]" (the text after the "$").
class_info parse_class_directive(const parse_context& context, std::string_view directive);
// Parses what follows a class name: blanks, or a colon and the parent's name.
std::string parse_parent_clause(std::string_view clause);
// The two words of a member directive, viewing its text.
struct member_words {
  std::string_view class_name;
  std::string_view name;
};

// Parses "member CLASS_NAME NAME" (the text after the "$").
member_info parse_member_directive(const parse_context& context, std::string_view directive);
// The same, giving the words where they stand in the directive.
member_words find_member_words(const parse_context& context, std::string_view directive);
// True when the name is a C++ name that is no keyword: a letter, "_" or a byte from 0x80 on,
// then any of those or digits. A qualified name is such names joined by "::", with an
// optional leading "::".
bool is_cpp_name(std::string_view name, bool qualified);

// --- text_line_parser.cpp ---

// Parses the literal text and inline commands of a text line.
parsed_line parse_text_line(const parse_context& context, std::string_view text);
// Parses the literal text and inline commands of a text line, handing each piece on as
// it is found; throws at the first error, after the pieces before it.
void parse_text_pieces(const parse_context& context, std::string_view text, piece_receiver& receive);
// Finds the command whose first byte, the one after a "$", is at index j.
piece find_command(std::string_view text, std::size_t j);
// Parses the command whose first byte, the one after a "$", is at index j; its
// text takes its memory from the given resource.
segment parse_command(std::string_view text, std::size_t j,
                      std::pmr::memory_resource* memory = std::pmr::get_default_resource());
// Reads a command body from index s up to its matching closing brace.
segment read_braced_body(std::string_view text, segment_kind kind, std::size_t s,
                         std::pmr::memory_resource* memory = std::pmr::get_default_resource());

} // namespace tamro
