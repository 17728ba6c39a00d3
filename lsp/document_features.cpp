// The own answers about one open template: its outline, its folds, the definitions of the
// class names it uses, and the hover that shows the header its line produced.
#include <algorithm>
#include <list>
#include <set>

#include "lsp/code_actions.h"
#include "lsp/json_fields.h"
#include "lsp/language_server.h"

namespace tamro::lsp {

using nlohmann::json;

namespace {

// A Markdown code block whose fence no run of backticks in the code can close.
std::string code_block(const std::string& code) {
  // Finds the longest run of backticks and makes the fence one longer, with three as the least.
  // Code that holds a run of three gets a fence of four.
  std::size_t longest = 0;
  std::size_t run = 0;
  for (char c : code) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  const std::string fence(std::max<std::size_t>(3, longest + 1), '`');
  std::string block = fence + "cpp\n" + code;
  // The closing fence must start on a line of its own. The block is never empty here, since the
  // opening fence comes first, so back() is valid even for empty code.
  if (block.back() != '\n') {
    block.push_back('\n');
  }
  return block + fence;
}

// The results are SymbolKind numbers of the Language Server Protocol: 5 is a class, 8 a field and
// 6 a method. Template members are thus shown as fields and member functions as methods.
int symbol_kind_of(template_symbol::kind kind) {
  switch (kind) {
  case template_symbol::kind::class_: return 5;
  case template_symbol::kind::member: return 8;
  case template_symbol::kind::function: return 6;
  }
  return 5;
}

} // namespace

json language_server::document_symbols(const json& params) {
  const open_document& doc = documents.find(params);
  const line_index& lines = doc.analysis->lines_of_text();
  // A lambda cannot name itself, so it receives itself as the first argument in order to convert
  // children recursively.
  const auto convert = [&](const auto& self, const template_symbol& symbol) -> json {
    // The range ends at the end of the symbol's last line. That length is in bytes and is
    // converted to the encoding agreed on for positions, in which the editor counts columns.
    const std::string_view last = lines.line(symbol.last_line);
    json converted{
        {"name", symbol.name},
        {"kind", symbol_kind_of(symbol.what)},
        {"range",
         {{"start", {{"line", symbol.first_line}, {"character", 0}}},
          {"end",
           {{"line", symbol.last_line}, {"character", column_of(last, last.size(), positions.encoding)}}}}},
        {"selectionRange", positions.range(lines, symbol.name_span)}};
    // Detail and children are left out of the answer when empty, not sent as empty values.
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

// Both sides count lines from 0, so the folds pass through unchanged, in the order that folds()
// sorted them.
json language_server::folding_ranges(const json& params) {
  const open_document& doc = documents.find(params);
  json result = json::array();
  for (const fold& range : doc.analysis->folds()) {
    result.push_back({{"startLine", range.first_line}, {"endLine", range.last_line}});
  }
  return result;
}

// Answers null when generated_code has nothing for the line, as for blank and C++ lines or a
// template with an error. The column plays no part: the whole line is the hover range.
json language_server::hover(const json& params) {
  const open_document& doc = documents.find(params);
  const std::size_t line = index_member(member(params, "position"), "line");
  const std::optional<std::string> code = doc.analysis->generated_code(line);
  if (!code) {
    return nullptr;
  }
  json contents = markdown_hover ? json{{"kind", "markdown"}, {"value", code_block(*code)}}
                                 : json{{"kind", "plaintext"}, {"value", *code}};
  return json{{"contents", std::move(contents)},
              {"range", positions.line_range(doc.analysis->lines_of_text(), line)}};
}

json language_server::definition(const json& params) {
  const open_document& doc = documents.find(params);
  const json& position = member(params, "position");
  // The editor's character offset is turned into a byte column first, because reference_at
  // compares bytes.
  const auto reference = doc.analysis->reference_at(
      index_member(position, "line"), positions.byte_column(doc.analysis->lines_of_text(), position));
  if (!reference) {
    return nullptr;
  }
  return workspace.definitions(*reference, documents, options_, positions);
}

json language_server::references(const json& params) {
  const open_document& doc = documents.find(params);
  const json& position = member(params, "position");
  const std::size_t line = index_member(position, "line");
  const std::size_t column = positions.byte_column(doc.analysis->lines_of_text(), position);
  // Comparing with true makes anything other than the boolean true count as false.
  const bool declarations = member(member(params, "context"), "includeDeclaration") == true;
  json result = json::array();
  // Class names are tried first. When the position is on one, the answer is complete here and the
  // costlier family of blocks and members is not built.
  if (const std::optional<std::vector<class_occurrence>> found =
          workspace.class_occurrences(doc, line, column, documents, options_, positions)) {
    for (const class_occurrence& place : *found) {
      if (declarations || !place.declaration) {
        result.push_back({{"uri", place.uri}, {"range", place.range}});
      }
    }
    return result;
  }
  // Declared before the family it is handed to, so it is destroyed after it. A std::list also
  // keeps the addresses of its elements while it grows.
  std::list<std::vector<class_members>> held;
  const class_family family = workspace.member_family(documents, options_, positions, held);
  const std::optional<member_meaning> meant = family.meant_at(doc.uri, line, column);
  if (!meant) {
    return nullptr;
  }
  // The meaning is widened before the occurrences are collected, so the result covers what
  // widened() adds and not just the spot under the cursor.
  for (const member_occurrence& place : family.occurrences(family.widened(*meant))) {
    if (declarations || !place.declaration) {
      result.push_back({{"uri", place.uri}, {"range", place.range}});
    }
  }
  return result;
}

// Replies through the client instead of returning a value, since the request may be passed on with
// its id. There are three routes, tried in order: a class name, a block or member, and any other
// C++ name, which goes to requests.rename.
void language_server::rename(const json& id, const json& params) {
  const open_document& doc = documents.find(params);
  const std::string& name = string_member(params, "newName");
  const json& position = member(params, "position");
  const std::size_t line = index_member(position, "line");
  const std::size_t column = positions.byte_column(doc.analysis->lines_of_text(), position);
  json changes = json::object();
  if (const std::optional<std::vector<class_occurrence>> found =
          workspace.class_occurrences(doc, line, column, documents, options_, positions)) {
    // The new name is checked once it is known that a class is meant; names passed on further down
    // do not go through this check.
    if (!is_cpp_name(name, false)) {
      client.reply_error(id, error_code::request_failed, "Not a class name: " + name);
      return;
    }
    for (const class_occurrence& place : *found) {
      // Indexing with a new uri creates a null value, which push_back turns into an array, so the
      // edits are grouped by document. The edit uses name_range, whereas references() reports
      // range.
      changes[place.uri].push_back({{"range", place.name_range}, {"newText", name}});
    }
    client.reply(id, json{{"changes", std::move(changes)}});
    return;
  }
  std::list<std::vector<class_members>> held;
  const class_family family = workspace.member_family(documents, options_, positions, held);
  const std::optional<member_meaning> meant = family.meant_at(doc.uri, line, column);
  if (!meant) {
    // Any other C++ name is clangd's, where clangd sees every use.
    requests.rename(id, params,
                    "Only template classes, blocks and members, and with clangd the locals and parameters "
                    "of blocks, can be renamed here; rename other C++ names in the C++ files, where clangd "
                    "or the compiler sees every use");
    return;
  }
  // The names that the generated classes declare themselves.
  static const std::set<std::string> generated = {"child",     "data",    "parent",       "_serialize",
                                                  "_parent_t", "_data_t", "_serializer_t"};
  // A name that the generated classes declare themselves is refused as well, as a block or member
  // called "data" would collide with it.
  if (!is_cpp_name(name, false) || generated.count(name) > 0) {
    client.reply_error(id, error_code::request_failed, "Not a name for a block or a member: " + name);
    return;
  }
  const member_meaning renamed = family.widened(*meant);
  // Looks through all classes that the rename touches before any edit is collected, so a clash in
  // one of them refuses the whole rename.
  for (std::size_t klass : renamed.classes) {
    const family_class& owner = family.classes()[klass];
    // Renaming to the present name is let through. Without the first test it would be refused,
    // because the class already declares that name.
    if (name != renamed.name && owner.members->declares(name)) {
      client.reply_error(id, error_code::request_failed,
                         owner.definition.name + " has a block or a member named " + name + " already");
      return;
    }
  }
  for (const member_occurrence& place : family.occurrences(renamed)) {
    changes[place.uri].push_back({{"range", place.range}, {"newText", name}});
  }
  client.reply(id, json{{"changes", std::move(changes)}});
}

// Works from the text of the line: finds the call around the cursor, steps back to the name before
// its parenthesis, then looks up the blocks that name can mean.
json language_server::block_signatures(const json& params) {
  const open_document& doc = documents.find(params);
  const json& position = member(params, "position");
  const std::size_t line = index_member(position, "line");
  const std::string_view text = doc.analysis->lines_of_text().line(line);
  const std::optional<open_call> call =
      call_around(text, positions.byte_column(doc.analysis->lines_of_text(), position));
  if (!call) {
    return nullptr;
  }
  // Ends up one past the last byte of the name, with blanks before the parenthesis skipped. For a
  // parenthesis at 10 after one blank, it is 9.
  std::size_t name_end = call->parenthesis;
  while (name_end > 0 && is_blank(text[name_end - 1])) {
    --name_end;
  }
  // Something other than a name stands before the parenthesis, as in a call on the result of
  // another call, so there is no block to look up.
  if (name_end == 0 || !is_name_byte(text[name_end - 1])) {
    return nullptr;
  }
  // Most calls are of other C++ (a local's member, a library's function): the template's own uses
  // tell before the workspace is looked at.
  const std::vector<class_members> own = class_members_of(*doc.analysis, positions);
  const bool a_use = std::any_of(own.begin(), own.end(), [&](const class_members& members) {
    return std::any_of(members.uses.begin(), members.uses.end(), [&](const member_use& use) {
      // Comparing line and end is enough to pick out the use, since two names cannot end at the
      // same byte.
      return use.name.span.line == line && use.name.span.end == name_end;
    });
  });
  if (!a_use) {
    return nullptr;
  }
  std::list<std::vector<class_members>> held;
  const class_family family = workspace.member_family(documents, options_, positions, held);
  const std::optional<member_meaning> meant = family.meant_at(doc.uri, line, name_end);
  if (!meant) {
    return nullptr;
  }
  json signatures = json::array();
  for (const block_declaration* block : family.blocks(*meant)) {
    json parameters = json::array();
    // The label of a parameter is the very slice of the head that parameters_of marks, from begin
    // up to but not including end.
    for (const auto& [begin, end] : parameters_of(block->head)) {
      parameters.push_back({{"label", block->head.substr(begin, end - begin)}});
    }
    json signature{{"label", block->head}, {"parameters", std::move(parameters)}};
    // Several classes may declare the block with the same head. Equal signatures are listed once,
    // in the order they are first met.
    if (std::find(signatures.begin(), signatures.end(), signature) == signatures.end()) {
      signatures.push_back(std::move(signature));
    }
  }
  if (signatures.empty()) {
    return nullptr;
  }
  // The commas counted for the call give the index of the parameter, from 0: after one comma the
  // second is active. The first signature is the one preselected.
  return json{
      {"signatures", std::move(signatures)}, {"activeSignature", 0}, {"activeParameter", call->commas}};
}

// Adds a hint about untyped data to the plain hover. The hover is worked out first, because it is
// the answer whenever the hint does not apply.
json language_server::cpp_hover(const json& params) {
  json own = hover(params);
  const open_document& doc = documents.find(params);
  const json& position = member(params, "position");
  const std::size_t line = index_member(position, "line");
  const std::size_t column = positions.byte_column(doc.analysis->lines_of_text(), position);
  const cpp_projection* projection = sync.projection_of(doc.uri);
  // The tests run from left to right, and the second needs the projection that the first has
  // checked. The encoding is utf8 because column is already a byte column, whatever the editor
  // uses.
  if (!projection || !projection_position_of(*projection, line, column, position_encoding::utf8) ||
      !class_with_untyped_data(*doc.analysis, line, column, sync.settings())) {
    return own;
  }
  // Empty for plain text, so the same sentence serves both formats without stray backticks.
  const std::string quote = markdown_hover ? "`" : "";
  const std::string hint =
      quote + "data" + quote +
      " has no type here, so clangd neither checks nor completes it: name its type with the "
      "comment line " +
      quote + "% // tamro: data TYPE" + quote +
      " after the class directive (for this class) or before the first class directive "
      "(for every class of the file), or with the setting " +
      quote + "tamro.dataTypes" + quote;
  if (own.is_null()) {
    return json{{"contents", {{"kind", markdown_hover ? "markdown" : "plaintext"}, {"value", hint}}}};
  }
  json& value = own["contents"]["value"];
  // The hover was built with the same markdown_hover setting, so its kind already fits the
  // appended text. Markdown gets a rule between the two parts, plain text a blank line.
  value = value.get<std::string>() + (markdown_hover ? "\n\n---\n\n" : "\n\n") + hint;
  return own;
}

} // namespace tamro::lsp
