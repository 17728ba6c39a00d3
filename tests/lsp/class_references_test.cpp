// References and rename of template classes: the class directive and every parent clause and
// member directive that means it, in the open templates and in the workspace's files.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "workspace_session.h"

namespace tamro::lsp {
namespace {

using nlohmann::json;

// The templates are small enough to count positions by hand; lines and characters are counted from
// 0, and the numbers at the right are the template's lines. The name layout is declared in both
// site and other, so a search by bare name would mix them up. The fixture puts one file on disk,
// starts the server and opens two more, and the tests then ask for references or a rename at a
// position in page.tpl.
const char* const page_template = "% namespace site {\n"          // 0
                                  "$class layout : frame\n"       // 1
                                  "$endclass\n"                   // 2
                                  "$class home : layout\n"        // 3
                                  "$member widgets::badge mark\n" // 4
                                  "$member item entry\n"          // 5
                                  "$endclass\n"                   // 6
                                  "% }\n"                         // 7
                                  "% namespace other {\n"         // 8
                                  "$class layout\n"               // 9
                                  "$endclass\n"                   // 10
                                  "$class away : layout\n"        // 11
                                  "$endclass\n"                   // 12
                                  "% }\n";
// The name badge begins at character 7, after "$class ", which is where the tests expect its
// declaration.
const char* const widgets_template = "% namespace widgets {\n$class badge\n$endclass\n% }\n";
// A file of the workspace that is not open.
const char* const frame_template =
    "% namespace site {\n$class frame\n$endclass\n$class item\n$endclass\n% }\n";

// Sets up three templates that refer to each other: page.tpl uses a class of widgets.tpl, which is
// open, and two of frame.tpl, which the server can know only from the disk.
class ClassReferences : public workspace_session {
protected:
  ClassReferences() : workspace_session("references") {}
  void SetUp() override {
    workspace_session::SetUp();
    // Written before initialize, so that the file is already there when the server starts on the
    // folder.
    write("frame.tpl", frame_template);
    initialize();
    open("page.tpl", page_template);
    open("widgets.tpl", widgets_template);
  }
  // Gives request parameters for a place in page.tpl; the tests add the members that their request
  // needs, such as context or newName.
  json at(std::size_t line, std::size_t character) const { return position("page.tpl", line, character); }
};

TEST_F(ClassReferences, AreTheDirectiveAndEveryNameThatMeansTheClass) {
  const struct {
    const char* name;
    std::size_t line;
    std::size_t character;
    bool declaration;
    std::vector<std::string> expected;
  } cases[] = {
      {"on a class directive's name", 1, 8, true, {"page.tpl:1:7", "page.tpl:3:14"}},
      {"on a parent clause, without the declaration", 3, 15, false, {"page.tpl:3:14"}},
      {"a class of another namespace is another class", 9, 7, true, {"page.tpl:9:7", "page.tpl:11:14"}},
      {"a class of a file that is not open", 1, 17, true, {"frame.tpl:1:7", "page.tpl:1:16"}},
      {"a qualified member class", 4, 18, true, {"widgets.tpl:1:7", "page.tpl:4:8"}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    json params = at(test.line, test.character);
    // Without includeDeclaration the directive itself is left out: the second row lists the parent
    // clause at 3:14 but not 1:7.
    params["context"] = {{"includeDeclaration", test.declaration}};
    EXPECT_EQ(places(send({{"id", 1}, {"method", "textDocument/references"}, {"params", params}})["result"]),
              test.expected);
  }
  // Nowhere near a class name, and no clangd to ask: none.
  EXPECT_EQ(send({{"id", 2}, {"method", "textDocument/references"}, {"params", at(0, 3)}})["result"],
            json::array());
}

TEST_F(ClassReferences, ARenameChangesTheLastPartOfEveryNameThatMeansTheClass) {
  // Character 18 is inside badge, which takes up 17 to 21 of "$member widgets::badge mark".
  json params = at(4, 18);
  params["newName"] = "medal";
  const json changes =
      send({{"id", 1}, {"method", "textDocument/rename"}, {"params", params}})["result"]["changes"];
  // One entry for the file that uses the class and one for the file that declares it; frame.tpl
  // has no such name and must not appear.
  ASSERT_EQ(changes.size(), 2u);
  // "widgets::badge" keeps its qualification.
  EXPECT_EQ(changes[uri_of("page.tpl")],
            (json{{{"range",
                    {{"start", {{"line", 4}, {"character", 17}}}, {"end", {{"line", 4}, {"character", 22}}}}},
                   {"newText", "medal"}}}));
  // The directive is edited too, or the member would name a class that no longer exists.
  EXPECT_EQ(changes[uri_of("widgets.tpl")][0]["range"]["start"], (json{{"line", 1}, {"character", 7}}));

  // Each row holds only the parameters that differ from a valid rename, and the message that the
  // user gets.
  const struct {
    const char* name;
    json params;
    std::string message;
  } refused[] = {
      {"not a C++ name", json{{"newName", "two words"}}, "Not a class name: two words"},
      {"a keyword", json{{"newName", "class"}}, "Not a class name: class"},
      {"no class name there", json{{"newName", "x"}, {"position", {{"line", 0}, {"character", 3}}}},
       "Only template classes, blocks and members, and with clangd the locals and parameters of blocks, can "
       "be "
       "renamed here; rename other C++ names in the C++ files, where clangd or the compiler sees every use"},
  };
  for (const auto& test : refused) {
    SCOPED_TRACE(test.name);
    json request = at(4, 18);
    // Replaces the members of the same name and keeps the others. The first two rows thus stay on
    // badge with a bad name, while the third gives a good name and moves to a place without a
    // class.
    request.update(test.params);
    const json answer = send({{"id", 2}, {"method", "textDocument/rename"}, {"params", request}});
    EXPECT_EQ(answer["error"]["message"], test.message);
  }
}

} // namespace
} // namespace tamro::lsp
