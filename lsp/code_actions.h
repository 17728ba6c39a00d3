// The quick fixes offered for a range of a template: the server's own where one fix is plain,
// and clangd's fixes of its diagnostics where every edit lands in code copied from the template.
//
//   a class left open, "$class page" with no "$endclass"   -> "Add $endclass" before the line
//                                                             that closes the braces around it
//   "<a class=x${c}>" under the HTML checks                -> "Quote the attribute value": quotes
//                                                             around "x${c}", the bytes refused
//   "${data.title}" in a class whose data has no type     -> "Name the data type of page": a line
//                                                             "% // tamro: data " after "$class page"
//   clangd's "did you mean 'title'?" on "titel"            -> its fix, mapped to the template
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/client_positions.h"
#include "lsp/cpp_projection.h"
#include "lsp/open_documents.h"
#include "lsp/projection_sync.h"

namespace tamro::lsp {

// The line of the class directive of the class whose data has no type, when the byte column of
// the line is on "data" or on a member of a chain that starts at it ("data.post.title").
std::optional<std::size_t> class_with_untyped_data(const document_analysis& analysis, std::size_t line,
                                                   std::size_t column, const projection_settings& settings);

// The code actions for a textDocument/codeAction request about the document.
nlohmann::json code_actions(const open_document& doc, const nlohmann::json& params,
                            const client_positions& positions, const projection_settings& settings,
                            const std::vector<cpp_fix>& fixes);

} // namespace tamro::lsp
