/*
 * Keeps one map entry per open URI and rebuilds that entry's analysis from a whole text. Opening,
 * changing, saving and re-reading all end in the same private step, which replaces the analysis;
 * they differ in where the text comes from and whether the version moves. Requests other than
 * opening and closing need the document to be open already. References handed out point into the
 * map's nodes, so they last until that document is closed.
 */
#include "lsp/open_documents.h"

#include "lsp/json_fields.h"
#include "lsp/text_positions.h"

namespace tamro::lsp {

using nlohmann::json;

// The text is taken by value, so a caller may pass the text of the very analysis that is reset
// here: the copy is complete before the old one goes.
void open_documents::read(open_document& doc, std::string text, const translation_options& options) {
  // The old analysis goes first, so that two texts of a large document are not held at once.
  doc.analysis.reset();
  doc.analysis = std::make_unique<document_analysis>(std::move(text), file_path_of(doc.uri), options);
}

open_document& open_documents::open(const json& params, const translation_options& options) {
  const json& item = member(params, "textDocument");
  const std::string& uri = string_member(item, "uri");
  std::string text = take_string(item, "text");
  // A URI that is already open reuses its entry, whose version and analysis are then replaced.
  open_document& doc = documents[uri];
  doc.uri = uri;
  doc.version = member(item, "version").is_number_integer() ? member(item, "version").get<std::int64_t>() : 0;
  read(doc, std::move(text), options);
  return doc;
}

open_documents::change_outcome open_documents::change(const json& params,
                                                      const translation_options& options) {
  open_document& doc = find(params);
  const json& changes = member(params, "contentChanges");
  if (!changes.is_array()) {
    throw invalid_params("Missing contentChanges");
  }
  // The server asks for whole documents: a change of a range, which would cost a
  // pass over the document for each edit, is refused and changes nothing.
  for (const json& change : changes) {
    string_member(change, "text");
    // Returning here comes before the version and the analysis are touched, so one ranged change
    // refuses the whole notification, even beside whole texts.
    if (member(change, "range").is_object()) {
      return change_outcome{nullptr,
                            "tamro2cpp-lsp takes whole documents: a change of a range was refused, and " +
                                doc.uri + " is kept as it was"};
    }
  }
  // The last whole text is the document; earlier ones are not copied.
  std::string text = changes.empty() ? doc.analysis->text() : take_string(changes.back(), "text");
  const json& version = member(member(params, "textDocument"), "version");
  // Without an integer version the old one stays, whereas opening falls back to 0.
  if (version.is_number_integer()) {
    doc.version = version.get<std::int64_t>();
  }
  read(doc, std::move(text), options);
  return change_outcome{&doc, {}};
}

open_document& open_documents::save(const json& params, const translation_options& options) {
  open_document& doc = find(params);
  const json& text = member(params, "text");
  read(doc, text.is_string() ? text.get<std::string>() : doc.analysis->text(), options);
  return doc;
}

std::optional<open_document> open_documents::close(const json& params) {
  const std::string& uri = string_member(member(params, "textDocument"), "uri");
  const auto found = documents.find(uri);
  if (found == documents.end()) {
    return std::nullopt;
  }
  // Moved out before the erase destroys the entry, so the caller owns the analysis.
  std::optional<open_document> closed = std::move(found->second);
  documents.erase(found);
  return closed;
}

void open_documents::read_again(
    const std::function<translation_options(const std::string& uri)>& options_of) {
  for (auto& [uri, doc] : documents) {
    read(doc, doc.analysis->text(), options_of(uri));
  }
}

open_document& open_documents::find(const json& params) {
  // as_const picks the const overload; without it this function would call itself endlessly.
  return const_cast<open_document&>(std::as_const(*this).find(params));
}

const open_document& open_documents::find(const json& params) const {
  const std::string& uri = string_member(member(params, "textDocument"), "uri");
  const auto found = documents.find(uri);
  if (found == documents.end()) {
    throw invalid_params("Document is not open: " + uri);
  }
  return found->second;
}

const open_document* open_documents::find_uri(const std::string& uri) const {
  const auto found = documents.find(uri);
  return found == documents.end() ? nullptr : &found->second;
}

const open_document* open_documents::find_file(const std::string& uri) const {
  if (const open_document* exact = find_uri(uri)) {
    return exact;
  }
  // Compares with each open URI in the map's order, so the first match wins.
  for (const auto& [open_uri, doc] : documents) {
    if (same_file_uri(open_uri, uri)) {
      return &doc;
    }
  }
  return nullptr;
}

} // namespace tamro::lsp
