// The projection that clangd sees of a template: the types its comment lines name, its
// place beside the template, and none while the template has an error.
#include <algorithm>

#include <gtest/gtest.h>

#include "lsp/cpp_projection.h"

namespace tamro::lsp {
namespace {

TEST(CppProjection, TakesTheTypesFromTheTamroCommentLines) {
  struct row {
    const char* name;
    const char* text;
    const char* data_type;
    std::map<std::string, std::string> data_types;
    const char* serializer;
  };
  const row rows[] = {
      {"no comment lines", "$class a\n$endclass\n", "", {}, default_serializer_type},
      {"a data type for the file",
       "% // tamro: data site::post\n$class a\n$endclass\n",
       "site::post",
       {},
       default_serializer_type},
      {"blanks around the type, a template type",
       "%   //  tamro:   data   std::map<int, std::string>  \r\n$class a\n$endclass\n",
       "std::map<int, std::string>",
       {},
       default_serializer_type},
      {"a data type for one class",
       "$class a\n% // tamro: data post\n$endclass\n$class b\n$endclass\n",
       "",
       {{"a", "post"}},
       default_serializer_type},
      {"after the first class the file's data type is not set",
       "$class a\n$endclass\n% // tamro: data post\n$class b\n$endclass\n",
       "",
       {},
       default_serializer_type},
      {"a serializer type",
       "% // tamro: serializer out\n% // tamro: serializer other\n$class a\n$endclass\n",
       "",
       {},
       "out"},
      {"other comments",
       "% // tamro: database x\n% // tamro: data\n% // data x\n$class a\n$endclass\n",
       "",
       {},
       default_serializer_type},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const document_analysis analysis(r.text, "t.tpl", editor_options());
    ASSERT_FALSE(analysis.problem());
    const editor_projection types = projection_types(analysis.lines());
    EXPECT_EQ(types.data_type, r.data_type);
    EXPECT_EQ(types.data_types, r.data_types);
    EXPECT_EQ(types.serializer_type, r.serializer);
  }
}

TEST(CppProjection, TakesTheTypesThatTheTemplateLeavesOpenFromTheSettings) {
  projection_settings settings;
  settings.data_types = {{"a", "set_a"}, {"b", "set_b"}};
  settings.serializer_type = "set_out";
  struct row {
    const char* name;
    const char* text;
    const char* data_type;
    std::map<std::string, std::string> data_types;
    const char* serializer;
  };
  const row rows[] = {
      {"the settings alone", "$class a\n$endclass\n", "", {{"a", "set_a"}, {"b", "set_b"}}, "set_out"},
      {"a class line wins for its class",
       "$class a\n% // tamro: data own\n$endclass\n",
       "",
       {{"a", "own"}, {"b", "set_b"}},
       "set_out"},
      {"a file line wins for every class",
       "% // tamro: data own\n$class a\n$endclass\n",
       "own",
       {},
       "set_out"},
      {"the template's serializer wins",
       "% // tamro: serializer own\n$class a\n$endclass\n",
       "",
       {{"a", "set_a"}, {"b", "set_b"}},
       "own"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const document_analysis analysis(r.text, "t.tpl", editor_options());
    const editor_projection types = projection_types(analysis.lines(), settings);
    EXPECT_EQ(types.data_type, r.data_type);
    EXPECT_EQ(types.data_types, r.data_types);
    EXPECT_EQ(types.serializer_type, r.serializer);
  }
  // In the place of the built header, whose name is the projection's.
  const document_analysis analysis("$class a\n$endclass\n", "/w/a.tpl", editor_options());
  const std::optional<cpp_projection> projection =
      project_template(analysis, "file:///w/a.tpl", settings, "/w/build/tamro2cpp/app/a.h");
  ASSERT_TRUE(projection);
  EXPECT_EQ(projection->uri, "file:///w/build/tamro2cpp/app/a.h");
  EXPECT_EQ(projection->prefix_size, 0u);
  EXPECT_NE(projection->text.find("using _data_t = set_a;"), std::string::npos);
}

TEST(CppProjection, IsTheBoundHeaderBesideTheTemplate) {
  const std::string text =
      "% // tamro: data post\n$class page\n% void render() {\n${data.title}\n% }\n$endclass\n";
  const document_analysis analysis(text, "/w/page.tpl", editor_options());
  const std::optional<cpp_projection> projection = project_template(analysis, "file:///w/page.tpl");
  ASSERT_TRUE(projection);
  EXPECT_EQ(projection->uri, "file:///w/page.tpl.h");
  EXPECT_EQ(projection->text.substr(0, projection->prefix_size), "#include <tamro/html_serializer.h>\n");
  EXPECT_NE(projection->text.find("using _data_t = post;"), std::string::npos);
  // The map's offsets count from the end of the prefix.
  ASSERT_FALSE(projection->map.pieces.empty());
  for (const source_map::copied_piece& piece : projection->map.pieces) {
    const std::string copied =
        projection->text.substr(projection->prefix_size + piece.header_offset, piece.size);
    EXPECT_NE(text.find(copied), std::string::npos) << copied;
  }
  const std::string serialized = "% // tamro: serializer out\n$class page\n$endclass\n";
  const document_analysis own(serialized, "/w/page.tpl", editor_options());
  EXPECT_EQ(project_template(own, "file:///w/page.tpl")->prefix_size, 0u);
}

TEST(CppProjection, IsNoneWhileTheTemplateHasAnError) {
  const document_analysis analysis("$class page\n${data.title\n$endclass\n", "/w/page.tpl", editor_options());
  ASSERT_TRUE(analysis.problem());
  EXPECT_FALSE(project_template(analysis, "file:///w/page.tpl"));
}

TEST(CppProjection, MapsRangesOfItsTextToTheTemplate) {
  const std::string text =
      "$class page\n% void render(int n) {\n<li>${data.titel} ${n}</li>\n% }\n$endclass\n";
  const document_analysis analysis(text, "/w/page.tpl", editor_options());
  const std::optional<cpp_projection> projection = project_template(analysis, "file:///w/page.tpl");
  ASSERT_TRUE(projection);
  const std::string& cpp = projection->text;
  const std::size_t titel = cpp.find("titel");
  const std::size_t render = cpp.find("render(int n)");
  const std::size_t escape = cpp.find("_serialize.escape(data");
  ASSERT_NE(titel, std::string::npos);
  struct row {
    const char* name;
    std::size_t begin;
    std::size_t end;
    template_range expected;
  };
  const row rows[] = {
      {"a member in ${}", titel, titel + 5, {2, 11, 16, false}},
      {"an empty range in copied code", titel, titel, {2, 11, 11, false}},
      {"a range past the copied expression is cut at its end", titel, titel + 8, {2, 11, 16, false}},
      {"code of a % line", render, render + 6, {1, 7, 13, false}},
      {"generated code goes to the line that produced it", escape, escape + 10, {2, 0, 0, true}},
      {"the prefix goes to the first line", 0, 5, {0, 0, 0, true}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const template_range got = template_range_of(*projection, r.begin, r.end);
    EXPECT_EQ(got.line, r.expected.line);
    EXPECT_EQ(got.begin, r.expected.begin);
    EXPECT_EQ(got.end, r.expected.end);
    EXPECT_EQ(got.whole_line, r.expected.whole_line);
  }
  // Positions as clangd counts them: the line and column of "titel" give its offset.
  const std::size_t line_start = cpp.rfind('\n', titel) + 1;
  const auto line = static_cast<std::uint64_t>(
      std::count(cpp.begin(), cpp.begin() + static_cast<std::ptrdiff_t>(titel), '\n'));
  EXPECT_EQ(projection_offset(*projection, line, titel - line_start, position_encoding::utf8), titel);
}

} // namespace
} // namespace tamro::lsp
