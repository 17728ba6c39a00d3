// The HTML stage of --html: stands between the reader and whoever takes its lines, follows the HTML
// context of the text that the template writes, gives each ${} the serializer call that escapes it
// for its place, and refuses the places where no escaping is safe.
//
// In a member function's body the text line
//
//   <a href="${page.link}" onclick="show('${page.name}')">${page.title}</a>
//
// is handed on with the three escape pieces' calls set to escape_url, escape_script_string and
// escape; the line <a href="java${rest}"> stops the reading with the parse_error "Unsafe place for
// a value in HTML: the start of a URL", placed at its line as the reader's own errors are.
#pragma once

#include <memory>
#include <string_view>

#include "reader/reader.h"

namespace tamro {

class html_context;

// The stage itself: a line handler that judges each line and hands it on to the next handler.
class html_checker final : public line_handler {
public:
  explicit html_checker(line_handler& next);
  ~html_checker();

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
  // The bytes of the line that an unquoted attribute value holds, for the refusal of the value
  // `command` in it: from the value's first byte (`begin`) up to the blank or ">" that ends it,
  // outside commands. The command alone when the value begins before the line or goes on after it.
  std::string_view unquoted_value_bytes(const piece& command, std::size_t begin) const;

  line_handler& handler;
  std::unique_ptr<html_context> context;
  // The text line being read, where its pieces begin, and where on it the unquoted attribute
  // value last begun began (npos for none).
  std::string_view line;
  std::size_t text_begin = 0;
  std::size_t value_begin = 0;
  // Whether a raw value right after an attribute's "=" began the value that follows.
  bool raw_began_value = false;
  // The brace depth after the last line, and the depth of the open class's directive: a C++ line
  // that brings the depth from inside a member function's body back to the class's ends the body.
  std::uint64_t depth_before = 0;
  std::uint64_t class_depth = 0;
};

// Reads the template as read_lines does, through the HTML stage when the options say --html.
void read_template(const translation_options& options, line_source& source, line_handler& handler);
// Checks the template as check_lines does, with the HTML checks when the options say --html.
void check_template(const translation_options& options, line_source& source);

// What to write instead of the place that an HTML refusal's message names, or nothing for a message
// that is no refusal of the HTML checks.
std::string_view refusal_hint(std::string_view message);
// Whether the message is the refusal of a value in an unquoted attribute value, whose error names
// the bytes of the value on its line: what quoting them mends.
bool refuses_unquoted_value(std::string_view message);

} // namespace tamro
