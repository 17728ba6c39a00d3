#include "lsp/code_actions.h"

#include <algorithm>
#include <string>

#include "html/html.h"
#include "lsp/json_fields.h"

namespace tamro::lsp {

using nlohmann::json;

namespace {

bool identifier_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether the identifier at or just before the column is data, or a member of a chain that
// starts at data ("data.post.title", "data->title").
bool on_data(std::string_view line, std::size_t column) {
  column = std::min(column, line.size());
  std::size_t begin = column;
  std::size_t end = column;
  while (begin > 0 && identifier_char(line[begin - 1])) {
    --begin;
  }
  while (end < line.size() && identifier_char(line[end])) {
    ++end;
  }
  if (begin == end) {
    return false;
  }
  for (;;) {
    std::size_t at = begin;
    if (at >= 1 && line[at - 1] == '.') {
      at -= 1;
    } else if (at >= 2 && line[at - 2] == '-' && line[at - 1] == '>') {
      at -= 2;
    } else {
      break;
    }
    std::size_t head = at;
    while (head > 0 && identifier_char(line[head - 1])) {
      --head;
    }
    if (head == at) {
      // A call's result or an element: not a name of the chain.
      return false;
    }
    begin = head;
    end = at;
  }
  return line.substr(begin, end - begin) == "data" && (begin == 0 || line[begin - 1] != ':');
}

// An edit of the document that inserts the text before the byte column of the line.
json insertion(const open_document& doc, const client_positions& positions, std::size_t line,
               std::size_t column, const std::string& text) {
  return json{{"range", positions.range(doc.analysis->lines_of_text(), line_span{line, column, column})},
              {"newText", text}};
}

json quick_fix(const open_document& doc, std::string title, json edit, const json& diagnostic = nullptr) {
  json action{{"title", std::move(title)},
              {"kind", "quickfix"},
              {"edit", {{"changes", {{doc.uri, json::array({std::move(edit)})}}}}}};
  if (!diagnostic.is_null()) {
    action["diagnostics"] = json::array({diagnostic});
    action["isPreferred"] = true;
  }
  return action;
}

// Where the missing "$endclass" goes for the template's error, if it is one that a class left
// open gives: before the line of a class directive that finds a class open, or before the first
// line after the open class's directive that closes a brace around it (the end of the
// template when none does).
std::optional<std::size_t> end_of_open_class(const document_analysis& analysis) {
  const std::optional<template_problem>& problem = analysis.problem();
  if (!problem || problem->line_number == 0) {
    return std::nullopt;
  }
  const std::size_t line = static_cast<std::size_t>(problem->line_number - 1);
  if (problem->message == messages::class_inside_class) {
    return line;
  }
  if (problem->message != messages::class_never_closed) {
    return std::nullopt;
  }
  const kept_lines& lines = analysis.lines();
  if (line >= lines.size()) {
    return std::nullopt;
  }
  const std::uint64_t depth = lines[line].curly_level;
  for (std::size_t i = line + 1; i < lines.size(); ++i) {
    if (lines[i].curly_level < depth) {
      return i;
    }
  }
  return lines.size();
}

// Whether a text line ends with "$|", which joins the next line's text to its own.
bool joins_next_line(std::string_view line) {
  const line_shape shape = classify_line(line);
  return shape.form == line_form::text && line.size() >= shape.text_begin + 2 &&
         line.substr(line.size() - 2) == "$|" &&
         scan_text_until(line, shape.text_begin, line.size() - 2).where == text_scan::place::text;
}

// The quotes around the unquoted attribute value that the HTML checks refuse, at the bytes that the
// refusal names: double quotes, or single ones for a value that holds a double quote. Nothing when
// the value may reach into another line through a "$|", or holds both quotes.
std::optional<json> quoted_value(const open_document& doc, const client_positions& positions) {
  const std::optional<template_problem>& problem = doc.analysis->problem();
  if (!problem || !refuses_unquoted_value(problem->message) || problem->column == 0 ||
      problem->line_number == 0) {
    return std::nullopt;
  }
  const line_index& text = doc.analysis->lines_of_text();
  const std::size_t line = static_cast<std::size_t>(problem->line_number - 1);
  if (joins_next_line(text.line(line)) || (line > 0 && joins_next_line(text.line(line - 1)))) {
    return std::nullopt;
  }
  const std::size_t begin = problem->column - 1;
  const std::size_t end = problem->end_column - 1;
  const std::string_view value = text.line(line).substr(begin, end - begin);
  const char quote = value.find('"') == std::string_view::npos    ? '"'
                     : value.find('\'') == std::string_view::npos ? '\''
                                                                  : 0;
  if (quote == 0) {
    return std::nullopt;
  }
  return json::array({insertion(doc, positions, line, begin, std::string(1, quote)),
                      insertion(doc, positions, line, end, std::string(1, quote))});
}

bool overlaps(const json& range, std::size_t first_line, std::size_t last_line) {
  const json& start = member(range, "start");
  const json& end = member(range, "end");
  if (!member(start, "line").is_number_unsigned() || !member(end, "line").is_number_unsigned()) {
    return false;
  }
  return start["line"].get<std::uint64_t>() <= last_line && end["line"].get<std::uint64_t>() >= first_line;
}

} // namespace

std::optional<std::size_t> class_with_untyped_data(const document_analysis& analysis, std::size_t line,
                                                   std::size_t column, const projection_settings& settings) {
  if (!on_data(analysis.lines_of_text().line(line), column)) {
    return std::nullopt;
  }
  // The class that the line is in, and whether its data type is bound.
  const kept_lines& lines = analysis.lines();
  std::optional<std::size_t> class_line;
  for (std::size_t i = 0; i <= line && i < lines.size(); ++i) {
    if (lines[i].kind == line_kind::class_begin) {
      class_line = i;
    } else if (lines[i].kind == line_kind::class_end && i < line) {
      class_line.reset();
    }
  }
  if (!class_line) {
    return std::nullopt;
  }
  const editor_projection types = projection_types(lines, settings);
  if (!types.data_type.empty() || types.data_types.count(lines[*class_line].class_info().name) > 0) {
    return std::nullopt;
  }
  return class_line;
}

json code_actions(const open_document& doc, const json& params, const client_positions& positions,
                  const projection_settings& settings, const std::vector<cpp_fix>& fixes) {
  const document_analysis& analysis = *doc.analysis;
  const json& range = member(params, "range");
  const std::size_t first = static_cast<std::size_t>(index_member(member(range, "start"), "line"));
  const std::size_t last = std::max<std::size_t>(first, index_member(member(range, "end"), "line"));
  json actions = json::array();

  // The template's own error, where one fix is plain.
  if (const std::optional<std::size_t> at = end_of_open_class(analysis)) {
    const std::size_t error_line = static_cast<std::size_t>(analysis.problem()->line_number - 1);
    if (first <= error_line && error_line <= last) {
      const line_index& text = analysis.lines_of_text();
      // Past the last line: on it when it is empty, else after a line end of its own.
      const std::size_t last_line = text.size() - 1;
      json edit = *at < text.size() ? insertion(doc, positions, *at, 0, "$endclass\n")
                  : text.line(last_line).empty()
                      ? insertion(doc, positions, last_line, 0, "$endclass\n")
                      : insertion(doc, positions, last_line, text.line(last_line).size(), "\n$endclass");
      actions.push_back(quick_fix(doc, "Add $endclass", std::move(edit)));
    }
  }
  if (std::optional<json> edits = quoted_value(doc, positions)) {
    const std::size_t error_line = static_cast<std::size_t>(analysis.problem()->line_number - 1);
    if (first <= error_line && error_line <= last) {
      json action = quick_fix(doc, "Quote the attribute value", nullptr);
      action["edit"]["changes"][doc.uri] = std::move(*edits);
      actions.push_back(std::move(action));
    }
  }
  // data without a type, at the start of the range.
  if (!analysis.problem()) {
    const std::size_t column = positions.byte_column(analysis.lines_of_text(), member(range, "start"));
    if (const std::optional<std::size_t> class_line =
            class_with_untyped_data(analysis, first, column, settings)) {
      const std::string& name = analysis.lines()[*class_line].class_info().name;
      actions.push_back(quick_fix(doc, "Name the data type of " + name + " with a line % // tamro: data",
                                  insertion(doc, positions, *class_line + 1, 0, "% // tamro: data \n")));
    }
  }
  // clangd's fixes of its diagnostics on the lines of the range, or of those the client names.
  const json& named = member(member(params, "context"), "diagnostics");
  for (const cpp_fix& fix : fixes) {
    const bool listed =
        named.is_array() && std::any_of(named.begin(), named.end(), [&](const json& diagnostic) {
          return member(diagnostic, "range") == member(fix.diagnostic, "range") &&
                 member(diagnostic, "message") == member(fix.diagnostic, "message");
        });
    if (listed || overlaps(member(fix.diagnostic, "range"), first, last)) {
      actions.push_back(fix.action);
    }
  }
  return actions;
}

} // namespace tamro::lsp
