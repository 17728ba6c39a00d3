// The answers about one open template: its outline, its folds and the hover that shows the
// header its line produced, with positions in the client's encoding.
#include <algorithm>

#include "lsp/json_fields.h"
#include "lsp/language_server.h"

namespace tamro::lsp {

using nlohmann::json;

namespace {

// A Markdown code block whose fence no run of backticks in the code can close.
std::string code_block(const std::string& code) {
  std::size_t longest = 0;
  std::size_t run = 0;
  for (char c : code) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  const std::string fence(std::max<std::size_t>(3, longest + 1), '`');
  std::string block = fence + "cpp\n" + code;
  if (block.back() != '\n') {
    block.push_back('\n');
  }
  return block + fence;
}

int symbol_kind_of(template_symbol::kind kind) {
  switch (kind) {
  case template_symbol::kind::class_: return 5;
  case template_symbol::kind::member: return 8;
  case template_symbol::kind::function: return 6;
  }
  return 5;
}

} // namespace

json language_server::range_of(const line_index& lines, const line_span& span) const {
  const std::string_view text = lines.line(span.line);
  return json{{"start", {{"line", span.line}, {"character", column_of(text, span.begin, encoding)}}},
              {"end", {{"line", span.line}, {"character", column_of(text, span.end, encoding)}}}};
}

json language_server::line_range(const line_index& lines, std::size_t line) const {
  const std::string_view text = lines.line(line);
  return json{{"start", {{"line", line}, {"character", 0}}},
              {"end", {{"line", line}, {"character", column_of(text, text.size(), encoding)}}}};
}

std::size_t language_server::byte_column(const document& doc, const json& position) const {
  const std::size_t line = index_member(position, "line");
  return byte_offset_of(doc.analysis->lines_of_text().line(line), index_member(position, "character"),
                        encoding);
}

json language_server::document_symbols(const json& params) {
  const document& doc = find_document(params);
  const line_index& lines = doc.analysis->lines_of_text();
  const auto convert = [&](const auto& self, const template_symbol& symbol) -> json {
    const std::string_view last = lines.line(symbol.last_line);
    json converted{
        {"name", symbol.name},
        {"kind", symbol_kind_of(symbol.what)},
        {"range",
         {{"start", {{"line", symbol.first_line}, {"character", 0}}},
          {"end", {{"line", symbol.last_line}, {"character", column_of(last, last.size(), encoding)}}}}},
        {"selectionRange", range_of(lines, symbol.name_span)}};
    if (!symbol.detail.empty()) {
      converted["detail"] = symbol.detail;
    }
    if (!symbol.children.empty()) {
      json children = json::array();
      for (const template_symbol& child : symbol.children) {
        children.push_back(self(self, child));
      }
      converted["children"] = std::move(children);
    }
    return converted;
  };
  json result = json::array();
  for (const template_symbol& symbol : doc.analysis->symbols()) {
    result.push_back(convert(convert, symbol));
  }
  return result;
}

json language_server::folding_ranges(const json& params) {
  const document& doc = find_document(params);
  json result = json::array();
  for (const fold& range : doc.analysis->folds()) {
    result.push_back({{"startLine", range.first_line}, {"endLine", range.last_line}});
  }
  return result;
}

json language_server::hover(const json& params) {
  const document& doc = find_document(params);
  const std::size_t line = index_member(member(params, "position"), "line");
  const std::optional<std::string> code = doc.analysis->generated_code(line);
  if (!code) {
    return nullptr;
  }
  json contents = markdown_hover ? json{{"kind", "markdown"}, {"value", code_block(*code)}}
                                 : json{{"kind", "plaintext"}, {"value", *code}};
  return json{{"contents", std::move(contents)}, {"range", line_range(doc.analysis->lines_of_text(), line)}};
}

} // namespace tamro::lsp
