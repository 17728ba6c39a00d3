// The analysis of a document: the reader's verdict, the outline, the folds, the
// code a line becomes, and the classes that names refer to.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "generator/generator.h"
#include "generator/header_writer.h"
#include "lsp/document_analysis.h"

namespace tamro::lsp {
namespace {

// Several tests below share this text, and the lines and columns they expect are counted in it
// from 0. A line added or moved here shifts the outline, the folds and the references that they
// check.
const char* const page_template = "% namespace site {\n"                             // 0
                                  "$class base\n"                                    // 1
                                  "% template<typename T> void head(const T& x) {\n" // 2
                                  "<title>${x}</title>\n"                            // 3
                                  "% }\n"                                            // 4
                                  "$endclass\n"                                      // 5
                                  "$class page : base\n"                             // 6
                                  "$member item entry\n"                             // 7
                                  "$member ::site::item other\n"                     // 8
                                  "% void body() {\n"                                // 9
                                  "%   if (data.ok) { x(); } else {\n"               // 10
                                  "Hello ${data.name}!\n"                            // 11
                                  "%   }\n"                                          // 12
                                  "% }\n"                                            // 13
                                  "$endclass\n"                                      // 14
                                  "% }\n";                                           // 15

// The options of a document named t.tpl.
translation_options options_with(bool strict, bool report_exceptions, bool line_directives) {
  translation_options options;
  options.source_name = "t.tpl";
  options.strict = strict;
  options.report_exceptions = report_exceptions;
  options.line_directives = line_directives;
  return options;
}

// The whole header as the tool writes it.
std::string header_of(const std::string& text, const translation_options& options) {
  std::ostringstream output;
  translate(options, template_input::of_text(text), header_output{output});
  return output.str();
}

// The header put together from what hover shows for each line, with the lines that
// are copied (C++ and blank lines) and the prologue around them.
std::string header_from_lines(const document_analysis& doc) {
  std::ostringstream output;
  // This writer is used for the prologue alone. What follows comes from the analysis, so that the
  // comparison with the tool's header really tests generated_code.
  header_writer(doc.options(), output).write_prologue();
  for (std::size_t i = 0; i < doc.lines().size(); ++i) {
    const kept_line& line = doc.lines()[i];
    // Empty for the lines that are copied; the first two cases expect just that. Every other kind
    // of line must have code.
    const auto code = doc.generated_code(i);
    switch (line.kind) {
    case line_kind::none:
      EXPECT_FALSE(code);
      output << "\n";
      break;
    case line_kind::cpp:
      EXPECT_FALSE(code);
      output << line.code << "\n";
      break;
    // EXPECT_TRUE lets the loop go on after a failure, and value_or keeps the empty optional from
    // being read.
    default: EXPECT_TRUE(code) << "line " << i; output << code.value_or("");
    }
  }
  // The header ends with one more newline that belongs to no line of the template.
  output << "\n";
  return output.str();
}

TEST(DocumentAnalysis, EachLinesCodeIsWhatTheHeaderHoldsForIt) {
  // The rows written out here hold edge cases: an $endclass with no class to close, which is
  // accepted because strict is off, and a last line without a newline.
  std::vector<std::pair<std::string, std::string>> templates = {
      {"page", page_template},
      {"two ends", "$class a\n$member x y\n$member x z\n$member w v\n$endclass\n$endclass\n"},
      {"joined text",
       "% namespace n {\n$class a\n% void f() {\none\ntwo$|\n${x}three\n$|four\n% }\n$endclass\n% }"},
      {"end before class", "$endclass\n"},
  };
  // Every template of the examples and of the tests that the tool translates.
  for (const char* folder : {"examples", "tests"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             std::filesystem::path(TAMRO2CPP_SOURCE_DIR) / folder)) {
      if (entry.path().extension() == ".tpl") {
        // Binary mode keeps the line ends as they are on disk, so a file with \r\n is tested with
        // them.
        std::ifstream input(entry.path(), std::ios::binary);
        std::ostringstream content;
        // For an empty file this sets the failbit of content, and str() still gives an empty text.
        content << input.rdbuf();
        templates.emplace_back(entry.path().string(), content.str());
      }
    }
  }
  std::size_t compared = 0;
  for (const auto& [name, text] : templates) {
    // The two low bits cover the four combinations: bit 0 is report_exceptions and bit 1
    // line_directives. Flags of 2, for example, turn on the line directives alone.
    for (int flags = 0; flags < 4; ++flags) {
      const translation_options options = options_with(false, (flags & 1) != 0, (flags & 2) != 0);
      const document_analysis doc(text, "t.tpl", options);
      // A template with a problem has no whole header to compare, since its lines stop before the
      // error.
      if (doc.problem()) {
        continue;
      }
      SCOPED_TRACE(name + " with options " + std::to_string(flags));
      EXPECT_EQ(header_from_lines(doc), header_of(text, options));
      ++compared;
    }
  }
  // The four templates written out above give at most 4 * 4 = 16 comparisons. More than 16 proves
  // that template files were found and compared too, so the test cannot pass on an empty search.
  EXPECT_GT(compared, 4 * 4u);
}

TEST(KeptLines, RunsOfTextOrBlankLinesAtOneDepthShareARecordAndEachLineReadsItsOwn) {
  // Kind and depth of each line pushed; a run ends at another kind or another depth.
  const std::vector<std::pair<line_kind, std::uint64_t>> pushed = {
      {line_kind::none, 0}, {line_kind::none, 0}, {line_kind::cpp, 1},  {line_kind::text, 1},
      {line_kind::text, 1}, {line_kind::text, 2}, {line_kind::none, 2}, {line_kind::text, 2},
      {line_kind::cpp, 2},  {line_kind::cpp, 2},  {line_kind::text, 2}};
  kept_lines lines;
  for (const auto& [kind, depth] : pushed) {
    // Only the C++ lines carry code; the others are told apart by kind and depth alone.
    lines.push_back(kept_line{kind, depth, kind == line_kind::cpp ? "code" : "", {}, {}});
  }
  ASSERT_EQ(lines.size(), pushed.size());
  for (std::size_t i = 0; i < pushed.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].kind, pushed[i].first);
    EXPECT_EQ(lines[i].curly_level, pushed[i].second);
  }
  // Dropping the last line of a run and the only line of a record.
  lines.pop_back();
  lines.pop_back();
  lines.push_back(kept_line{line_kind::text, 2, {}, {}, {}});
  ASSERT_EQ(lines.size(), pushed.size() - 1);
  EXPECT_EQ(lines[8].kind, line_kind::cpp);
  EXPECT_EQ(lines[9].kind, line_kind::text);
  lines.pop_back();
  lines.pop_back();
  lines.pop_back();
  EXPECT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[6].kind, line_kind::none);
  lines.pop_back();
  lines.pop_back();
  lines.pop_back();
  lines.push_back(kept_line{line_kind::text, 1, {}, {}, {}});
  EXPECT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[4].kind, line_kind::text);
  EXPECT_EQ(lines[4].curly_level, 1u);
}

