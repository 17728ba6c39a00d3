// The blocks and objects of a template's classes, from its outline, and the uses of their names
// in each class's C++, from the reader's C++ lines and command bodies.
#include "lsp/member_names.h"

#include <algorithm>

#include "html/html.h"

namespace tamro::lsp {

namespace {

// A piece of C++ copied from the template: the code of a "%" line or a command's body.
struct cpp_piece {
  // Both counted from 0, the column in bytes: where the first byte of the code stands in its line.
  std::size_t line = 0;
  std::size_t column = 0;
  std::string code;
};

// Takes the C++ of every line as the reader hands it on.
class cpp_collector final : public line_handler {
public:
  explicit cpp_collector(std::vector<cpp_piece>& found) : pieces(found) {}

  void text_line_begins(std::uint64_t n, std::uint64_t, std::string_view text) override {
    // The reader counts lines from 1, the outline from 0. The number and the text are held for the
    // pieces of this line, which take_piece places by them, so this call has to come before those
    // pieces.
    line = static_cast<std::size_t>(n - 1);
    line_text = text;
  }
  void take_piece(const piece& found) override {
    // Pieces of other kinds are left out, so a name in them is not taken for a use.
    if (found.kind != segment_kind::escape && found.kind != segment_kind::raw &&
        found.kind != segment_kind::call) {
      return;
    }
    // The body ends before the command's closing brace.
    if (found.position < found.text.size()) {
      // Guards the subtraction below, which is unsigned and would wrap to a huge column.
      return;
    }
    // The position is that of the body's end. In "$call{mark.render(1)}" at the start of a line
    // the body is 14 bytes long and ends at 20, so it begins at column 6.
    const std::size_t column = found.position - found.text.size();
    // A body that does not stand in the line byte for byte at that column is dropped, since the
    // spans of the names in it would point at other text.
    if (line_text.substr(column, found.text.size()) == found.text) {
      pieces.push_back(cpp_piece{line, column, std::string(found.text)});
    }
  }
  void text_line_ends() override {}
  void cpp_line(std::uint64_t n, std::uint64_t, std::string_view blanks, std::string_view rest) override {
    // The code starts after the blanks and the "%" itself: with two blanks before it the "%" is at
    // column 2 and the code at column 3.
    pieces.push_back(cpp_piece{static_cast<std::size_t>(n - 1), blanks.size() + 1, std::string(rest)});
  }
  void class_begin_line(std::uint64_t, std::uint64_t, class_info&&) override {}
  void class_end_line(std::uint64_t, std::uint64_t) override {}
  void member_line(std::uint64_t, std::uint64_t, member_directive&&) override {}
  void blank_line(std::uint64_t, std::uint64_t) override {}

private:
  std::vector<cpp_piece>& pieces;
  std::size_t line = 0;
  std::string_view line_text;
};

// The head of a block as its "%" line writes it: "void body(int n)" of "% void body(int n) {".
std::string head_of(std::string_view line) {
  // Without a "%" the whole line is taken as the head.
  std::size_t begin = line.find('%');
  begin = begin == std::string_view::npos ? 0 : begin + 1;
  std::size_t end = line.size();
  while (begin < end && is_blank(line[begin])) {
    ++begin;
  }
  // Strips any mix of these from the end, so that "{" followed by a carriage return goes too. The
  // bound on the start leaves an empty head for a line that holds nothing else.
  while (end > begin && (is_blank(line[end - 1]) || line[end - 1] == '{' || line[end - 1] == '\r')) {
    --end;
  }
  return std::string(line.substr(begin, end - begin));
}

// Chains from these lead to classes that may stand in other documents, so their uses are kept here
// unchecked and class_family::reached resolves them later.
bool starts_a_chain_to_follow(const std::string& name) {
  return name == "this" || name == "parent" || name == "child";
}

} // namespace

// Looks at the class's own declarations only; class_family::declaring adds the search through the
// parents.
bool class_members::declares(const std::string& name) const {
  return std::any_of(blocks.begin(), blocks.end(),
                     [&](const block_declaration& block) { return block.name.name == name; }) ||
         std::any_of(objects.begin(), objects.end(),
                     [&](const object_declaration& object) { return object.name.name == name; });
}

std::vector<class_members> class_members_of(const document_analysis& analysis,
                                            const client_positions& positions) {
  const line_index& lines = analysis.lines_of_text();
  const auto place = [&](std::string name, const line_span& span) {
    return placed_name{std::move(name), span, positions.range(lines, span)};
  };
  const std::vector<template_symbol> classes = analysis.symbols();
  // Runs parallel to the classes of the outline: the same index means the same class throughout
  // this function.
  std::vector<class_members> result(classes.size());
  std::vector<std::string> scopes;
  for (std::size_t i = 0; i < classes.size(); ++i) {
    const class_info& directive = analysis.lines()[classes[i].first_line].class_info();
    if (!directive.parent_name.empty()) {
      // The namespaces are worked out only once a parent clause or an object needs them, then kept
      // for the classes after it.
      if (scopes.empty()) {
        scopes = analysis.namespaces();
      }
      // The span's end is one past the name: in "$class page : layout" the parent takes bytes 14
      // to 20.
      result[i].parent = class_reference{directive.parent_name, scopes[classes[i].first_line],
                                         line_span{classes[i].first_line, directive.parent_column,
                                                   directive.parent_column + directive.parent_name.size()}};
    }
    for (const template_symbol& child : classes[i].children) {
      // A function whose name is no plain C++ name gets no block, as a use could not be matched to
      // it by name.
      if (child.what == template_symbol::kind::function && is_cpp_name(child.name, false)) {
        result[i].blocks.push_back(
            block_declaration{place(child.name, child.name_span), head_of(lines.line(child.first_line))});
      } else if (child.what == template_symbol::kind::member) {
        if (scopes.empty()) {
          scopes = analysis.namespaces();
        }
        const member_info& member = analysis.lines()[child.first_line].member_info();
        const line_span class_span{child.first_line, member.class_name_column,
                                   member.class_name_column + member.class_name.size()};
        result[i].objects.push_back(
            object_declaration{place(child.name, child.name_span),
                               class_reference{member.class_name, scopes[child.first_line], class_span}});
      }
    }
  }
  if (classes.empty()) {
    return result;
  }

  // The C++ of the lines, read again: the analysis keeps no command bodies.
  std::vector<cpp_piece> pieces;
  // The collector writes into the vector by reference and copies each piece of code, so the pieces
  // do not depend on the reader's views.
  cpp_collector collect(pieces);
  line_source source(analysis.text());
  try {
    read_template(analysis.options(), source, collect);
  } catch (const parse_error&) {
    // The pieces before the error are those of the lines that the outline knows.
  }
  std::size_t open = 0;
  for (const cpp_piece& piece : pieces) {
    while (open < classes.size() && classes[open].last_line < piece.line) {
      ++open;
    }
    if (open == classes.size()) {
      break;
    }
    // The piece stands between two classes; the index stays, as later pieces may still fall into
    // this class.
    if (piece.line < classes[open].first_line) {
      continue;
    }
    class_members& members = result[open];
    for (chained_name& found : chained_names(piece.code)) {
      const std::string name = piece.code.substr(found.begin, found.end - found.begin);
      // A bare name has to be declared by this very class. For a chain only the first name counts:
      // "mark.render" is kept when "mark" is an object here, whether or not "render" exists.
      const bool kept = found.before.empty()
                            ? members.declares(name)
                            : starts_a_chain_to_follow(found.before.front()) ||
                                  std::any_of(members.objects.begin(), members.objects.end(),
                                              [&](const object_declaration& object) {
                                                return object.name.name == found.before.front();
                                              });
      if (kept) {
        // Offsets in the code are moved by the piece's column. For "%   parent.head();" the code
        // starts at column 1 and "head" at offset 10 in it, so the span is 11 to 15.
        const line_span span{piece.line, piece.column + found.begin, piece.column + found.end};
        members.uses.push_back(member_use{std::move(found.before), place(name, span)});
      }
    }
  }
  return result;
}

} // namespace tamro::lsp
