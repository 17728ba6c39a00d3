// What may be completed at a position of a template: the place a position stands in,
// read from its line the way the reader reads that line.
#include "lsp/completion_context.h"

#include <algorithm>
#include <array>

namespace tamro::lsp {

namespace {

using kind = completion_context::kind;

// Every directive and command of the template language, in the order offered. A snippet
// writes "$" and "}" escaped; "$1" and "$0" are where the cursor goes.
constexpr std::array<template_keyword, 9> keywords = {{
    {template_keyword::kind::directive, "$class", "$class ", "\\$class ${1:name}",
     "opens a class: $class NAME, or $class NAME : PARENT"},
    {template_keyword::kind::directive, "$member", "$member ", "\\$member ${1:class} ${2:name}",
     "declares a member object of a generated class: $member CLASS NAME"},
    {template_keyword::kind::directive, "$endclass", "$endclass", "\\$endclass", "closes the class"},
    {template_keyword::kind::command, "${", "${", "\\${$1\\}$0",
     "writes the value of an expression, escaped"},
    {template_keyword::kind::command, "$raw{", "$raw{", "\\$raw{$1\\}$0",
     "writes the value of an expression raw"},
    {template_keyword::kind::command, "$call{", "$call{", "\\$call{$1\\}$0",
     "calls a void expression, such as a block: $call{child.content()}"},
    {template_keyword::kind::command, "$$", "$$", "\\$\\$", "a literal $"},
    {template_keyword::kind::command, "$%", "$%", "\\$%", "a literal %"},
    {template_keyword::kind::command, "$|", "$|", "\\$|",
     "at the end of a line: drops its newline; at the start: drops the blanks before it"},
}};

const template_keyword& keyword(std::string_view label) {
  for (const template_keyword& entry : keywords) {
    if (entry.label == label) {
      return entry;
    }
  }
  return keywords[0];
}

// Whether the typed bytes are all of a name: a directive or command whose name is being typed.
bool is_word(std::string_view text) { return std::all_of(text.begin(), text.end(), is_name_byte); }

// The commands of a text line, with "$|" where it may stand.
void add_commands(completion_context& context, bool trim_fits) {
  for (const template_keyword& entry : keywords) {
    if (entry.what == template_keyword::kind::command && (trim_fits || entry.label != "$|")) {
      context.keywords.push_back(&entry);
    }
  }
}

// The directives and commands that may begin the line, by the state before it.
completion_context at_line_start(std::size_t word_begin, const line_state& state) {
  completion_context context{kind::keywords, word_begin, {}};
  if (!state.known || !state.class_open()) {
    context.keywords.push_back(&keyword("$class"));
  }
  if (!state.known || state.class_level()) {
    context.keywords.push_back(&keyword("$member"));
    context.keywords.push_back(&keyword("$endclass"));
  }
  if (!state.known || state.text_allowed()) {
    add_commands(context, true);
  }
  if (context.keywords.empty()) {
    context.what = kind::nothing;
  }
  return context;
}

// After "child." or "parent." at the end of a "$call{" body that began at body_begin.
completion_context in_call(std::string_view before, std::size_t body_begin) {
  std::size_t word = before.size();
  while (word > body_begin && is_name_byte(before[word - 1])) {
    --word;
  }
  if (word == body_begin || before[word - 1] != '.') {
    return {};
  }
  const std::size_t dot = word - 1;
  std::size_t object = dot;
  while (object > body_begin && is_name_byte(before[object - 1])) {
    --object;
  }
  // Only the object's own child or parent, not a member of something else.
  if (object > body_begin) {
    const char c = before[object - 1];
    if (c == '.' || c == ':' || c == '>') {
      return {};
    }
  }
  const std::string_view name = before.substr(object, dot - object);
  if (name == "child") {
    return {kind::child_function, word, {}};
  }
  if (name == "parent") {
    return {kind::parent_function, word, {}};
  }
  return {};
}

// A text line as the reader scans it, from where its pieces begin to the column.
completion_context in_text(std::string_view line, std::size_t from, std::size_t column,
                           const line_state& state) {
  const text_scan scan = scan_text_until(line, from, column);
  switch (scan.where) {
  case text_scan::place::command_name: {
    // A command begins here, of which some letters may be typed.
    if (state.known && !state.text_allowed()) {
      return {};
    }
    completion_context context{kind::keywords, scan.dollar, {}};
    add_commands(context, column == line.size());
    return context;
  }
  case text_scan::place::body:
    // Inside the body: C++, of which only a call's child and parent are the template's.
    return scan.kind == segment_kind::call ? in_call(line.substr(0, column), scan.body_begin)
                                           : completion_context{};
  case text_scan::place::text:
  case text_scan::place::refused: break;
  }
  return {};
}

} // namespace

line_state state_before(const kept_lines& lines, std::size_t line, bool strict) {
  line_state state;
  state.reading.strict = strict;
  if (line > lines.size()) {
    return state;
  }
  state.known = true;
  for (std::size_t i = 0; i < line; ++i) {
    const kept_line& kept = lines[i];
    if (kept.kind == line_kind::class_begin) {
      state.reading.class_open = true;
      state.reading.class_curly_level = kept.curly_level;
      state.class_line = i;
    } else if (kept.kind == line_kind::class_end) {
      state.reading.class_open = false;
      state.reading.class_curly_level = 0;
    }
  }
  state.reading.curly_level = line > 0 ? lines[line - 1].curly_level : 0;
  return state;
}

completion_context find_completion_context(std::string_view line, std::size_t column,
                                           const line_state& state) {
  column = std::min(column, line.size());
  // The line as far as it is typed.
  const std::string_view typed = line.substr(0, column);
  const line_shape shape = classify_line(typed);
  if (shape.form == line_form::blank) {
    // Nothing typed yet: a line with nothing else on it may begin with anything.
    return classify_line(line).form == line_form::blank ? at_line_start(column, state) : completion_context{};
  }
  if (shape.form == line_form::cpp) {
    return {};
  }
  // "$" and a name being typed at the line's start: a directive or a command.
  if (typed[shape.first] == '$' && is_word(typed.substr(shape.first + 1))) {
    return at_line_start(shape.first, state);
  }
  const std::string_view directive = typed.substr(shape.first);
  switch (shape.form) {
  case line_form::class_begin:
    if (const std::optional<std::size_t> parent = parent_name_begin(directive)) {
      return {kind::parent_class, shape.first + *parent, {}};
    }
    return {};
  case line_form::member:
    if (const std::optional<std::size_t> name = member_class_begin(directive)) {
      return {kind::member_class, shape.first + *name, {}};
    }
    return {};
  case line_form::text: return in_text(line, shape.text_begin, column, state);
  default: return {};
  }
}

std::vector<class_outline> class_outlines(const document_analysis& analysis) {
  std::vector<class_outline> result;
  for (const template_symbol& symbol : analysis.symbols()) {
    class_outline outline;
    outline.parent_name = analysis.lines()[symbol.first_line].class_info().parent_name;
    for (const template_symbol& child : symbol.children) {
      // A head without a name found in it, an operator, a destructor and a qualified
      // name are no names to call through an object.
      const bool named = child.name_span.end > child.name_span.begin;
      if (child.what == template_symbol::kind::function && named && is_word(child.name) &&
          !(child.name[0] >= '0' && child.name[0] <= '9')) {
        outline.functions.push_back(child.name);
      }
    }
    result.push_back(std::move(outline));
  }
  return result;
}

} // namespace tamro::lsp
