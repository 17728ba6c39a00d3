// The client's requests that clangd answers too: completion, hover, definition and signature
// help at a place inside code copied from a template are passed on to clangd at the place's
// position in the projection, and answered when clangd answers, its answer mapped back to the
// template and joined with the server's own. Whenever clangd gives no answer (it is not running,
// it ends, it answers with an error or too late, the template changed meanwhile, too many wait
// already) the client gets the server's own answer.
//
//   clangd_requests requests(clangd, documents, sync, workspace, options, client, positions);
//   requests.pass_on(7, "textDocument/hover", params, own_hover);   // clangd is asked
//   requests.take_answer(clangd_message)   -> true: client request 7 answered, joined
//   requests.expire(now);                  // the own answers of those that waited too long
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "lsp/clangd_link.h"
#include "lsp/client_outbox.h"
#include "lsp/client_positions.h"
#include "lsp/open_documents.h"
#include "lsp/projection_sync.h"
#include "lsp/workspace_index.h"

namespace tamro::lsp {

class clangd_requests {
public:
  using clock = std::chrono::steady_clock;
  // How long a request passed on to clangd waits for its answer before the client gets the
  // server's own answer.
  static constexpr std::chrono::seconds answer_timeout{15};
  // The requests that may wait for clangd at once; past them a request gets the own answer at once.
  static constexpr std::size_t most_pending = 64;

  // The parts it works with, which outlive it.
  clangd_requests(clangd_link& clangd, const open_documents& documents, const projection_sync& sync,
                  workspace_index& workspace, const translation_options& options, client_outbox& client,
                  const client_positions& positions);

  // Whether the client reads hover contents as Markdown.
  void set_markdown_hover(bool markdown) { markdown_hover = markdown; }

  // Passes the request about the position of the document that its params name on to clangd, or
  // answers it with the own answer at once.
  void pass_on(const nlohmann::json& id, const std::string& method, const nlohmann::json& params,
               nlohmann::json own);
  // Takes a message of clangd's that answers a request passed on: the client's request is answered.
  // False for any other message.
  bool take_answer(const nlohmann::json& message);
  // Answers every request waiting with its own answer: the clangd that was asked has ended.
  void answer_all();
  // When the oldest request waiting is due, if any is waiting.
  std::optional<clock::time_point> deadline() const;
  // Answers the requests that clangd has not answered in time with the own answers, and cancels
  // them in clangd; after expired_limit of them in a row clangd is restarted.
  static constexpr std::size_t expired_limit = 3;
  void expire(clock::time_point now);
  // The client's $/cancelRequest, passed on to clangd for a request that waits.
  void cancel(const nlohmann::json& params);
  // A rename of a C++ name in code copied from the template, through clangd in two steps: its
  // declaration is asked first, and clangd's rename only for a name declared inside a block of
  // this template (a local or a parameter), whose every use clangd sees in the template's own
  // projection; the rename's edits go to the template when each lands in copied code. Any other
  // outcome answers the client with an error that says why, `refusal` when clangd cannot be asked.
  void rename(const nlohmann::json& id, const nlohmann::json& params, const std::string& refusal);

private:
  // The same, but false, with nothing answered, when clangd cannot be asked about the position.
  bool try_pass_on(const nlohmann::json& id, const std::string& method, const nlohmann::json& params,
                   nlohmann::json& own, const std::string& refusal = {});
  // A client's request, remembered until clangd's answer comes.
  struct pending_request {
    nlohmann::json client_id;
    std::string method;
    // The template's URI and the versions of its text and of its projection that clangd was asked about.
    std::string uri;
    std::int64_t version = 0;
    std::int64_t projection_version = 0;
    // The server's own answer, which clangd's answer joins; all the client gets when clangd
    // gives none.
    nlohmann::json own;
    clock::time_point sent;
    // For a rename: the client's parameters, whether clangd was asked for the declaration or for
    // the rename itself, and the error that answers the client when clangd gives nothing.
    nlohmann::json params;
    bool renaming = false;
    std::string refusal;
  };
  // Answers the request with its own answer, or with its refusal.
  void answer_own(const pending_request& request);
  // The steps of a rename: the declaration that clangd names, then its rename's edits.
  void rename_declared(const pending_request& request, const open_document& doc,
                       const nlohmann::json& result);
  void rename_edited(const pending_request& request, const open_document& doc, const nlohmann::json& result);

  void answer(const pending_request& request, const nlohmann::json& message);
  // The own answer joined with clangd's result, mapped to the template.
  nlohmann::json joined_answer(const pending_request& request, const open_document& doc,
                               const nlohmann::json& result);
  nlohmann::json joined_completion(const open_document& doc, nlohmann::json own,
                                   const nlohmann::json& result);
  nlohmann::json joined_hover(const open_document& doc, nlohmann::json own, const nlohmann::json& result);
  nlohmann::json joined_definition(nlohmann::json own, const nlohmann::json& result);
  // clangd's references: in copied code of a projection, in a built header led back to its
  // template, or in the user's files as they are.
  nlohmann::json joined_references(const nlohmann::json& result);
  // A location in the built header of a template, at its place in the template: copied code
  // exactly, the class of a generated class, else the line.
  std::optional<nlohmann::json> location_in_built_template(const std::string& uri,
                                                           const nlohmann::json& range);

  clangd_link& clangd;
  const open_documents& documents;
  const projection_sync& sync;
  workspace_index& workspace;
  const translation_options& options;
  client_outbox& client;
  const client_positions& positions;
  bool markdown_hover = true;
  // By clangd's id.
  std::map<std::int64_t, pending_request> pending;
  // The requests that expired since clangd last answered one.
  std::size_t expired_in_a_row = 0;
};

} // namespace tamro::lsp
