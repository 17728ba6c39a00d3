// Compact one-string descriptions of what the reader hands on, so that each expectation
// of a test is one string.
//
//   pieces:  [text "Hello "][escape@8 "name"][text "!\n"]
//   a line:  text@2 [text "Hi\n"]
//   lines:   one line description per template line, each ended by "\n"
//
// Runs of literal text that come in several pieces are shown as one. Strings are quoted
// with \n, \r, \t, \\, \" and \xHH for other control bytes and bytes from 0x7F on. A
// position is shown as "@N" only when it is not 0; class and member arguments only when
// not empty.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "reader/reader.h"

namespace tamro::test {

// A string in double quotes with its control bytes escaped.
std::string quote(std::string_view text);
// One piece, such as [escape@8 "name"].
std::string describe_piece(const piece& found);

// Describes the pieces it takes one after another, runs of text joined.
class piece_description final : public piece_receiver {
public:
  void take_piece(const piece& found) override;
  // The pieces taken so far.
  std::string text() const;

private:
  std::string described;
  // The run of literal text not yet described, and the position of its first piece.
  std::string run;
  bool in_run = false;
};

// Describes each line it takes as "kind@depth", then its pieces, code or arguments:
//
//   cpp@1 [code " int a;"]      class_begin@0 class "page" : "layout"
//   member@1 member "badge" "top"      class_end@0      none@0
class line_description final : public line_handler {
public:
  void text_line_begins(std::uint64_t n, std::uint64_t depth, std::string_view line) override;
  void take_piece(const piece& found) override;
  void text_line_ends() override;
  void cpp_line(std::uint64_t n, std::uint64_t depth, std::string_view blanks,
                std::string_view rest) override;
  void class_begin_line(std::uint64_t n, std::uint64_t depth, class_info&& info) override;
  void class_end_line(std::uint64_t n, std::uint64_t depth) override;
  void member_line(std::uint64_t n, std::uint64_t depth, member_directive&& info) override;
  void blank_line(std::uint64_t n, std::uint64_t depth) override;

  // Every line taken, each description ended by "\n".
  const std::string& text() const { return described; }
  // The description of the last line taken, without its "\n".
  std::string last_line() const;
  // The number of the last line taken.
  std::uint64_t last_number() const { return number; }

private:
  void begin(std::uint64_t n, std::string_view kind, std::uint64_t depth);

  std::string described;
  std::size_t last_begin = 0;
  std::uint64_t number = 0;
  piece_description pieces;
};

} // namespace tamro::test
