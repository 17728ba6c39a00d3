// What may be completed at a position of a template, by the template language's rules:
// directives at the start of a line, commands after a "$" of a text line, class names
// where a directive names a class, and member functions after "child." and "parent."
// inside "$call{". The reader tells the place (its classifier, its scan of a text line and of
// a directive as far as it is typed); this file chooses what fits it.
//
//   find_completion_context("<p>$ca", 6, in_body)           -> commands, replacing "$ca"
//   find_completion_context("$class page : ba", 16, state)  -> class names, replacing "ba"
//   find_completion_context("$call{child.he", 14, in_body)  -> the chain's functions, replacing "he"
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/document_analysis.h"

namespace tamro::lsp {

// Where the reader stands at the start of a line.
struct line_state {
  // False when the template's error comes before the line, so that the lines before it are unknown.
  bool known = false;
  // The reading's state before the line: depth, open class, strict checks.
  reader_state reading;
  // The line of the open class's directive (from 0).
  std::size_t class_line = 0;

  // Whether a text line may stand here, as the reader decides it.
  bool text_allowed() const { return reading.text_allowed(); }
  bool class_open() const { return reading.class_open; }
  // Whether this is the open class's own level, where its members are declared and it is closed.
  bool class_level() const { return reading.class_open && reading.curly_level == reading.class_curly_level; }
};

// The state before the line (from 0), from the lines that the analysis kept.
line_state state_before(const kept_lines& lines, std::size_t line, bool strict);

// A directive or a command that completion offers.
struct template_keyword {
  enum class kind { directive, command };
  kind what = kind::command;
  std::string_view label;
  // What the item inserts as plain text, and as a snippet.
  std::string_view text;
  std::string_view snippet;
  std::string_view detail;
};

// What may be completed at a position.
struct completion_context {
  enum class kind { nothing, keywords, parent_class, member_class, child_function, parent_function };
  kind what = kind::nothing;
  // The first byte of what is typed of the word; the word ends at the position.
  std::size_t word_begin = 0;
  // For keywords: those that fit the place.
  std::vector<const template_keyword*> keywords;
};

// The context at a byte column of a line.
completion_context find_completion_context(std::string_view line, std::size_t column,
                                           const line_state& state);

// What completion needs of each class of a document, in the order of its class directives:
// the parent's name as written, and the names of its member functions.
struct class_outline {
  std::string parent_name;
  std::vector<std::string> functions;
};
std::vector<class_outline> class_outlines(const document_analysis& analysis);

} // namespace tamro::lsp
