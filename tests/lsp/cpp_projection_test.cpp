// The projection that clangd sees of a template: the types its comment lines name, its
// place beside the template, and none while the template has an error.
#include <algorithm>

#include <gtest/gtest.h>

#include "lsp/cpp_projection.h"

namespace tamro::lsp {
namespace {

// A template and the types that its projection binds.
struct types_row {
  // Goes into SCOPED_TRACE, so a failing row can be told from the others in the output.
  const char* name;
  const char* text;
  // The type bound for the file as a whole. An empty string means that none is, which is not an
  // error: the classes may still have types of their own in the map below.
  const char* data_type;
  // From the name of a class to the type bound for that class alone. The names are those that the
  // directives write, so "a" and not "a_t".
  std::map<std::string, std::string> data_types;
  // Never empty in the rows: when neither the template nor the settings name a serializer,
  // default_serializer_type is expected.
  const char* serializer;
};

TEST(CppProjection, TakesTheTypesFromTheTamroCommentLines) {
  // Where a data line stands decides what it binds: before the first class the file, inside a
  // class that class, and between two classes nothing. The blanks and the \r around a type are
  // trimmed, but the blank within std::map<int, std::string> stays. Of two serializer lines the
  // first counts. The last row holds lines that only look alike: a longer word than data, data
  // without a type, and a comment without the tamro mark.
  const types_row rows[] = {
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
  for (const types_row& r : rows) {
    SCOPED_TRACE(r.name);
    const document_analysis analysis(r.text, "t.tpl", editor_options());
    // The lines of a template with an error stop before it, so types read from them could be
    // incomplete.
    ASSERT_FALSE(analysis.problem());
    const editor_projection types = projection_types(analysis.lines());
    EXPECT_EQ(types.data_type, r.data_type);
    EXPECT_EQ(types.data_types, r.data_types);
    EXPECT_EQ(types.serializer_type, r.serializer);
  }
}

// Names that depend on a template parameter are checked only at instantiation, so a misspelled
// member of the data type would otherwise pass unnoticed. In the expected names the most derived
// class takes tamro::terminal_t, and each parent takes the class below it, as in
// layout_t<page_t<tamro::terminal_t>>.
TEST(CppProjection, InstantiatesTheBoundClassesSoThatTheirBodiesAreChecked) {
  // By the line of the class directive.
  using listed = std::map<std::uint64_t, std::vector<std::string>>;
  const struct {
    const char* name;
    const char* text;
    listed expected;
  } rows[] = {
      {"a class without a data type is not instantiated", "$class page\n$endclass\n", {}},
      {"a page of its own",
       "% // tamro: data post\n$class page\n$endclass\n",
       {{2, {"page_t<tamro::terminal_t>"}}}},
      {"a layout that calls its child, through the pages of the template that derive from it",
       "% // tamro: data post\n$class layout\n% void render() {\n$call{child.content()}\n% }\n$endclass\n"
       "$class page : layout\n$endclass\n$class other : page\n$endclass\n",
       {{7, {"page_t<tamro::terminal_t>", "layout_t<page_t<tamro::terminal_t>>"}},
        {9,
         {"other_t<tamro::terminal_t>", "page_t<other_t<tamro::terminal_t>>",
          "layout_t<page_t<other_t<tamro::terminal_t>>>"}}}},
      {"\"children\" is no call of the child",
       "% // tamro: data post\n$class page\n% int children = 0;\n$endclass\n",
       {{2, {"page_t<tamro::terminal_t>"}}}},
      {"a class's own data type binds it alone; a parent elsewhere is left to its template",
       "$class layout\n$endclass\n$class page : layout\n% // tamro: data post\n$endclass\n"
       "$class home : base\n% // tamro: data post\n$endclass\n",
       {{3, {"page_t<tamro::terminal_t>"}}, {6, {"home_t<tamro::terminal_t>"}}}},
      {"a class of the same name in another namespace is another class",
       "% // tamro: data post\n% namespace a {\n$class layout\n$endclass\n% }\n$class layout\n$endclass\n"
       "$class page : layout\n$endclass\n",
       {{3, {"layout_t<tamro::terminal_t>"}},
        {6, {"layout_t<tamro::terminal_t>"}},
        {8, {"page_t<tamro::terminal_t>", "layout_t<page_t<tamro::terminal_t>>"}}}},
      {"a class named its own parent",
       "% // tamro: data post\n$class a : a\n$endclass\n",
       {{2, {"a_t<tamro::terminal_t>"}}}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const document_analysis analysis(r.text, "t.tpl", translation_options{});
    // The streamed message is evaluated only when the assertion fails, so problem() is
    // dereferenced only where there is one.
    ASSERT_FALSE(analysis.problem()) << analysis.problem()->message;
    EXPECT_EQ(bound_instantiations(analysis, projection_types(analysis.lines())), r.expected);
  }
  // The projection writes them at the class's end, for its own translation unit only.
  const document_analysis analysis("% // tamro: data post\n$class page\n$endclass\n", "t.tpl",
                                   editor_options());
  const std::optional<cpp_projection> projection = project_template(analysis, "file:///w/t.tpl");
  ASSERT_TRUE(projection);
  // __INCLUDE_LEVEL__ is 0 only in the file that is itself being compiled. Where another source
  // includes this text the level is 1 or more, and the explicit instantiation drops out there.
  EXPECT_NE(projection->text.find(
                "#if __INCLUDE_LEVEL__ == 0\ntemplate struct page_t<tamro::terminal_t>;\n#endif\n"),
            std::string::npos)
      << projection->text;
}

TEST(CppProjection, TakesTheTypesThatTheTemplateLeavesOpenFromTheSettings) {
  // No template in this test has a class b, yet its entry comes through: the settings are merged
  // by name, without a look at which classes exist.
  projection_settings settings;
  settings.data_types = {{"a", "set_a"}, {"b", "set_b"}};
  settings.serializer_type = "set_out";
  // A class line replaces one entry of the settings and leaves the rest: a becomes own while b
  // stays set_b. A file line empties the map, so that no class keeps a type from the settings. The
  // serializer is settled apart from the data types, which is why set_out holds in the rows that
  // bind only data.
  const types_row rows[] = {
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
  for (const types_row& r : rows) {
    SCOPED_TRACE(r.name);
    const document_analysis analysis(r.text, "t.tpl", editor_options());
    const editor_projection types = projection_types(analysis.lines(), settings);
    EXPECT_EQ(types.data_type, r.data_type);
    EXPECT_EQ(types.data_types, r.data_types);
    EXPECT_EQ(types.serializer_type, r.serializer);
  }
  // In the place of the built header, whose name is the projection's.
  const document_analysis analysis("$class a\n$endclass\n", "/w/a.tpl", editor_options());
  // The last argument is the path of the built header, and the uri is made from it. Without that
  // argument the name is the template's with ".h" added, as the next test shows.
  const std::optional<cpp_projection> projection =
      project_template(analysis, "file:///w/a.tpl", settings, "/w/build/tamro2cpp/app/a.h");
  ASSERT_TRUE(projection);
  EXPECT_EQ(projection->uri, "file:///w/build/tamro2cpp/app/a.h");
  // The settings name a serializer, so no include of the default one is put in front.
  EXPECT_EQ(projection->prefix_size, 0u);
  // The type comes from the entry that the settings hold for class a, as the template has no data
  // line.
  EXPECT_NE(projection->text.find("using _data_t = set_a;"), std::string::npos);
}

TEST(CppProjection, IsTheBoundHeaderBesideTheTemplate) {
  const std::string text =
      "% // tamro: data post\n$class page\n% void render() {\n${data.title}\n% }\n$endclass\n";
  const document_analysis analysis(text, "/w/page.tpl", editor_options());
  const std::optional<cpp_projection> projection = project_template(analysis, "file:///w/page.tpl");
  ASSERT_TRUE(projection);
  EXPECT_EQ(projection->uri, "file:///w/page.tpl.h");
  // No serializer is named, so the include of the default one is put in front. It comes from no
  // line of the template, and prefix_size tells how many bytes it takes, here 35.
  EXPECT_EQ(projection->text.substr(0, projection->prefix_size), "#include <tamro/html_serializer.h>\n");
  EXPECT_NE(projection->text.find("using _data_t = post;"), std::string::npos);
  // The map's offsets count from the end of the prefix.
  ASSERT_FALSE(projection->map.pieces.empty());
  for (const source_map::copied_piece& piece : projection->map.pieces) {
    // A piece with header_offset 0 would begin at byte 35 of the text. Without the prefix added,
    // each piece would be read 35 bytes too early.
    const std::string copied =
        projection->text.substr(projection->prefix_size + static_cast<std::size_t>(piece.header_offset),
                                static_cast<std::size_t>(piece.size));
    // This shows only that the bytes are copied unchanged. Whether a piece leads to the right
    // place is left to the mapping tests below.
    EXPECT_NE(text.find(copied), std::string::npos) << copied;
  }
  // With a serializer of its own the template needs no include in front, so the offsets of the map
  // are then offsets of the text itself.
  const std::string serialized = "% // tamro: serializer out\n$class page\n$endclass\n";
  const document_analysis own(serialized, "/w/page.tpl", editor_options());
  EXPECT_EQ(project_template(own, "file:///w/page.tpl")->prefix_size, 0u);
}

TEST(CppProjection, IsNoneWhileTheTemplateHasAnError) {
  const document_analysis analysis("$class page\n${data.title\n$endclass\n", "/w/page.tpl", editor_options());
  // Asserted first, so that the missing projection is known to go with an error in the template,
  // here the "${" that is never closed.
  ASSERT_TRUE(analysis.problem());
  EXPECT_FALSE(project_template(analysis, "file:///w/page.tpl"));
}

TEST(CppProjection, MapsRangesOfItsTextToTheTemplate) {
  const std::string text =
      "$class page\n  % void render(int n) {\n<li>${data.titel} ${n}</li>\n% }\n$endclass\n";
  const document_analysis analysis(text, "/w/page.tpl", editor_options());
  const std::optional<cpp_projection> projection = project_template(analysis, "file:///w/page.tpl");
  ASSERT_TRUE(projection);
  const std::string& cpp = projection->text;
  // These offsets count from the start of the whole text, prefix included, which is what
  // template_range_of expects.
  const std::size_t titel = cpp.find("titel");
  const std::size_t render = cpp.find("render(int n)");
  const std::size_t escape = cpp.find("_serialize.escape(data");
  // The blanks before the "%", copied right before the code after it.
  const std::size_t indentation = cpp.find("   void render");
  ASSERT_NE(titel, std::string::npos);
  ASSERT_NE(indentation, std::string::npos);
  struct row {
    const char* name;
    std::size_t begin;
    std::size_t end;
    template_range expected;
  };
  // The piece in which a range begins decides the result, and the end is cut to that piece. So
  // titel + 8, three bytes past the expression, still gives column 16, and the range from the
  // indentation ends at 2 instead of 15. A range that begins in generated code has no columns to
  // give: whole_line is set and both columns are 0.
  const row rows[] = {
      {"a member in ${}", titel, titel + 5, {2, 11, 16, false}},
      {"an empty range in copied code", titel, titel, {2, 11, 11, false}},
      {"a range past the copied expression is cut at its end", titel, titel + 8, {2, 11, 16, false}},
      {"code of a % line", render, render + 6, {1, 9, 15, false}},
      {"a range from the indentation into the code stops at the %",
       indentation,
       render + 6,
       {1, 0, 2, false}},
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
  // The number of newlines before an offset is its line counted from 0.
  const auto line = static_cast<std::uint64_t>(
      std::count(cpp.begin(), cpp.begin() + static_cast<std::ptrdiff_t>(titel), '\n'));
  EXPECT_EQ(projection_offset(*projection, line, titel - line_start, position_encoding::utf8), titel);
}

// The byte offset in the projection's text of a position that projection_position_of gave.
std::size_t offset_of(const cpp_projection& projection, const projection_position& position) {
  // This fits only positions that were asked for in UTF-8 units. A UTF-16 column would land too
  // early on a line with a non-ASCII character before it.
  return projection_offset(projection, position.line, position.character, position_encoding::utf8);
}

TEST(CppProjection, MapsPlacesInCopiedCodeToPositionsOfItsText) {
  const std::string text = "$class page\n"                                                // 0
                           "$member banner head\n"                                        // 1
                           "%   void render(int n) {\n"                                   // 2
                           "<li>${data.titel} ${n}$raw{n + 1}$call{head.render()}</li>\n" // 3
                           "% }\n"                                                        // 4
                           "$endclass\n";
  const document_analysis analysis(text, "/w/page.tpl", editor_options());
  const std::optional<cpp_projection> projection = project_template(analysis, "file:///w/page.tpl");
  ASSERT_TRUE(projection);
  struct row {
    const char* name;
    std::size_t line;
    std::size_t column;
    // The projection's text from the mapped place on, as far as it must match; null for no place.
    const char* there;
  };
  const row rows[] = {
      {"the start of an expression", 3, 6, "data.titel)"},
      {"inside an expression", 3, 11, "titel)"},
      {"the end of an expression, where a cursor after it stands", 3, 16, ")"},
      {"a short expression", 3, 20, "n)"},
      {"a raw command's expression", 3, 31, "1)"},
      {"a call command's expression", 3, 44, "render()"},
      {"the class name of a member", 1, 8, "banner_t<"},
      {"the code of a % line", 2, 4, "void render(int n) {\n"},
      {"the blanks of a % line", 2, 1, "   void"},
      {"literal text", 3, 1, nullptr},
      {"the $ of a command", 3, 4, nullptr},
      {"between two commands", 3, 17, nullptr},
      {"the % of a line", 2, 0, nullptr},
      {"a class directive", 0, 8, nullptr},
      {"the member's name", 1, 16, nullptr},
      {"past the last line", 40, 0, nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::optional<projection_position> position =
        projection_position_of(*projection, r.line, r.column, position_encoding::utf8);
    // This has to stop the test: with a position and a null there, the code below would build a
    // std::string from null.
    ASSERT_EQ(position.has_value(), r.there != nullptr);
    if (!position) {
      continue;
    }
    const std::size_t offset = offset_of(*projection, *position);
    EXPECT_EQ(projection->text.substr(offset, std::string(r.there).size()), r.there);
    // And back: the offset lies at the template place it was found from.
    const std::optional<line_span> back = template_span_of(*projection, offset, offset);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->line, r.line);
    EXPECT_EQ(back->begin, r.column);
  }
}

TEST(CppProjection, CountsPositionColumnsInClangdsUnits) {
  const std::string text =
      "$class page\n% void render() { auto s = \"\xc3\xa9\"; int k = 0;\n% }\n$endclass\n";
  const document_analysis analysis(text, "/w/page.tpl", editor_options());
  const std::optional<cpp_projection> projection = project_template(analysis, "file:///w/page.tpl");
  ASSERT_TRUE(projection);
  const std::size_t k = text.find("k = 0") - text.find('%');
  const auto bytes = projection_position_of(*projection, 1, k, position_encoding::utf8);
  const auto units = projection_position_of(*projection, 1, k, position_encoding::utf16);
  ASSERT_TRUE(bytes && units);
  EXPECT_EQ(bytes->line, units->line);
  // U+00E9 is two bytes and one UTF-16 unit.
  EXPECT_EQ(bytes->character, units->character + 1);
  // The way back has to use the encoding the position was made with. Then both positions name the
  // same byte.
  EXPECT_EQ(projection_offset(*projection, units->line, units->character, position_encoding::utf16),
            offset_of(*projection, *bytes));
  EXPECT_EQ(projection->text.substr(offset_of(*projection, *bytes), 5), "k = 0");
}

// template_range_of cuts a range that leaves its piece, which is enough to show a place. An edit
// applied to a cut range would replace other text than it was made for, so template_span_of gives
// nothing instead.
TEST(CppProjection, MapsAnEditBackOnlyWhenItStaysInsideOnePieceOfCopiedCode) {
  const std::string text =
      "$class page\n% void render(int n) {\n<li>${data.titel} ${n}</li>\n% }\n$endclass\n";
  const document_analysis analysis(text, "/w/page.tpl", editor_options());
  const std::optional<cpp_projection> projection = project_template(analysis, "file:///w/page.tpl");
  ASSERT_TRUE(projection);
  const std::size_t titel = projection->text.find("data.titel");
  const std::size_t generated = projection->text.find("_serialize.escape(data");
  struct row {
    const char* name;
    std::size_t begin;
    std::size_t end;
    std::optional<line_span> expected;
  };
  // An insertion at titel + 10 still belongs to the piece, but a range up to titel + 11 takes in
  // one generated byte and has no span. It is not enough for the end alone to lie in copied code,
  // as the row that begins in generated code shows. The inverted range has both ends inside the
  // expression and is refused for their order.
  const row rows[] = {
      {"a range inside the expression", titel + 5, titel + 10, line_span{2, 11, 16}},
      {"an insertion at its end", titel + 10, titel + 10, line_span{2, 16, 16}},
      {"an insertion at its start", titel, titel, line_span{2, 6, 6}},
      {"a range past its end", titel + 5, titel + 11, std::nullopt},
      {"a range that begins in generated code", generated, titel + 2, std::nullopt},
      {"generated code", generated, generated + 3, std::nullopt},
      {"the prefix", 0, 0, std::nullopt},
      {"an inverted range", titel + 3, titel + 2, std::nullopt},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::optional<line_span> got = template_span_of(*projection, r.begin, r.end);
    ASSERT_EQ(got.has_value(), r.expected.has_value());
    if (got) {
      EXPECT_EQ(got->line, r.expected->line);
      EXPECT_EQ(got->begin, r.expected->begin);
      EXPECT_EQ(got->end, r.expected->end);
    }
  }
}

} // namespace
} // namespace tamro::lsp
