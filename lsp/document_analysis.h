// What the language server knows of one template: the reader's verdict on it,
// its lines, and what the editor asks of them (outline, folds, the C++ a line
// becomes, the classes it declares and the class names it refers to).
//
//   document_analysis doc("% namespace site {\n$class page\n...", "page.tpl", {});
//   doc.problem()           -> nothing, or the first template error with its line number
//   doc.symbols()           -> class "page", its members and member functions
//   doc.generated_code(3)   -> the header lines written for the fourth line
//
// The reading is the tool's own (read_lines with the options of the document);
// only the names of member functions are taken from their C++ heads, best effort.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/text_positions.h"
#include "reader/reader.h"

namespace tamro::lsp {

// The options a document is read and translated with.
struct analysis_options {
  bool strict = true;
  bool report_exceptions = false;
  bool line_directives = true;
  // Read the text as HTML, as tamro2cpp --html does.
  bool html = false;
};

// The first template error: the reader stops there.
struct template_problem {
  // Counted from 1, as the tool reports it.
  std::uint64_t line_number = 0;
  std::string message;
};

// A byte range within one line of the document (lines counted from 0).
struct line_span {
  std::size_t line = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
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

// A class directive and the namespace that the C++ lines around it open.
struct class_definition {
  std::string name;
  // Names joined by "::"; empty at file scope.
  std::string enclosing_namespace;
  line_span name_span;
};

// A class name used by a parent clause or a member directive.
struct class_reference {
  // As written, possibly qualified.
  std::string name;
  // The namespace in effect where it is written.
  std::string site_namespace;
  line_span span;
};

class document_analysis {
public:
  document_analysis(std::string text, std::string filename, analysis_options options);
  document_analysis(const document_analysis&) = delete;
  document_analysis& operator=(const document_analysis&) = delete;

  const std::string& text() const { return text_; }
  const line_index& lines_of_text() const { return index; }
  const analysis_options& options() const { return options_; }
  // The first error, when the template has one.
  const std::optional<template_problem>& problem() const { return problem_; }
  // Every line when the template is valid; otherwise those read before the error.
  const template_lines& lines() const { return lines_; }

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

private:
  void read(std::string_view filename);
  // The namespace in effect at each line read, from namespace heads in C++ lines.
  std::vector<std::string> namespaces() const;

  std::string text_;
  line_index index;
  analysis_options options_;
  std::string filename;
  std::optional<template_problem> problem_;
  // Owns the lines' lists and strings; declared before them so that it outlives them.
  std::unique_ptr<std::pmr::monotonic_buffer_resource> memory;
  template_lines lines_;
};

// The definitions that a reference most likely means: the class named by its last
// part, in the namespace that its qualification and its site point to when the
// candidates say so. Gives the indices of the best candidates.
std::vector<std::size_t> best_definitions(const class_reference& reference,
                                          const std::vector<class_definition>& candidates);

// The name of the member function whose head a C++ line holds, as a byte range of
// the line; nothing when no name can be found.
std::optional<std::pair<std::size_t, std::size_t>> function_name_in(std::string_view line);

} // namespace tamro::lsp
