// The templates open in the editor, kept in step with it: each one's URI, version and text,
// read by the tool's reader into its analysis whenever the text or the options change. The
// editor sends whole texts; a change of a range is refused and changes nothing.
//
//   open_documents documents;
//   documents.open(didOpen_params, options)             -> the document, read
//   documents.change(didChange_params, options)         -> it, read again with the last text
//   documents.find(hover_params)                        -> it, or invalid_params "Document is not open: URI"
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "lsp/document_analysis.h"

namespace tamro::lsp {

struct open_document {
  std::string uri;
  std::int64_t version = 0;
  std::unique_ptr<document_analysis> analysis;
};

class open_documents {
public:
  using map = std::map<std::string, open_document>;

  // What a didChange did.
  struct change_outcome {
    // The document read again; null when the change was refused.
    open_document* changed = nullptr;
    // Why it was refused.
    std::string refusal;
  };

  // didOpen: the document, new or opened again, read with the options.
  open_document& open(const nlohmann::json& params, const translation_options& options);
  // didChange: the last whole text of the changes, read; a change of a range is refused.
  change_outcome change(const nlohmann::json& params, const translation_options& options);
  // didSave: the text that came with it, or the one held, read again.
  open_document& save(const nlohmann::json& params, const translation_options& options);
  // didClose: the document taken out, if it was open.
  std::optional<open_document> close(const nlohmann::json& params);
  // Every document read again with the options.
  void read_again(const std::function<translation_options(const std::string& uri)>& options_of);

  // The document that a request's textDocument names; throws invalid_params when it is not open.
  open_document& find(const nlohmann::json& params);
  const open_document& find(const nlohmann::json& params) const;
  const open_document* find_uri(const std::string& uri) const;
  // The document open for the file that the URI names, however the editor spells its URI
  // ("file:///c%3A/x.tpl" for "file:///C:/x.tpl"; same_file_uri).
  const open_document* find_file(const std::string& uri) const;

  const map& all() const { return documents; }
  map::iterator begin() { return documents.begin(); }
  map::iterator end() { return documents.end(); }
  map::const_iterator begin() const { return documents.begin(); }
  map::const_iterator end() const { return documents.end(); }

private:
  static void read(open_document& doc, std::string text, const translation_options& options);

  map documents;
};

} // namespace tamro::lsp
