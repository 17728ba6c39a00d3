// The open documents kept in step with the editor's messages: whole texts taken, a change of
// a range refused, versions followed, and what a request names that is not open.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "lsp/json_fields.h"
#include "lsp/open_documents.h"

namespace tamro::lsp {
namespace {

using nlohmann::json;

const std::string uri = "file:///w/page.tpl";
const std::string valid = "$class page\n% void render() {\nHello\n% }\n$endclass\n";
// Refused only by the strict checks: a class that is never closed.
const std::string unclosed = "$class page\n";

json named(json params = json::object()) {
  params["textDocument"]["uri"] = uri;
  return params;
}

TEST(OpenDocuments, FollowTheEditorsTextsAndVersions) {
  open_documents documents;
  const translation_options strict = editor_options();
  const open_document& opened =
      documents.open(json{{"textDocument", {{"uri", uri}, {"version", 3}, {"text", valid}}}}, strict);
  EXPECT_EQ(opened.version, 3);
  EXPECT_FALSE(opened.analysis->problem());

  // The last whole text of a change is the document.
  const json changes = {{{"text", "first"}}, {{"text", unclosed}}};
  open_documents::change_outcome outcome =
      documents.change(named({{"textDocument", {{"version", 4}}}, {"contentChanges", changes}}), strict);
  ASSERT_NE(outcome.changed, nullptr);
  EXPECT_EQ(outcome.changed->version, 4);
  EXPECT_EQ(outcome.changed->analysis->text(), unclosed);
  ASSERT_TRUE(outcome.changed->analysis->problem());

  // A change of a range is refused and leaves the document as it was.
  outcome = documents.change(
      named({{"textDocument", {{"version", 5}}},
             {"contentChanges", {{{"range", {{"start", {{"line", 0}, {"character", 0}}}}}, {"text", "x"}}}}}),
      strict);
  EXPECT_EQ(outcome.changed, nullptr);
  EXPECT_EQ(outcome.refusal, "tamro2cpp-lsp takes whole documents: a change of a range was refused, and " +
                                 uri + " is kept as it was");
  EXPECT_EQ(documents.find(named()).version, 4);
  EXPECT_EQ(documents.find(named()).analysis->text(), unclosed);

  // The options read every document again; a save without text reads the one held.
  translation_options lenient = strict;
  lenient.strict = false;
  documents.read_again([&lenient](const std::string&) { return lenient; });
  EXPECT_FALSE(documents.find(named()).analysis->problem());
  EXPECT_EQ(documents.save(named(), strict).analysis->text(), unclosed);
  EXPECT_TRUE(documents.find(named()).analysis->problem());
  EXPECT_EQ(documents.save(named({{"text", valid}}), strict).analysis->text(), valid);

  ASSERT_TRUE(documents.close(named()));
  EXPECT_FALSE(documents.close(named()));
  EXPECT_EQ(documents.find_uri(uri), nullptr);
}

TEST(OpenDocuments, ARequestAboutADocumentThatIsNotOpenIsRefused) {
  open_documents documents;
  try {
    documents.find(named());
    FAIL() << "found a document that is not open";
  } catch (const invalid_params& error) {
    EXPECT_STREQ(error.what(), ("Document is not open: " + uri).c_str());
  }
  EXPECT_THROW(documents.change(named({{"contentChanges", {{{"text", valid}}}}}), editor_options()),
               invalid_params);
  EXPECT_THROW(documents.open(json{{"textDocument", {{"uri", uri}}}}, editor_options()), invalid_params);
}

} // namespace
} // namespace tamro::lsp