TEST(DocumentAnalysis, ProblemsAreTheReadersWithTheLineItNames) {
  struct problem_case {
    std::string text;
    bool strict;
    // Counted from 1. A 0 marks a case that must have no problem, and its message is then not
    // looked at.
    std::uint64_t line_number;
    std::string message;
  };
  const problem_case cases[] = {
      {"% {\n", false, 2, "not enough closing curly braces"},
      {"% {", false, 1, "not enough closing curly braces"},
      {"a\n", false, 1, "Unexpected text outside of member function"},
      {"$endclass\n", false, 0, ""},
      {"$endclass\n", true, 1, "Cannot close a class here, did you forget to call $class?"},
      {"% namespace n {\n$class a\n% }\n", true, 2,
       "Class is never closed, did you forget to call $endclass?"},
  };
  for (const problem_case& test : cases) {
    SCOPED_TRACE(test.text);
    const document_analysis doc(test.text, "t.tpl", options_with(test.strict, false, true));
    if (test.line_number == 0) {
      EXPECT_FALSE(doc.problem());
      continue;
    }
    ASSERT_TRUE(doc.problem());
    EXPECT_EQ(doc.problem()->line_number, test.line_number);
    EXPECT_EQ(doc.problem()->message, test.message);
  }
}

TEST(DocumentAnalysis, HtmlSettingChecksThePlacesOfValues) {
  const std::string text =
      "% namespace n {\n$class a\n% void f() {\n<a href=\"java${x}\">\n% }\n$endclass\n% }\n";
  translation_options html = options_with(true, false, true);
  // options_with has no parameter for this setting, so it is set apart.
  html.html = true;
  const document_analysis checked(text, "t.tpl", html);
  ASSERT_TRUE(checked.problem());
  EXPECT_EQ(checked.problem()->line_number, 4u);
  // The "java" before the value does not end the start of the URL, as it could still be part of a
  // scheme.
  EXPECT_EQ(checked.problem()->message, "Unsafe place for a value in HTML: the start of a URL");
  // The same text and strictness without the html setting have no problem, so the one above comes
  // from that setting alone.
  EXPECT_FALSE(document_analysis(text, "t.tpl", options_with(true, false, true)).problem());
}

