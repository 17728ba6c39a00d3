// The requests that clangd answers for the C++ inside a template: completion, hover,
// definition and signature help at a place inside code copied from the template are passed
// on to clangd at the place's position in the projection, and answered when clangd answers,
// its answer mapped back to the template and joined with the server's own. Whenever clangd
// gives no answer (it is not running, it ends, it answers with an error, the template changed
// meanwhile) the client gets the server's own answer.
#include <algorithm>

#include "lsp/compile_database.h"
#include "lsp/json_fields.h"
#include "lsp/language_server.h"
#include "lsp/workspace_files.h"

namespace tamro::lsp {

using nlohmann::json;

namespace {

// The name in the class directive on the line, if the line has one.
std::optional<line_span> class_name_on(const std::vector<class_definition>& classes, std::size_t line) {
  const auto found = std::find_if(classes.begin(), classes.end(), [&](const class_definition& definition) {
    return definition.name_span.line == line;
  });
  return found == classes.end() ? std::nullopt : std::optional<line_span>(found->name_span);
}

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

// The text of a hover's contents: a MarkupContent, a MarkedString or a list of them.
std::string hover_text(const json& contents) {
  if (contents.is_string()) {
    return contents.get<std::string>();
  }
  if (contents.is_object()) {
    const json& value = member(contents, "value");
    return value.is_string() ? value.get<std::string>() : std::string();
  }
  std::string text;
  if (contents.is_array()) {
    for (const json& part : contents) {
      const std::string piece = hover_text(part);
      if (!piece.empty()) {
        text += (text.empty() ? "" : "\n\n") + piece;
      }
    }
  }
  return text;
}

} // namespace

void language_server::answer_with_clangd(const json& id, const std::string& method, const json& params,
                                         json own) {
  const document& doc = find_document(params);
  if (!doc.projection || !clangd.running() || pending.size() >= most_pending) {
    reply(id, std::move(own));
    return;
  }
  const json& position = member(params, "position");
  const std::size_t line = index_member(position, "line");
  const std::optional<projection_position> place =
      projection_position_of(*doc.projection, line, byte_column(doc, position),
                             clangd.utf8_positions() ? position_encoding::utf8 : position_encoding::utf16);
  if (!place) {
    reply(id, std::move(own));
    return;
  }
  json forwarded{{"textDocument", {{"uri", doc.projection->uri}}},
                 {"position", {{"line", place->line}, {"character", place->character}}}};
  const json& context = member(params, "context");
  if (context.is_object()) {
    forwarded["context"] = context;
    // "$" opens a command of the template, which clangd knows nothing of.
    if (member(context, "triggerCharacter") == "$") {
      forwarded["context"] = json{{"triggerKind", 1}};
    }
  }
  const std::int64_t clangd_id = clangd.request(method, std::move(forwarded));
  pending.emplace(clangd_id, pending_request{id, method, doc.uri, doc.version, doc.projection_version,
                                             std::move(own), std::chrono::steady_clock::now()});
}

void language_server::take_clangd_answer(const pending_request& request, const json& message) {
  const auto found = documents.find(request.uri);
  // An answer about an earlier text of the template has no place in this one.
  if (found == documents.end() || !found->second.projection || found->second.version != request.version ||
      found->second.projection_version != request.projection_version || message.contains("error") ||
      !message.contains("result")) {
    reply(request.client_id, request.own);
    return;
  }
  json answer;
  try {
    answer = joined_answer(request, found->second, message["result"]);
  } catch (const invalid_params&) {
    answer = request.own;
  } catch (const json::exception&) {
    answer = request.own;
  }
  reply(request.client_id, std::move(answer));
}

json language_server::joined_answer(const pending_request& request, const document& doc, const json& result) {
  if (request.method == "textDocument/completion") {
    return joined_completion(doc, request.own, result);
  }
  if (request.method == "textDocument/hover") {
    return joined_hover(doc, request.own, result);
  }
  if (request.method == "textDocument/definition") {
    return joined_definition(request.own, result);
  }
  // Signature help: clangd's as it is, its labels and parameters being C++ of its own.
  return result;
}

std::optional<json> language_server::template_range_of_edit(const document& doc, const json& range) const {
  const cpp_projection& projection = *doc.projection;
  const position_encoding theirs =
      clangd.utf8_positions() ? position_encoding::utf8 : position_encoding::utf16;
  const json& start = member(range, "start");
  const json& end = member(range, "end");
  const std::size_t begin =
      projection_offset(projection, index_member(start, "line"), index_member(start, "character"), theirs);
  const std::size_t finish =
      projection_offset(projection, index_member(end, "line"), index_member(end, "character"), theirs);
  const std::optional<line_span> span = template_span_of(projection, begin, finish);
  if (!span) {
    return std::nullopt;
  }
  return range_of(doc.analysis->lines_of_text(), *span);
}

json language_server::joined_completion(const document& doc, json own, const json& result) {
  const json& items = result.is_array() ? result : member(result, "items");
  own["isIncomplete"] =
      member(result, "isIncomplete").is_boolean() && member(result, "isIncomplete").get<bool>();
  if (!items.is_array()) {
    return own;
  }
  json& joined = own["items"];
  for (const json& item : items) {
    if (!item.is_object()) {
      continue;
    }
    json mapped = item;
    if (const json& edit = member(item, "textEdit"); edit.is_object()) {
      // A TextEdit, or an InsertReplaceEdit with its two ranges.
      bool kept = false;
      if (edit.contains("range")) {
        if (std::optional<json> range = template_range_of_edit(doc, edit["range"])) {
          mapped["textEdit"]["range"] = std::move(*range);
          kept = true;
        }
      } else if (edit.contains("insert") && edit.contains("replace")) {
        std::optional<json> insert = template_range_of_edit(doc, edit["insert"]);
        std::optional<json> replace = template_range_of_edit(doc, edit["replace"]);
        if (insert && replace) {
          mapped["textEdit"]["insert"] = std::move(*insert);
          mapped["textEdit"]["replace"] = std::move(*replace);
          kept = true;
        }
      }
      if (!kept) {
        // An edit of generated code: the item inserts its text at the cursor instead.
        mapped.erase("textEdit");
        if (!mapped.contains("insertText") && member(edit, "newText").is_string()) {
          mapped["insertText"] = edit["newText"];
        }
      }
    }
    if (const json& edits = member(item, "additionalTextEdits"); edits.is_array()) {
      json kept = json::array();
      for (const json& edit : edits) {
        if (std::optional<json> range = template_range_of_edit(doc, member(edit, "range"))) {
          kept.push_back({{"range", std::move(*range)}, {"newText", member(edit, "newText")}});
        }
      }
      if (kept.empty()) {
        mapped.erase("additionalTextEdits");
      } else {
        mapped["additionalTextEdits"] = std::move(kept);
      }
    }
    joined.push_back(std::move(mapped));
  }
  return own;
}

json language_server::joined_hover(const document& doc, json own, const json& result) {
  const std::string text = hover_text(member(result, "contents"));
  if (text.empty()) {
    return own;
  }
  if (own.is_null()) {
    json answer{{"contents", {{"kind", markdown_hover ? "markdown" : "plaintext"}, {"value", text}}}};
    if (member(result, "range").is_object()) {
      if (std::optional<json> range = template_range_of_edit(doc, result["range"])) {
        answer["range"] = std::move(*range);
      }
    }
    return answer;
  }
  json& value = own["contents"]["value"];
  value = value.get<std::string>() + (markdown_hover ? "\n\n---\n\n" : "\n\n") + text;
  return own;
}

json language_server::joined_definition(json own, const json& result) {
  json joined = own.is_array() ? own : json::array();
  const auto add = [&](json location) {
    if (std::find(joined.begin(), joined.end(), location) == joined.end()) {
      joined.push_back(std::move(location));
    }
  };
  const json listed = result.is_array() ? result : result.is_object() ? json::array({result}) : json::array();
  for (const json& location : listed) {
    // A Location, or a LocationLink with the range of the name.
    const json& uri =
        location.contains("targetUri") ? member(location, "targetUri") : member(location, "uri");
    const json& range = location.contains("targetUri") ? (location.contains("targetSelectionRange")
                                                              ? member(location, "targetSelectionRange")
                                                              : member(location, "targetRange"))
                                                       : member(location, "range");
    if (!uri.is_string() || !range.is_object()) {
      continue;
    }
    const document* const projected = document_of_projection(uri);
    if (!projected) {
      // A user's header, or the built header of a template that is not open.
      std::optional<json> in_template = location_in_built_template(uri.get<std::string>(), range);
      add(in_template ? std::move(*in_template) : json{{"uri", uri}, {"range", range}});
      continue;
    }
    // The projection of an open template: the place in it that the code came from.
    const document& doc = *projected;
    if (std::optional<json> exact = template_range_of_edit(doc, range)) {
      add(json{{"uri", doc.uri}, {"range", std::move(*exact)}});
      continue;
    }
    const cpp_projection& projection = *doc.projection;
    const std::size_t begin =
        projection_offset(projection, index_member(member(range, "start"), "line"),
                          index_member(member(range, "start"), "character"),
                          clangd.utf8_positions() ? position_encoding::utf8 : position_encoding::utf16);
    if (begin < projection.prefix_size) {
      continue;
    }
    const std::optional<source_map::place> place = projection.map.locate(begin - projection.prefix_size);
    if (!place) {
      continue;
    }
    const line_index& lines = doc.analysis->lines_of_text();
    const std::size_t line = static_cast<std::size_t>(place->line - 1);
    if (place->exact) {
      add(json{{"uri", doc.uri}, {"range", range_of(lines, line_span{line, place->column, place->column})}});
      continue;
    }
    // Generated code: a class goes to its class directive's name.
    const std::optional<line_span> name = class_name_on(doc.analysis->classes(), line);
    add(json{{"uri", doc.uri}, {"range", name ? range_of(lines, *name) : line_range(lines, line)}});
  }
  return joined.empty() ? own : joined;
}

std::optional<json> language_server::location_in_built_template(const std::string& uri, const json& range) {
  if (!read_workspace || !member(member(range, "start"), "line").is_number_unsigned()) {
    return std::nullopt;
  }
  const json& start = member(range, "start");
  const json& end = member(range, "end");
  const std::optional<header_origin> origin =
      origin_in_template(file_path_of(uri), index_member(start, "line"), workspace);
  if (!origin) {
    return std::nullopt;
  }
  // A relative name is relative to the folder that the build ran the tool in: a workspace
  // folder, as far as the server can tell.
  std::filesystem::path path = origin->template_path;
  if (path.is_relative()) {
    const auto found = std::find_if(folders.begin(), folders.end(), [&](const std::string& folder) {
      std::error_code error;
      return std::filesystem::is_regular_file(std::filesystem::path(folder) / path, error);
    });
    if (found == folders.end()) {
      return std::nullopt;
    }
    path = std::filesystem::path(*found) / path;
  }
  const std::string template_path = path.lexically_normal().string();
  const std::string template_uri = file_uri_of(template_path);

  // The template's text and classes: the open document's, else the file's.
  std::optional<std::string> read;
  std::vector<class_definition> classes;
  std::string_view text;
  if (const auto open = documents.find(template_uri); open != documents.end()) {
    text = open->second.analysis->text();
    classes = open->second.analysis->classes();
  } else {
    read = workspace.read(path, file_kind::template_file);
    if (!read) {
      return std::nullopt;
    }
    text = *read;
    scan_workspace();
    if (const auto scanned_entry = scanned.find(template_path); scanned_entry != scanned.end()) {
      classes = scanned_entry->second.classes;
    }
  }
  const line_index lines(text);
  const std::size_t line = static_cast<std::size_t>(origin->line);
  if (line >= lines.size()) {
    return std::nullopt;
  }
  // Code copied from a % line keeps its columns in the header: the same bytes at the same place.
  const position_encoding theirs =
      clangd.utf8_positions() ? position_encoding::utf8 : position_encoding::utf16;
  const std::string_view template_line = lines.line(line);
  const std::size_t begin = byte_offset_of(origin->header_line, index_member(start, "character"), theirs);
  const std::size_t finish = index_member(end, "line") == index_member(start, "line")
                                 ? byte_offset_of(origin->header_line, index_member(end, "character"), theirs)
                                 : begin;
  line_span target{line, 0, template_line.size()};
  if (begin < finish && finish <= template_line.size() &&
      template_line.substr(begin, finish - begin) ==
          std::string_view(origin->header_line).substr(begin, finish - begin)) {
    target = line_span{line, begin, finish};
  } else if (const std::optional<line_span> name = class_name_on(classes, line)) {
    target = *name;
  }
  return json{{"uri", template_uri}, {"range", range_of(lines, target)}};
}

json language_server::cpp_hover(const json& params) {
  json own = hover(params);
  const document& doc = find_document(params);
  const json& position = member(params, "position");
  const std::size_t line = index_member(position, "line");
  const std::size_t column = byte_column(doc, position);
  if (!doc.projection || !projection_position_of(*doc.projection, line, column, position_encoding::utf8) ||
      !on_data(doc.analysis->lines_of_text().line(line), column)) {
    return own;
  }
  // The class that the line is in, and whether its data type is bound.
  const kept_lines& lines = doc.analysis->lines();
  std::optional<std::string> class_name;
  for (std::size_t i = 0; i <= line && i < lines.size(); ++i) {
    if (lines[i].kind == line_kind::class_begin) {
      class_name = lines[i].class_info().name;
    } else if (lines[i].kind == line_kind::class_end && i < line) {
      class_name.reset();
    }
  }
  const editor_projection types = projection_types(lines, projection_settings_);
  if (!class_name || !types.data_type.empty() || types.data_types.count(*class_name) > 0) {
    return own;
  }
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
  value = value.get<std::string>() + (markdown_hover ? "\n\n---\n\n" : "\n\n") + hint;
  return own;
}

void language_server::answer_pending() {
  std::map<std::int64_t, pending_request> taken;
  taken.swap(pending);
  for (auto& entry : taken) {
    reply(entry.second.client_id, std::move(entry.second.own));
  }
}

std::optional<std::chrono::steady_clock::time_point> language_server::clangd_deadline() const {
  std::optional<std::chrono::steady_clock::time_point> first;
  for (const auto& entry : pending) {
    if (!first || entry.second.sent < *first) {
      first = entry.second.sent;
    }
  }
  if (first) {
    *first += clangd_answer_timeout;
  }
  return first;
}

void language_server::expire_clangd_requests(std::chrono::steady_clock::time_point now) {
  for (auto entry = pending.begin(); entry != pending.end();) {
    if (now - entry->second.sent < clangd_answer_timeout) {
      ++entry;
      continue;
    }
    clangd.send(json{{"method", "$/cancelRequest"}, {"params", {{"id", entry->first}}}});
    reply(entry->second.client_id, std::move(entry->second.own));
    entry = pending.erase(entry);
  }
}

void language_server::cancel(const json& params) {
  const json& id = member(params, "id");
  for (const auto& [clangd_id, request] : pending) {
    if (request.client_id == id) {
      clangd.send(json{{"method", "$/cancelRequest"}, {"params", {{"id", clangd_id}}}});
      return;
    }
  }
}

} // namespace tamro::lsp
