// What the language server knows of one template: the reader's verdict on it,
// its lines, and what the editor asks of them (outline, folds, the C++ a line
// becomes, the classes it declares and the class names it refers to).
//
//   document_analysis doc("% namespace site {\n$class page\n...", "page.tpl", {});
//   doc.problem()           -> nothing, or the first template error with its line number
//   doc.symbols()           -> class "page", its members and member functions
//   doc.generated_code(3)   -> the header lines written for the fourth line
//
// The reading is the tool's own (read_template with the options of the document, the
// lines kept as they come), and so is the header that hover shows a line's part of;
// only the names of member functions are taken from their C++ heads, best effort.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/cpp_names.h"
#include "lsp/text_positions.h"
#include "reader/reader.h"

namespace tamro::lsp {

// The options a document is read and translated with when the settings say nothing:
// the tool's, with the strict checks on.
translation_options editor_options();

// What kind of template line a kept line is.
enum class line_kind { none, cpp, text, class_begin, class_end, member };

// A template line as the analysis keeps it: its kind, the brace depth after it, and
// what the outline and the references need of it.
struct kept_line {
  line_kind kind = line_kind::none;
  std::uint64_t curly_level = 0;
  // The code of a C++ line: the line without its "%".
  std::string code;
  // The arguments of a class or member directive.
  tamro::class_info class_arguments;
  tamro::member_info member_arguments;

  const tamro::class_info& class_info() const { return class_arguments; }
  const tamro::member_info& member_info() const { return member_arguments; }
};

// The kept lines of a document, in memory that grows with the lines that are not
// text: a run of text lines (or of blank lines) at one brace depth, which such lines
// leave as it is, is one record for the whole run.
class kept_lines {
public:
  std::size_t size() const { return count; }
  bool empty() const { return count == 0; }
  // The record of line i, which it shares with the lines of its run.
  const kept_line& operator[](std::size_t i) const;
  void push_back(kept_line line);
  void pop_back();

private:
  std::size_t count = 0;
  // The first line of each record, ascending.
  std::vector<std::size_t> starts;
  std::vector<kept_line> records;
};

// The first template error: the reader stops there.
struct template_problem {
  // Counted from 1, as the tool reports it.
  std::uint64_t line_number = 0;
  std::string message;
  // The bytes of the line that the message names, [column, end_column) counted from 1 as the
  // tool reports them; column 0 for an error about the end of the template.
  std::size_t column = 0;
  std::size_t end_column = 0;
};

// An entry of the document's outline.
struct template_symbol {
  enum class kind { class_, member, function };
  kind what = kind::class_;
  std::string name;
  std::string detail;
  // Lines counted from 0, both included.
  std::size_t first_line = 0;
  std::size_t last_line = 0;
  // Where the name stands in the first line.
  line_span name_span;
  std::vector<template_symbol> children;
};

// A foldable block, lines counted from 0.
struct fold {
  std::size_t first_line = 0;
  std::size_t last_line = 0;
};

class document_analysis {
public:
  document_analysis(std::string text, std::string filename, translation_options options);
  document_analysis(const document_analysis&) = delete;
  document_analysis& operator=(const document_analysis&) = delete;

  const std::string& text() const { return text_; }
  const line_index& lines_of_text() const { return index; }
  const translation_options& options() const { return options_; }
  // The first error, when the template has one.
  const std::optional<template_problem>& problem() const { return problem_; }
  // Every line when the template is valid; otherwise those read before the error.
  const kept_lines& lines() const { return lines_; }

  // The classes, with their members and member functions as children.
  std::vector<template_symbol> symbols() const;
  // $class to $endclass, and every brace block of the C++ lines.
  std::vector<fold> folds() const;
  // The header text that the tool writes for the line (counted from 0): for text,
  // class, member and class-end lines of a valid template; nothing otherwise.
  std::optional<std::string> generated_code(std::size_t line) const;
  // Every class directive read.
  std::vector<class_definition> classes() const;
  // The class name under a byte column of a line, in a parent clause or a member directive.
  std::optional<class_reference> reference_at(std::size_t line, std::size_t column) const;
  // Every class name of a parent clause or a member directive, in line order.
  std::vector<class_reference> references() const;
  // The namespace in effect at each line read, from namespace heads in C++ lines.
  std::vector<std::string> namespaces() const;

private:
  void read();

  std::string text_;
  line_index index;
  translation_options options_;
  std::optional<template_problem> problem_;
  kept_lines lines_;
};

} // namespace tamro::lsp