TEST(DocumentAnalysis, BrokenDocumentKeepsTheOutlineOfTheLinesBeforeTheError) {
  const document_analysis doc(
      "% namespace n {\n$class a\n$member b c\n% void f() {\nx ${\n% }\n$endclass\n% }\n", "t.tpl",
      editor_options());
  ASSERT_TRUE(doc.problem());
  EXPECT_EQ(doc.problem()->line_number, 5u);
  // The error is on the fifth line, and the four lines before it are kept.
  EXPECT_EQ(doc.lines().size(), 4u);
  const auto symbols = doc.symbols();
  ASSERT_EQ(symbols.size(), 1u);
  EXPECT_EQ(symbols[0].name, "a");
  // Counted from 0, unlike line_number. The class is still open where the kept lines end, so its
  // symbol ends with the last of them.
  EXPECT_EQ(symbols[0].last_line, 3u);
  ASSERT_EQ(symbols[0].children.size(), 2u);
  EXPECT_EQ(symbols[0].children[1].name, "f");
  EXPECT_FALSE(doc.generated_code(2));
  // The name b is at column 8, and 9 is the place right after it: a cursor at the end of a name
  // counts as on it.
  EXPECT_TRUE(doc.reference_at(2, 9));
}

TEST(DocumentAnalysis, OutlineAndFolds) {
  const document_analysis doc(page_template, "t.tpl", editor_options());
  ASSERT_FALSE(doc.problem());
  const auto symbols = doc.symbols();
  // The two classes alone; the namespace around them is no symbol.
  ASSERT_EQ(symbols.size(), 2u);
  EXPECT_EQ(symbols[1].name, "page");
  EXPECT_EQ(symbols[1].detail, ": base");
  EXPECT_EQ(symbols[1].first_line, 6u);
  EXPECT_EQ(symbols[1].last_line, 14u);
  ASSERT_EQ(symbols[1].children.size(), 3u);
  EXPECT_EQ(symbols[1].children[1].name, "other");
  // For a member the detail is its type as written, with the leading "::"; for a class it is the
  // parent after a colon.
  EXPECT_EQ(symbols[1].children[1].detail, "::site::item");
  EXPECT_EQ(symbols[1].children[2].name, "body");
  EXPECT_EQ(symbols[1].children[2].first_line, 9u);
  EXPECT_EQ(symbols[1].children[2].last_line, 13u);
  // "% void " takes columns 0 to 6.
  EXPECT_EQ(symbols[1].children[2].name_span.begin, 7u);
  std::vector<std::pair<std::size_t, std::size_t>> folds;
  for (const fold& range : doc.folds()) {
    folds.emplace_back(range.first_line, range.last_line);
  }
  // The one-line block "{ x(); }" folds nothing.
  EXPECT_EQ(folds, (std::vector<std::pair<std::size_t, std::size_t>>{
                       {0, 15}, {1, 5}, {2, 4}, {6, 14}, {9, 13}, {10, 12}}));
}

