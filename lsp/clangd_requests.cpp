/*
 * Carries a request through one table, pending, keyed by the id that clangd.request returns.
 * pass_on and rename both enter through try_pass_on, which translates the position and files the
 * request; take_answer removes the entry and answer checks it against the open document before
 * mapping the result back. A rename goes round twice, once for the declaration and once for the
 * edits, each time under a new clangd id but the same client id. The entry leaves the table by an
 * answer, by expire or by answer_all, and the reply to the client is made from what the entry
 * remembered.
 */
#include "lsp/clangd_requests.h"

#include <algorithm>

#include "lsp/compile_database.h"
#include "lsp/json_fields.h"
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

// The text of a hover's contents: a MarkupContent, a MarkedString or a list of them.
std::string hover_text(const json& contents) {
  // Calls itself for the parts of a list and puts a blank line between those that have text, so
  // that an empty part leaves no stray gap: "a", an object with an empty value and "b" give "a", a
  // blank line and "b".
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

clangd_requests::clangd_requests(clangd_link& clangd_, const open_documents& documents_,
                                 const projection_sync& sync_, workspace_index& workspace_,
                                 const translation_options& options_, client_outbox& client_,
                                 const client_positions& positions_)
    : clangd(clangd_), documents(documents_), sync(sync_), workspace(workspace_), options(options_),
      client(client_), positions(positions_) {}

void clangd_requests::pass_on(const json& id, const std::string& method, const json& params, json own) {
  // try_pass_on takes own by reference and moves from it only once clangd has been asked, so after
  // a false it is still whole and can be sent here.
  if (!try_pass_on(id, method, params, own)) {
    client.reply(id, std::move(own));
  }
}

bool clangd_requests::try_pass_on(const json& id, const std::string& method, const json& params, json& own,
                                  const std::string& refusal) {
  const open_document& doc = documents.find(params);
  const cpp_projection* projection = sync.projection_of(doc.uri);
  // The limit counts requests of all methods together: with 64 waiting, the 65th is turned down
  // here and its caller answers it at once.
  if (!projection || !clangd.running() || pending.size() >= most_pending) {
    return false;
  }
  const json& position = member(params, "position");
  const std::size_t line = index_member(position, "line");
  // Two conversions meet here: the client's column becomes a byte column of the template's line,
  // and the projection's place comes out in the encoding agreed with clangd, which may differ from
  // the client's. No place means that this position has no counterpart to ask about.
  const std::optional<projection_position> place = projection_position_of(
      *projection, line, positions.byte_column(doc.analysis->lines_of_text(), position),
      sync.clangd_encoding());
  if (!place) {
    return false;
  }
  json forwarded{{"textDocument", {{"uri", projection->uri}}},
                 {"position", {{"line", place->line}, {"character", place->character}}}};
  const json& context = member(params, "context");
  if (context.is_object()) {
    forwarded["context"] = context;
    // "$" opens a command of the template, which clangd knows nothing of.
    if (member(context, "triggerCharacter") == "$") {
      // Kind 1 is the protocol's plain invocation, which carries no trigger character.
      forwarded["context"] = json{{"triggerKind", 1}};
    }
  }
  if (method == "textDocument/rename") {
    forwarded["newName"] = member(params, "newName");
  }
  const std::int64_t clangd_id = clangd.request(method, std::move(forwarded));
  // The versions of the text and of the projection are noted now, so that answer can tell whether
  // either has moved on. The params are kept only when there is a refusal, that is for a rename,
  // whose second request is built from them.
  pending.emplace(clangd_id,
                  pending_request{id, method, doc.uri, doc.version, sync.projection_version(doc.uri),
                                  std::move(own), clock::now(), refusal.empty() ? json() : params,
                                  method == "textDocument/rename", refusal});
  return true;
}

bool clangd_requests::take_answer(const json& message) {
  const json& id = member(message, "id");
  // A message with a method is a request or notification that clangd itself started; its id could
  // equal one in pending by chance, so it must not be looked up.
  if (message.contains("method") || !id.is_number_integer()) {
    return false;
  }
  const auto found = pending.find(id.get<std::int64_t>());
  // The id of a request that has already expired is no longer in the table, so its late answer
  // ends here and the client is not answered twice.
  if (found == pending.end()) {
    return false;
  }
  // The entry is moved out and erased before it is answered, because the first step of a rename
  // adds a new entry to pending while it is being answered. The freed place also counts towards
  // the limit for that second request.
  const pending_request request = std::move(found->second);
  pending.erase(found);
  // Any answer shows that clangd is alive, an error too, so the count towards a restart begins
  // again.
  expired_in_a_row = 0;
  answer(request, message);
  return true;
}

void clangd_requests::answer_own(const pending_request& request) {
  // A refusal marks a rename, which has no answer of its own to fall back on and so ends in an
  // error.
  if (request.refusal.empty()) {
    client.reply(request.client_id, request.own);
  } else {
    client.reply_error(request.client_id, error_code::request_failed, request.refusal);
  }
}

void clangd_requests::answer(const pending_request& request, const json& message) {
  // The document may have been closed since the request was sent, so it is looked up again by URI
  // instead of being remembered by pointer.
  const open_document* doc = documents.find_uri(request.uri);
  // An answer about an earlier text of the template has no place in this one.
  if (!doc || !sync.projection_of(doc->uri) || doc->version != request.version ||
      sync.projection_version(doc->uri) != request.projection_version || message.contains("error") ||
      !message.contains("result")) {
    answer_own(request);
    return;
  }
  if (!request.refusal.empty()) {
    // A result of an unexpected shape throws while it is read. The steps of a rename reply only as
    // their last act, so a request caught here has not been answered yet.
    try {
      if (request.renaming) {
        rename_edited(request, *doc, message["result"]);
      } else {
        rename_declared(request, *doc, message["result"]);
      }
    } catch (const invalid_params&) {
      answer_own(request);
    } catch (const json::exception&) {
      answer_own(request);
    }
    return;
  }
  // The answer is built inside the try and sent after it, so a failure halfway through the mapping
  // drops the partial result and the client gets exactly one reply.
  json answer;
  try {
    answer = joined_answer(request, *doc, message["result"]);
  } catch (const invalid_params&) {
    answer = request.own;
  } catch (const json::exception&) {
    answer = request.own;
  }
  client.reply(request.client_id, std::move(answer));
}

json clangd_requests::joined_answer(const pending_request& request, const open_document& doc,
                                    const json& result) {
  if (request.method == "textDocument/completion") {
    return joined_completion(doc, request.own, result);
  }
  if (request.method == "textDocument/hover") {
    return joined_hover(doc, request.own, result);
  }
  if (request.method == "textDocument/definition") {
    return joined_definition(request.own, result);
  }
  if (request.method == "textDocument/references") {
    return joined_references(result);
  }
  // Signature help: clangd's as it is, its labels and parameters being C++ of its own; the heads of
  // the blocks that the call reaches where clangd has none (a call through parent., child. or an
  // object, whose type depends on the derived class).
  const json& signatures = member(result, "signatures");
  // With no own answer to offer, clangd's result goes out even if it is empty or null.
  if ((!signatures.is_array() || signatures.empty()) && !request.own.is_null()) {
    return request.own;
  }
  return result;
}

json clangd_requests::joined_completion(const open_document& doc, json own, const json& result) {
  const json& items = result.is_array() ? result : member(result, "items");
  // clangd's flag replaces the own one: if it cut its list short, the client has to ask again as
  // the user types instead of filtering a partial list. A bare array has no such flag and counts
  // as complete.
  own["isIncomplete"] =
      member(result, "isIncomplete").is_boolean() && member(result, "isIncomplete").get<bool>();
  if (!items.is_array()) {
    return own;
  }
  // The server's own items stay in front, and clangd's are appended in the order it gave them.
  json& joined = own["items"];
  for (const json& item : items) {
    if (!item.is_object()) {
      continue;
    }
    // Everything but the edits is copied unchanged; only ranges are in projection coordinates and
    // need mapping.
    json mapped = item;
    if (const json& edit = member(item, "textEdit"); edit.is_object()) {
      // A TextEdit, or an InsertReplaceEdit with its two ranges.
      bool kept = false;
      if (edit.contains("range")) {
        if (std::optional<json> range = sync.edit_range_in_template(doc, edit["range"])) {
          mapped["textEdit"]["range"] = std::move(*range);
          kept = true;
        }
      } else if (edit.contains("insert") && edit.contains("replace")) {
        std::optional<json> insert = sync.edit_range_in_template(doc, edit["insert"]);
        std::optional<json> replace = sync.edit_range_in_template(doc, edit["replace"]);
        // Both ranges must map, since an edit with one range in the template and the other in the
        // projection would point at two different texts.
        if (insert && replace) {
          mapped["textEdit"]["insert"] = std::move(*insert);
          mapped["textEdit"]["replace"] = std::move(*replace);
          kept = true;
        }
      }
      if (!kept) {
        // An edit of generated code: the item inserts its text at the cursor instead.
        mapped.erase("textEdit");
        // Without a textEdit a client inserts insertText, or the label if that is missing, and a
        // label may hold more than the text to insert. So the edit's newText takes the place,
        // unless the item brought its own insertText.
        if (!mapped.contains("insertText") && member(edit, "newText").is_string()) {
          mapped["insertText"] = edit["newText"];
        }
      }
    }
    if (const json& edits = member(item, "additionalTextEdits"); edits.is_array()) {
      json kept = json::array();
      for (const json& edit : edits) {
        // These edits are judged one by one: of three with one in copied code, that one is kept
        // and the item is still offered.
        if (std::optional<json> range = sync.edit_range_in_template(doc, member(edit, "range"))) {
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

// The own text comes first, then clangd's below a separator, and the own hover keeps its range.
// Only when there is no own hover is one built from clangd's text, with clangd's range if that
// maps to the template.
json clangd_requests::joined_hover(const open_document& doc, json own, const json& result) {
  const std::string text = hover_text(member(result, "contents"));
  if (text.empty()) {
    return own;
  }
  if (own.is_null()) {
    json answer{{"contents", {{"kind", markdown_hover ? "markdown" : "plaintext"}, {"value", text}}}};
    if (member(result, "range").is_object()) {
      if (std::optional<json> range = sync.edit_range_in_template(doc, result["range"])) {
        answer["range"] = std::move(*range);
      }
    }
    return answer;
  }
  // This expects the own hover to hold its text as a string under contents.value. Anything else
  // throws, and answer then sends the untouched own answer, since own is a copy here.
  json& value = own["contents"]["value"];
  value = value.get<std::string>() + (markdown_hover ? "\n\n---\n\n" : "\n\n") + text;
  return own;
}

json clangd_requests::joined_definition(json own, const json& result) {
  // The own locations lead the list. An own answer that is not a list, such as null, adds nothing,
  // and is returned as it was if clangd adds nothing either.
  json joined = own.is_array() ? own : json::array();
  const auto add = [&](json location) {
    // Both sides may name the same place, so a location equal in URI and range is added once.
    if (std::find(joined.begin(), joined.end(), location) == joined.end()) {
      joined.push_back(std::move(location));
    }
  };
  // The protocol allows a single location, a list or null; all three become a list here.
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
    const open_document* const projected = sync.template_of_projection(uri);
    if (!projected) {
      // A user's header, or the built header of a template that is not open.
      std::optional<json> in_template = location_in_built_template(uri.get<std::string>(), range);
      add(in_template ? std::move(*in_template) : json{{"uri", uri}, {"range", range}});
      continue;
    }
    // The projection of an open template: the place in it that the code came from.
    const open_document& doc = *projected;
    // Tries the most precise answer first: the whole range in the template, then the point where
    // it starts, then the name of the class or the whole line that the code was generated from.
    if (std::optional<json> exact = sync.edit_range_in_template(doc, range)) {
      add(json{{"uri", doc.uri}, {"range", std::move(*exact)}});
      continue;
    }
    const cpp_projection& projection = *sync.projection_of(doc.uri);
    const std::size_t begin =
        projection_offset(projection, index_member(member(range, "start"), "line"),
                          index_member(member(range, "start"), "character"), sync.clangd_encoding());
    // The source map counts from the end of the prefix, which has no place in the template. With a
    // prefix of 100 bytes, offset 130 is looked up as 30, while offset 40 is skipped here;
    // subtracting first would wrap round to a huge unsigned number.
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
      // Only the start is known to be copied code, so the range is empty and just puts the cursor
      // there.
      add(json{{"uri", doc.uri},
               {"range", positions.range(lines, line_span{line, place->column, place->column})}});
      continue;
    }
    // Generated code: a class goes to its class directive's name.
    const std::optional<line_span> name = class_name_on(doc.analysis->classes(), line);
    add(json{{"uri", doc.uri},
             {"range", name ? positions.range(lines, *name) : positions.line_range(lines, line)}});
  }
  return joined.empty() ? own : joined;
}

json clangd_requests::joined_references(const json& result) {
  json joined = json::array();
  if (!result.is_array()) {
    return joined;
  }
  for (const json& location : result) {
    const json& uri = member(location, "uri");
    const json& range = member(location, "range");
    if (!uri.is_string() || !range.is_object()) {
      continue;
    }
    // A place in a projection counts where it is copied code; generated code names nothing the
    // user wrote.
    if (const open_document* projected = sync.template_of_projection(uri)) {
      if (std::optional<json> exact = sync.edit_range_in_template(*projected, range)) {
        joined.push_back({{"uri", projected->uri}, {"range", std::move(*exact)}});
      }
      continue;
    }
    std::optional<json> in_template = location_in_built_template(uri.get<std::string>(), range);
    json place = in_template ? std::move(*in_template) : json{{"uri", uri}, {"range", range}};
    // Different places in a built header can lead back to the same template line, which is then
    // listed once.
    if (std::find(joined.begin(), joined.end(), place) == joined.end()) {
      joined.push_back(std::move(place));
    }
  }
  return joined;
}

std::optional<json> clangd_requests::location_in_built_template(const std::string& uri, const json& range) {
  // Without a line number that is an unsigned integer there is nothing to look up, so a null or
  // negative line ends here.
  if (!workspace.reads_files() || !member(member(range, "start"), "line").is_number_unsigned()) {
    return std::nullopt;
  }
  const json& start = member(range, "start");
  const json& end = member(range, "end");
  const std::optional<header_origin> origin =
      origin_in_template(path_of_name(file_path_of(uri)), index_member(start, "line"), workspace.reader());
  if (!origin) {
    return std::nullopt;
  }
  // A relative name is relative to the folder that the build ran the tool in: a workspace
  // folder, as far as the server can tell.
  std::filesystem::path path = origin->template_path;
  if (path.is_relative()) {
    const std::optional<std::filesystem::path> found = workspace.find_in_folders(path);
    if (!found) {
      return std::nullopt;
    }
    path = *found;
  }
  // Resolves "." and ".." by text alone, so "views/../a" becomes "a". The result is also the key
  // that the scanned files are searched by below.
  const std::string template_path = name_of_path(path.lexically_normal());
  std::string template_uri = file_uri_of(template_path);

  // The template's text and classes: the open document's, found by its file and named as the
  // editor names it, else the file's.
  std::optional<std::string> read;
  std::vector<class_definition> classes;
  // A view into the open document or into the string read above, which is declared outside the
  // branch that fills it so that it lives as long as this view.
  std::string_view text;
  if (const open_document* open = documents.find_file(template_uri)) {
    template_uri = open->uri;
    text = open->analysis->text();
    classes = open->analysis->classes();
  } else {
    read = workspace.reader().read(path, file_kind::template_file);
    if (!read) {
      return std::nullopt;
    }
    text = *read;
    const std::map<std::string, scanned_file>& scanned = workspace.scan(documents, options, positions);
    // A template without a scan entry leaves the classes empty; the location then falls back to
    // the whole line.
    if (const auto scanned_entry = scanned.find(template_path); scanned_entry != scanned.end()) {
      classes = scanned_entry->second.classes;
    }
  }
  const line_index lines(text);
  const std::size_t line = static_cast<std::size_t>(origin->line);
  // The template may have become shorter since its header was built, so the recorded line may no
  // longer exist.
  if (line >= lines.size()) {
    return std::nullopt;
  }
  // Code copied from a % line keeps its columns in the header: the same bytes at the same place.
  const position_encoding theirs = sync.clangd_encoding();
  const std::string_view template_line = lines.line(line);
  // clangd's columns count in its own encoding, so they are turned into bytes with the text of the
  // header's line, the one they were measured on.
  const std::size_t begin = byte_offset_of(origin->header_line, index_member(start, "character"), theirs);
  // A range over several lines gets an end equal to its start, which fails the test below and
  // rules out an exact match.
  const std::size_t finish = index_member(end, "line") == index_member(start, "line")
                                 ? byte_offset_of(origin->header_line, index_member(end, "character"), theirs)
                                 : begin;
  line_span target{line, 0, template_line.size()};
  // The columns are trusted only if both lines hold the same bytes there. If bytes 6 to 11 read
  // "total" in both, the target is that span; if the template has other text there, it is the
  // class named on the line, else the whole line. The bound on finish comes first because substr
  // throws for a start past the end.
  if (begin < finish && finish <= template_line.size() &&
      template_line.substr(begin, finish - begin) ==
          std::string_view(origin->header_line).substr(begin, finish - begin)) {
    target = line_span{line, begin, finish};
  } else if (const std::optional<line_span> name = class_name_on(classes, line)) {
    target = *name;
  }
  return json{{"uri", template_uri}, {"range", positions.range(lines, target)}};
}

void clangd_requests::answer_all() {
  std::map<std::int64_t, pending_request> taken;
  // The table is emptied before the first reply, so nothing answered here can be found again by a
  // later message or expire.
  taken.swap(pending);
  for (auto& entry : taken) {
    answer_own(entry.second);
  }
}

std::optional<clangd_requests::clock::time_point> clangd_requests::deadline() const {
  std::optional<clock::time_point> first;
  for (const auto& entry : pending) {
    // Looks at every entry, which the limit in try_pass_on keeps to a small number. The second
    // step of a rename has its own sending time and so gets the full timeout again.
    if (!first || entry.second.sent < *first) {
      first = entry.second.sent;
    }
  }
  if (first) {
    *first += answer_timeout;
  }
  return first;
}

void clangd_requests::expire(clock::time_point now) {
  for (auto entry = pending.begin(); entry != pending.end();) {
    // A request is due at exactly the timeout, the moment that deadline names, so a caller that
    // wakes then finds it expired. Sent at 10 s, it is kept at 24 s and answered at 25 s.
    if (now - entry->second.sent < answer_timeout) {
      ++entry;
      continue;
    }
    clangd.send(json{{"method", "$/cancelRequest"}, {"params", {{"id", entry->first}}}});
    answer_own(entry->second);
    // erase returns the next entry, which keeps the loop valid while it removes.
    entry = pending.erase(entry);
    // A clangd that answers nothing in time any more is stuck: a new one is worth more.
    if (++expired_in_a_row >= expired_limit) {
      // The new clangd starts with a clean count, which otherwise carries over from one call of
      // expire to the next.
      expired_in_a_row = 0;
      clangd.restart("clangd answered none of the last three requests in time", now);
    }
  }
}

void clangd_requests::cancel(const json& params) {
  const json& id = member(params, "id");
  for (const auto& [clangd_id, request] : pending) {
    // The client knows only its own id, so the table is searched for it and clangd is sent the id
    // that it was given. The entry stays: the client still gets its reply when clangd answers the
    // cancelled request, or when it expires.
    if (request.client_id == id) {
      clangd.send(json{{"method", "$/cancelRequest"}, {"params", {{"id", clangd_id}}}});
      return;
    }
  }
}

void clangd_requests::rename(const json& id, const json& params, const std::string& refusal) {
  json own;
  // The refusal must not be empty: it is what makes answer treat the result as a step of a rename
  // and not as one to join. own stays null and is never sent.
  if (!try_pass_on(id, "textDocument/declaration", params, own, refusal)) {
    client.reply_error(id, error_code::request_failed, refusal);
  }
}

void clangd_requests::rename_declared(const pending_request& request, const open_document& doc,
                                      const json& result) {
  const json listed = result.is_array() ? result : result.is_object() ? json::array({result}) : json::array();
  // Without a declaration there is no telling where the name is used, so the rename ends with its
  // refusal.
  if (listed.empty()) {
    answer_own(request);
    return;
  }
  const std::vector<template_symbol> classes = doc.analysis->symbols();
  for (const json& location : listed) {
    // A Location, or a LocationLink with the range of the name.
    const bool link = location.contains("targetUri");
    const json& uri = member(location, link ? "targetUri" : "uri");
    const json& range = member(location, link ? "targetSelectionRange" : "range");
    // The declaration must lie in the projection of this very document, which comparing the
    // pointers checks, and in copied code. One in a header, in another template or in generated
    // code leaves this empty.
    const std::optional<json> declared =
        sync.template_of_projection(uri) == &doc ? sync.edit_range_in_template(doc, range) : std::nullopt;
    // A local or a parameter of a block: inside its braces, or after its name on its head's line.
    const auto in_a_block = [&](const json& place) {
      const std::size_t line = index_member(member(place, "start"), "line");
      const std::size_t column = positions.byte_column(doc.analysis->lines_of_text(), member(place, "start"));
      for (const template_symbol& klass : classes) {
        for (const template_symbol& block : klass.children) {
          if (block.what == template_symbol::kind::function &&
              ((block.first_line < line && line <= block.last_line) ||
               (block.first_line == line && block.name_span.end <= column))) {
            return true;
          }
        }
      }
      return false;
    };
    // Every location has to pass; a single one outside a block refuses the whole rename.
    if (!declared || !in_a_block(*declared)) {
      client.reply_error(request.client_id, error_code::request_failed,
                         "Only names declared inside a block of this template, its locals and parameters, "
                         "are renamed through clangd: other files may use a name declared elsewhere, and "
                         "clangd, whose background index is off, sees only the files open in it");
      return;
    }
  }
  json own;
  // Asks at the position the client first gave, which still holds because answer has just compared
  // the versions. The method name sets renaming, which sends the next answer to rename_edited.
  if (!try_pass_on(request.client_id, "textDocument/rename", request.params, own, request.refusal)) {
    answer_own(request);
  }
}

void clangd_requests::rename_edited(const pending_request& request, const open_document& doc,
                                    const json& result) {
  // A WorkspaceEdit: edits by URI, or the edits of documents.
  std::vector<std::pair<json, json>> files;
  // Both forms are gathered into one list of URI and edits, so the checks below are written once.
  if (const json& changes = member(result, "changes"); changes.is_object()) {
    for (const auto& [uri, edits] : changes.items()) {
      files.emplace_back(uri, edits);
    }
  }
  if (const json& changes = member(result, "documentChanges"); changes.is_array()) {
    for (const json& change : changes) {
      files.emplace_back(member(member(change, "textDocument"), "uri"), member(change, "edits"));
    }
  }
  json mapped = json::object();
  for (const auto& [uri, edits] : files) {
    const open_document* projected = sync.template_of_projection(uri);
    for (const json& edit : edits) {
      const json& range = member(edit, "range");
      std::optional<json> in_template =
          projected ? sync.edit_range_in_template(*projected, range) : std::nullopt;
      // A user's file is changed as it is; generated code, in a projection or a built header, never.
      const bool generated =
          projected ? !in_template : location_in_built_template(uri.get<std::string>(), range).has_value();
      // One edit that cannot be made refuses them all. Nothing has been sent by then, so the
      // client never applies half a rename.
      if (generated || !member(edit, "newText").is_string()) {
        client.reply_error(
            request.client_id, error_code::request_failed,
            "clangd's rename would change code that the tool generates; rename the name in the "
            "template by hand");
        return;
      }
      json place{{"range", in_template ? std::move(*in_template) : range}, {"newText", edit["newText"]}};
      // Edits of a projection are filed under the template's URI, the one the client knows. A new
      // entry starts as null, in which the search finds nothing and which push_back turns into a
      // list.
      json& listed = mapped[projected ? projected->uri : uri.get<std::string>()];
      // The expression of a $call{} is copied twice: one edit of the template stands for both.
      if (std::find(listed.begin(), listed.end(), place) == listed.end()) {
        listed.push_back(std::move(place));
      }
    }
  }
  // The renamed name stands in this document, so a result that does not edit it is no use and is
  // answered with the refusal.
  if (mapped.empty() || !mapped.contains(doc.uri)) {
    answer_own(request);
    return;
  }
  client.reply(request.client_id, json{{"changes", std::move(mapped)}});
}

} // namespace tamro::lsp
