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

bool is_word(std::string_view text) {
  for (char c : text) {
    if (!is_name_byte(c)) {
      return false;
    }
  }
  return true;
}

std::size_t skip_blanks(std::string_view text, std::size_t i) {
  while (i < text.size() && is_blank(text[i])) {
    ++i;
  }
  return i;
}

bool has_blank(std::string_view text) { return text.find_first_of(" \t") != std::string_view::npos; }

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
  if (!state.known || !state.class_open) {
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

// A text line scanned as the reader scans it, from start to the column.
completion_context in_text(std::string_view line, std::size_t start, std::size_t column,
                           const line_state& state) {
  const std::string_view before = line.substr(0, column);
  std::size_t i = start;
  while (i < column) {
    if (before[i] != '$') {
      ++i;
      continue;
    }
    const std::string_view after = before.substr(i + 1);
    std::size_t body = 0;
    bool call = false;
    if (after.empty() || is_word(after)) {
      // A command begins here, of which some letters may be typed.
      if (state.known && !state.text_allowed()) {
        return {};
      }
      completion_context context{kind::keywords, i, {}};
      add_commands(context, column == line.size());
      return context;
    }
    if (after[0] == '$' || after[0] == '%' || after[0] == '|') {
      i += 2;
      continue;
    }
    if (after[0] == '{') {
      body = i + 2;
    } else if (after.substr(0, 4) == "raw{") {
      body = i + 5;
    } else if (after.substr(0, 5) == "call{") {
      body = i + 6;
      call = true;
    } else {
      // An unknown command: the line is refused, and nothing after it is a command.
      return {};
    }
    std::uint64_t depth = 1;
    std::size_t j = body;
    for (; j < column; ++j) {
      if (before[j] == '{') {
        ++depth;
      } else if (before[j] == '}' && --depth == 0) {
        break;
      }
    }
    if (j == column) {
      // Inside the body: C++, of which only a call's child and parent are the template's.
      return call ? in_call(before, body) : completion_context{};
    }
    i = j + 1;
  }
  return {};
}

// After the keyword of "$class": the parent's name, once a colon follows the class name.
completion_context in_class_directive(std::string_view arguments, std::size_t offset) {
  std::size_t i = skip_blanks(arguments, 0);
  const std::size_t name = i;
  while (i < arguments.size() && !is_blank(arguments[i])) {
    ++i;
  }
  if (i == name || i == arguments.size()) {
    return {};
  }
  i = skip_blanks(arguments, i);
  if (i == arguments.size() || arguments[i] != ':') {
    return {};
  }
  i = skip_blanks(arguments, i + 1);
  if (has_blank(arguments.substr(i))) {
    return {};
  }
  return {kind::parent_class, offset + i, {}};
}

// After the keyword of "$member": the member's class, its first word after a blank.
completion_context in_member_directive(std::string_view arguments, std::size_t offset) {
  if (arguments.empty() || !is_blank(arguments[0])) {
    return {};
  }
  const std::size_t i = skip_blanks(arguments, 0);
  if (has_blank(arguments.substr(i))) {
    return {};
  }
  return {kind::member_class, offset + i, {}};
}

} // namespace

line_state state_before(const kept_lines& lines, std::size_t line, bool strict) {
  line_state state;
  state.strict = strict;
  if (line > lines.size()) {
    return state;
  }
  state.known = true;
  for (std::size_t i = 0; i < line; ++i) {
    const kept_line& kept = lines[i];
    if (kept.kind == line_kind::class_begin) {
      state.class_open = true;
      state.class_depth = kept.curly_level;
      state.class_line = i;
    } else if (kept.kind == line_kind::class_end) {
      state.class_open = false;
      state.class_depth = 0;
    }
  }
  state.depth = line > 0 ? lines[line - 1].curly_level : 0;
  return state;
}

completion_context find_completion_context(std::string_view line, std::size_t column,
                                           const line_state& state) {
  column = std::min(column, line.size());
  const std::size_t first = skip_blanks(line, 0);
  if (first >= column) {
    // Nothing typed yet: a line with nothing else on it may begin with anything.
    return skip_blanks(line, column) == line.size() ? at_line_start(column, state) : completion_context{};
  }
  if (line[first] == '%') {
    return {};
  }
  if (line[first] != '$') {
    return in_text(line, 0, column, state);
  }
  const std::string_view rest = line.substr(first + 1, column - first - 1);
  if (is_word(rest)) {
    return at_line_start(first, state);
  }
  if (rest.substr(0, 5) == "class") {
    return in_class_directive(rest.substr(5), first + 6);
  }
  if (rest.substr(0, 8) == "endclass") {
    return {};
  }
  if (rest.substr(0, 6) == "member") {
    return in_member_directive(rest.substr(6), first + 7);
  }
  if (rest[0] == '|') {
    // The line's text begins after its "$|".
    return in_text(line, first + 2, column, state);
  }
  return in_text(line, 0, column, state);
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