TEST(DocumentAnalysis, FunctionNamesFromCppHeads) {
  // The name is what stands before the parameter list, with its qualifiers, a "~" or the
  // operator's signs. In operator()(int x) the first pair of parentheses belongs to the name. An
  // if has parentheses too but gives no name, and neither does a bare block or a block after a
  // statement.
  const std::pair<const char*, const char*> cases[] = {
      {"% void render() {", "render"},
      {"%template<typename T> void render(const T& items) const {", "render"},
      {"% auto site::page::body ( ) -> void {", "site::page::body"},
      {"% ~page() {", "~page"},
      {"% auto operator()(int x) const {", "operator()"},
      {"% bool operator == (const page& other) const {", "operator =="},
      {"% if (x) {", ""},
      {"% {", ""},
      {"% int value = 1; {", ""},
  };
  for (const auto& [line, name] : cases) {
    SCOPED_TRACE(line);
    const auto found = function_name_in(line);
    const std::string_view text = line;
    // The pair holds the offsets of the name's start and of the place after its end. No result
    // becomes an empty string, so that one comparison serves both sorts of rows.
    EXPECT_EQ(found ? std::string(text.substr(found->first, found->second - found->first)) : std::string(),
              name);
  }
}

TEST(DocumentAnalysis, ReferencesAndTheDefinitionsTheyMean) {
  const document_analysis doc(page_template, "t.tpl", editor_options());
  const auto parent = doc.reference_at(6, 14);
  ASSERT_TRUE(parent);
  EXPECT_EQ(parent->name, "base");
  EXPECT_EQ(parent->site_namespace, "site");
  EXPECT_FALSE(doc.reference_at(6, 8));  // the class's own name
  EXPECT_FALSE(doc.reference_at(7, 14)); // the member's own name
  EXPECT_FALSE(doc.reference_at(11, 3));
  // Column 10 is within site, and the reference is still the whole qualified name from its leading
  // "::" on.
  const auto qualified = doc.reference_at(8, 10);
  ASSERT_TRUE(qualified);
  EXPECT_EQ(qualified->name, "::site::item");

  // Each entry is a name and its enclosing namespace. The lookups below answer with indexes into
  // this list, so its order matters: 1 is site::item, for example, and 5 is site::page.
  const std::vector<class_definition> candidates = {
      {"item", "", {}},      {"item", "site", {}},     {"item", "site::inner", {}},
      {"item", "other", {}}, {"item", "a::other", {}}, {"page", "site", {}},
  };
  struct lookup_case {
    std::string name;
    std::string site;
    // Empty when no candidate has the name.
    std::vector<std::size_t> best;
  };
  const lookup_case cases[] = {
      {"item", "site", {1}},        // the site's own namespace first
      {"item", "site::inner", {2}}, // the innermost one that has it
      {"item", "nowhere", {0}},     // then the enclosing ones, up to file scope
      {"::item", "site", {0}},      // a leading "::" means file scope
      {"other::item", "site", {3}}, // found from file scope
      {"other::item", "a", {4}},    // found from the site's namespace first
      {"inner::item", "site", {2}}, {"missing", "site", {}},
      {"q::page", "", {5}}, // the last part alone, when nothing better is known
  };
  for (const lookup_case& test : cases) {
    SCOPED_TRACE(test.name + " from " + test.site);
    EXPECT_EQ(best_definitions(class_reference{test.name, test.site, {}}, candidates), test.best);
  }
  // A namespace that ends with the qualifier, when lookup finds none, beats the bare name.
  EXPECT_EQ(
      best_definitions(class_reference{"other::item", "", {}}, {{"item", "b", {}}, {"item", "a::other", {}}}),
      std::vector<std::size_t>{1});
}

TEST(DocumentAnalysis, ClassesWithTheirNamespaces) {
  // The second line opens two namespaces with one brace, and the single "% }" after class x has to
  // close both, so that y is back in a. The unnamed namespace at the end adds nothing to the name.
  const document_analysis doc(
      "% namespace a {\n% namespace b::c {\n$class x\n$endclass\n% }\n$class y\n$endclass\n"
      "% }\n% namespace {\n$class z\n$endclass\n% }\n",
      "t.tpl", editor_options());
  ASSERT_FALSE(doc.problem());
  const auto classes = doc.classes();
  ASSERT_EQ(classes.size(), 3u);
  EXPECT_EQ(classes[0].enclosing_namespace, "a::b::c");
  EXPECT_EQ(classes[1].enclosing_namespace, "a");
  EXPECT_EQ(classes[2].enclosing_namespace, "");
  // Line and column count from 0: x is on the third line, after the seven characters of "$class ".
  EXPECT_EQ(classes[0].name_span.line, 2u);
  EXPECT_EQ(classes[0].name_span.begin, 7u);
}

} // namespace
} // namespace tamro::lsp
