// The build as the language server reads it: where the compile database is, the words of its
// commands, the header that the build writes for a template and the command that reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "generator/generator.h"
#include "lsp/compile_database.h"
#include "lsp/program_search.h"
#include "lsp/template_options.h"
#include "lsp/text_positions.h"

namespace tamro::lsp {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A folder of its own for each test, removed after it whatever happens.
class CompileDatabase : public ::testing::Test {
protected:
  // The random number keeps test runs at the same time out of each other's folders. The root is
  // made canonical because the tests compare paths built from it with paths that the code returns;
  // a link on the way to the temporary folder could make the two differ.
  void SetUp() override {
    std::random_device random;
    root =
        fs::weakly_canonical(fs::temp_directory_path()) / ("tamro2cpp-database-" + std::to_string(random()));
    fs::create_directories(root);
    // The reader is given the root as its one folder; the tests hand the same reader to each
    // function that reads files.
    reader.set_folders({name_of_path(root)});
  }
  // The form with an error code does not throw, so a folder that cannot be removed does not fail
  // the test.
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  // Creates the folders on the way, replaces a file that is already there and returns the full
  // path. Binary mode keeps "\n" as one byte on Windows too.
  fs::path write(const fs::path& path, const std::string& text) {
    fs::create_directories((root / path).parent_path());
    std::ofstream(root / path, std::ios::binary) << text;
    return root / path;
  }
  // A CMake build folder for the source tree at the root, with a database of one command; the
  // paths spelt by the spelling, as the build's tools write them.
  fs::path configured(const std::string& command,
                      const std::function<std::string(const fs::path&)>& spelt = native) {
    // The cache names the source tree that the build folder belongs to. It is spelt in the same
    // way as the database, so that a test covers both spellings at once.
    write("build/CMakeCache.txt", "# This is the CMakeCache file.\nCMAKE_HOME_DIRECTORY:INTERNAL=" +
                                      spelt(root) + "\nCMAKE_CXX_COMPILER:FILEPATH=/usr/bin/c++\n");
    const json entry = {
        {"directory", spelt(root / "build")}, {"command", command}, {"file", spelt(root / "main.cpp")}};
    // Replaces the database of an earlier call, so a loop over spellings sees one command at a
    // time. Going through json escapes the backslashes of Windows paths.
    return write("build/compile_commands.json", json::array({entry}).dump());
  }
  static std::string native(const fs::path& path) { return name_of_path(path); }

  fs::path root;
  // Starts without folders; SetUp has to give it the root before a test reads through it.
  workspace_reader reader;
};

// The search climbs from the folder, looking at each level in the folder itself and in its build
// folder. From a/b/c/d it meets a/b/build before it gets to a.
TEST_F(CompileDatabase, IsFoundAsClangdFindsIt) {
  write("a/compile_commands.json", "[]");
  write("a/b/build/compile_commands.json", "[]");
  fs::create_directories(root / "a" / "b" / "c" / "d");
  fs::create_directories(root / "named");
  write("named/compile_commands.json", "[]");
  // A row with no named folder searches upwards; a named folder takes the place of the search.
  struct row {
    const char* name;
    fs::path folder;
    fs::path named;
    std::optional<fs::path> expected;
  };
  // The folder a/x is never created, so the climb goes by the path alone. The last row names a/b,
  // whose database is one level down in build: a named folder is neither searched below nor left
  // for its parents, so there is none, although a has one.
  const row rows[] = {
      {"in the folder", root / "a", {}, root / "a" / "compile_commands.json"},
      {"in a build folder of a parent",
       root / "a" / "b" / "c" / "d",
       {},
       root / "a/b/build/compile_commands.json"},
      {"the nearer before the build folder of a farther",
       root / "a" / "x",
       {},
       root / "a/compile_commands.json"},
      {"in the named folder alone", root / "a", root / "named", root / "named/compile_commands.json"},
      {"none in the named folder", root / "a", root / "a" / "b", std::nullopt},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(find_compile_database(r.folder, r.named), r.expected);
  }
}

TEST(CommandLine, IsSplitAsClangdSplitsItWhereItRuns) {
  struct row {
    path_style style;
    const char* line;
    std::vector<std::string> words;
  };
  // The posix rows follow the shell: inside double quotes a backslash escapes a quote, a backslash
  // or a dollar, so "-DZ=\"\\\$\"" is read as -DZ="\$". The Windows rows take a backslash as
  // itself unless a quote follows: C:\x stays whole, "-IC:\a b\\" ends in one backslash, a doubled
  // quote inside quotes is one quote, and single quotes mean nothing. In both, "" is an empty word
  // and a line without words gives no words.
  const row rows[] = {
      {path_style::posix, "/usr/bin/c++  -I/a -O2\t-c x.cpp", {"/usr/bin/c++", "-I/a", "-O2", "-c", "x.cpp"}},
      {path_style::posix,
       R"(c++ "-I/a b" '-DX="1 2"' -DY=\"q\" a\ b.cpp)",
       {"c++", "-I/a b", "-DX=\"1 2\"", "-DY=\"q\"", "a b.cpp"}},
      {path_style::posix, R"(c++ "-DZ=\"\\\$\"" "" x)", {"c++", "-DZ=\"\\$\"", "", "x"}},
      {path_style::posix, "", {}},
      {path_style::windows,
       R"(C:\PROGRA~1\LLVM\bin\clang++.exe -IC:\x\include -IC:/x/build -c C:\x\main.cpp)",
       {"C:\\PROGRA~1\\LLVM\\bin\\clang++.exe", "-IC:\\x\\include", "-IC:/x/build", "-c", "C:\\x\\main.cpp"}},
      {path_style::windows,
       R"("C:\Program Files\cl.exe" "-IC:\a b\\" -DX=\"1\" "-DY=""q""" '-Dz' "" \\server\share\a.cpp)",
       {"C:\\Program Files\\cl.exe", "-IC:\\a b\\", "-DX=\"1\"", "-DY=\"q\"", "'-Dz'", "",
        "\\\\server\\share\\a.cpp"}},
      {path_style::windows, " \t", {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    EXPECT_EQ(split_command_line(r.line, r.style), r.words);
  }
  // The words of a command line that Windows's own quoting wrote come back whole.
  const std::vector<std::string> words = {"C:\\a b\\", "say \"hi\"", "a\\\"b", "", "C:\\x\\y"};
  // Splitting has to undo the quoting, also for the hard words: one that ends in a backslash and
  // holds a blank, one with a backslash before a quote, and an empty one.
  EXPECT_EQ(split_command_line(windows_command_line(words), path_style::windows), words);
}

// The list has four entries, and only two are usable: the one without arguments or command and the
// bare number are passed over without losing the rest.
TEST_F(CompileDatabase, ReadsArgumentsCommandsAndIncludeFolders) {
  const fs::path database = write(
      "build/compile_commands.json",
      R"([{"directory": "/p/build", "arguments": ["c++", "-Iinc", "-isystem", "/sys", "-iquote../q", "-c", "a.cpp"],
                 "file": "../a.cpp"},
                {"directory": "/p/build", "command": "c++ -I /i -c /p/b.cpp", "file": "/p/b.cpp"},
                {"directory": "/p/build", "file": "no-command.cpp"}, 7])");
  const std::vector<compile_command> commands = read_compile_database(database, reader);
  ASSERT_EQ(commands.size(), 2u);
  // A relative file is resolved against the entry's directory: ../a.cpp from /p/build is /p/a.cpp.
  EXPECT_EQ(path_of_name(commands[0].file), fs::path("/p/a.cpp"));
  // The folder may be joined to its option or be the next word, and relative ones start at the
  // entry's directory: inc becomes /p/build/inc and ../q becomes /p/q.
  EXPECT_EQ(include_folders(commands[0]), (std::vector<fs::path>{"/p/build/inc", "/sys", "/p/q"}));
  EXPECT_EQ(commands[1].arguments, (std::vector<std::string>{"c++", "-I", "/i", "-c", "/p/b.cpp"}));
  EXPECT_EQ(include_folders(commands[1]), (std::vector<fs::path>{"/i"}));
  // Text that is not JSON and a missing file both give an empty list, not an exception.
  EXPECT_TRUE(read_compile_database(write("bad.json", "[{"), reader).empty());
  EXPECT_TRUE(read_compile_database(root / "missing.json", reader).empty());
}

// How the build's tools write a path: as the system writes it; with forward slashes, as CMake
// writes them on Windows too; with a drive letter in lower case, as some tools on Windows do.
struct spelling {
  const char* name;
  // A plain function pointer is enough, as the lambdas below capture nothing.
  std::string (*spelt)(const fs::path&);
};
const spelling spellings[] = {
    {"as the system writes paths", [](const fs::path& path) { return name_of_path(path); }},
    {"with forward slashes", [](const fs::path& path) { return name_of_path(path.generic_string()); }},
    {"with the drive letter in lower case",
     [](const fs::path& path) {
       std::string name = name_of_path(path);
       // A drive such as "C:" is a root name of two characters. Elsewhere the root name is empty,
       // and this spelling is the same as the first.
       if (path.root_name().string().size() == 2) {
         // The cast to unsigned char is needed because tolower is undefined for negative values,
         // which a plain char can have.
         name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
       }
       return name;
     }},
};

// Whatever spelling the build uses, the header must be found. The first loop has no header on
// disk, so its path is worked out from the command's include folders; the second writes headers
// and finds the right one by the template that its #line names.
TEST_F(CompileDatabase, GivesTheHeaderThatTheCMakeFunctionWritesForATemplate) {
  // The folder is made of the build folder, the source folder web, the word tamro2cpp and the
  // target site. A template web/pages/home.tpl therefore becomes pages/home.h below it.
  const fs::path output = root / "build" / "web" / "tamro2cpp" / "site";
  for (const spelling& spelling : spellings) {
    SCOPED_TRACE(spelling.name);
    const auto spelt = spelling.spelt;
    const fs::path database = configured("/usr/bin/c++ -I" + spelt(root / "include") + " -I" + spelt(output) +
                                             " -o main.o -c " + spelt(root / "main.cpp"),
                                         spelt);
    const std::vector<compile_command> commands = read_compile_database(database, reader);
    // The templates of web/ are translated by the target site, those elsewhere by no target.
    const std::optional<built_header> built =
        find_built_header(root / "web" / "pages" / "home.tpl", database, commands, reader);
    ASSERT_TRUE(built);
    EXPECT_EQ(built->header, output / "pages" / "home.h");
    ASSERT_TRUE(built->command);
    EXPECT_EQ(path_of_name(built->command->file), root / "main.cpp");
    // The command's folders stay whole, its source goes.
    const std::vector<std::string> reads = header_command(*built->command, built->header, "");
    EXPECT_NE(std::find(reads.begin(), reads.end(), "-I" + spelt(output)), reads.end());
    EXPECT_EQ(std::find(reads.begin(), reads.end(), spelt(root / "main.cpp")), reads.end());
    // Only the last extension is replaced: page.html.tpl gives page.html.h.
    EXPECT_EQ(find_built_header(root / "web" / "page.html.tpl", database, commands, reader)->header,
              output / "page.html.h");
    // No include folder matches the folder other, so there is no header, yet the nearest command
    // can still be had for such a template.
    EXPECT_FALSE(find_built_header(root / "other" / "home.tpl", database, commands, reader));
    EXPECT_EQ(nearest_command(root / "other" / "home.tpl", commands)->file, built->command->file);
  }
  // A header on disk that was written for the template, in another output folder, is the one.
  const fs::path elsewhere = root / "build" / "generated";
  for (const spelling& spelling : spellings) {
    SCOPED_TRACE(spelling.name);
    const auto spelt = spelling.spelt;
    // Gives the usual output folder before the other one, so the search must go on past a folder
    // that does not have the header.
    const fs::path database_with_more = configured(
        "c++ -I" + spelt(output) + " -I" + spelt(elsewhere) + " -c " + spelt(root / "main.cpp"), spelt);
    // Dumped as JSON, the path gets its quotes and doubled backslashes, as in the string of a
    // #line directive.
    write("build/generated/pages/home.h", "// generated by tamro2cpp\n#pragma once\n\n#line 1 " +
                                              json(spelt(root / "other" / "pages" / "home.tpl")).dump() +
                                              "\n");
    // A header of the expected name whose directive names a template in another folder. It must
    // not be taken for that of other/pages/away.tpl, so the name alone is not enough.
    write("build/generated/pages/away.h",
          "// generated by tamro2cpp\n#pragma once\n\n#line 1 \"../else/away.tpl\"\n");
    const std::vector<compile_command> more = read_compile_database(database_with_more, reader);
    EXPECT_EQ(
        find_built_header(root / "other" / "pages" / "home.tpl", database_with_more, more, reader)->header,
        elsewhere / "pages" / "home.h");
    EXPECT_FALSE(find_built_header(root / "other" / "pages" / "away.tpl", database_with_more, more, reader));
  }
  // The last pass of the loop left this database on disk; it is read again here because the loop's
  // variables are gone.
  const fs::path database_with_more = root / "build" / "compile_commands.json";
  const std::vector<compile_command> more = read_compile_database(database_with_more, reader);
#ifdef _WIN32
  // Links need a right that a user on Windows seldom has.
  return;
#endif
  // A link to the database in the source folder leads to the build folder.
  fs::create_symlink(database_with_more, root / "compile_commands.json");
  // The header is still looked for under build, not beside the link in the source folder, so the
  // link has to be resolved first.
  EXPECT_EQ(
      find_built_header(root / "web" / "home.tpl", root / "compile_commands.json", more, reader)->header,
      output / "home.h");
}

TEST_F(CompileDatabase, GivesTheCommandThatReadsTheHeader) {
  // An empty header is enough, since the test compares the words of commands and compiles nothing.
  write("runtime/tamro/terminal.h", "");
  const std::string runtime = (root / "runtime").string();
  struct row {
    const char* name;
    std::string command;
    std::vector<std::string> expected;
  };
  // Options that take a value lose it with them: -MT main.o, -MF main.d and -o main.o go as pairs.
  // The source is written ../main.cpp, which from /p/build is the command's file /p/main.cpp, so
  // it is known by its path and not its spelling. The option -xc++-header comes before the header,
  // as a compiler applies -x to the files after it. In the second row the runtime folder and the
  // standard are given already and are not added again.
  const row rows[] = {
      {"the source, output and dependency files left out, the runtime and the standard added",
       "c++ -Iinc -MD -MT main.o -MF main.d -o main.o -c ../main.cpp",
       {"c++", "-Iinc", "-I" + runtime, "-std=gnu++17", "-xc++-header", "/p/build/page.h"}},
      {"the runtime and the standard that the command gives",
       "c++ -isystem " + runtime + " -std=c++20 -c /p/main.cpp",
       {"c++", "-isystem", runtime, "-std=c++20", "-xc++-header", "/p/build/page.h"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // The members are the directory, the source file and the words of the command.
    const compile_command command{"/p/build", "/p/main.cpp", split_command_line(r.command)};
    EXPECT_EQ(header_command(command, "/p/build/page.h", runtime), r.expected);
  }
}

// The nearest source is not the first in the list: home.tpl in web/pages shares the whole folder
// with y.cpp, but only /p/web with z.cpp and /p with x.cpp. An empty list gives no command.
TEST(NearestCommand, IsTheOneWhoseSourceIsNearestToTheTemplate) {
  const std::vector<compile_command> commands = {{"/p", "/p/tools/x.cpp", {"c++"}},
                                                 {"/p", "/p/web/pages/y.cpp", {"c++"}},
                                                 {"/p", "/p/web/z.cpp", {"c++"}}};
  EXPECT_EQ(nearest_command("/p/web/pages/home.tpl", commands)->file, "/p/web/pages/y.cpp");
  EXPECT_EQ(nearest_command("/p/tools/home.tpl", commands)->file, "/p/tools/x.cpp");
  EXPECT_FALSE(nearest_command("/p/home.tpl", {}));
}

// The tool's own header for a template, so that the directives are the ones a build reads.
std::string header_of(const std::string& text, const std::string& source_name, bool line_directives) {
  // The source name is what the #line directives will name, so it must be the path that a test
  // expects back. Without line directives the header has nothing that leads to the template.
  translation_options options;
  options.source_name = source_name;
  options.line_directives = line_directives;
  std::ostringstream header;
  translate(options, template_input::of_text(text), header_output{header});
  return header.str();
}

// The number, from 0, of the header's first line that holds the text.
std::uint64_t line_holding(const std::string& header, const std::string& text) {
  const std::size_t at = header.find(text);
  EXPECT_NE(at, std::string::npos) << text;
  // The line breaks before the match are its line number from 0: text in the first line has none
  // before it.
  return static_cast<std::uint64_t>(std::count(header.begin(), header.begin() + static_cast<long>(at), '\n'));
}

TEST_F(CompileDatabase, LeadsALineOfABuiltHeaderBackToItsTemplateLine) {
  const std::string layout = "% #include <string>\n"
                             "% namespace site {\n"
                             "$class layout\n"
                             "% void heading(const std::string& text) {\n"
                             "<h1>${text}</h1>\n"
                             "% }\n"
                             "$endclass\n"
                             "% }\n";
  // The quotes in the name have to be escaped in the directive and restored when it is read back.
  // The template itself is never written, so the way back needs only the header.
  const std::string name = (root / "pages" / "a \"quoted\" layout.tpl").string();
  const std::string header = header_of(layout, name, true);
  const fs::path built = write("build/layout.h", header);
  struct row {
    const char* text;
    std::uint64_t template_line;
  };
  // Each text is a piece of the generated header, paired with the template line that it came from.
  // The lines after % are copied with their leading blank; the struct and the escape call are what
  // the tool makes of $class and ${text}.
  for (const row& row :
       {row{" namespace site {", 1}, row{"struct layout_t", 2},
        row{" void heading(const std::string& text) {", 3}, row{"_serialize.escape(text)", 4}}) {
    const std::uint64_t line = line_holding(header, row.text);
    const std::optional<header_origin> origin = origin_in_template(built, line, reader);
    ASSERT_TRUE(origin) << row.text;
    EXPECT_EQ(origin->template_path, fs::path(name)) << row.text;
    EXPECT_EQ(origin->line, row.template_line) << row.text;
    // The origin also carries the text of the header line.
    EXPECT_NE(origin->header_line.find(row.text), std::string::npos) << row.text;
  }
  // The prologue, a directive itself and lines past the end come from no template line.
  EXPECT_FALSE(origin_in_template(built, 0, reader));
  EXPECT_FALSE(origin_in_template(built, line_holding(header, "#line 1 "), reader));
  EXPECT_FALSE(origin_in_template(built, line_holding(header, "#line 3"), reader));
  // A header can get shorter when it is built again while an old position is still in use, so a
  // line past the end must give nothing.
  EXPECT_FALSE(origin_in_template(built, 100000, reader));
  // A header without directives, a user's header and no file at all lead nowhere.
  EXPECT_FALSE(origin_in_template(write("build/plain.h", header_of(layout, name, false)), 7, reader));
  // This header has a #line that names a template, but not the "generated by tamro2cpp" line that
  // the built headers begin with.
  EXPECT_FALSE(
      origin_in_template(write("include/model.h", "#pragma once\n#line 1 \"x.tpl\"\nint x;\n"), 2, reader));
  EXPECT_FALSE(origin_in_template(root / "missing.h", 1, reader));
}

} // namespace
} // namespace tamro::lsp

namespace tamro::lsp {
namespace {

// The build writes a list beside its database with the options of each template. The loop checks
// that a template is found in it however its path is spelt; the checks after it use the list of
// the last pass.
TEST_F(CompileDatabase, GivesATemplateTheOptionsThatTheBuildListsForIt) {
  const fs::path database = configured("/usr/bin/c++ -c main.cpp");
  for (const spelling& spelling : spellings) {
    SCOPED_TRACE(spelling.name);
    const json list = {
        {"templates",
         {{{"file", spelling.spelt(root / "pages" / "home.tpl")}, {"options", {"--strict", "--html"}}},
          {{"file", spelling.spelt(root / "mail.tpl")},
           {"options", {"--report-exceptions", "--no-line-directives"}}}}}};
    // Overwrites the list of the previous spelling, so each pass can match only its own.
    write("build/tamro2cpp_templates.json", list.dump(2));
    translation_options settings;
    EXPECT_TRUE(build_options(root / "pages" / "home.tpl", database, settings, reader));
  }
  translation_options settings;
  settings.source_name = "home.tpl";
  // The path is given with a detour through "..", and the entry must still be found.
  const std::optional<translation_options> home =
      build_options(root / "pages" / ".." / "pages" / "home.tpl", database, settings, reader);
  ASSERT_TRUE(home);
  // Options that the list does not give keep the values of the settings: no report of exceptions,
  // and line directives on.
  EXPECT_TRUE(home->strict && home->html && !home->report_exceptions && home->line_directives);
  // The source name comes from the settings passed in, not from the path in the list.
  EXPECT_EQ(home->source_name, "home.tpl");
  const std::optional<translation_options> mail =
      build_options(root / "mail.tpl", database, settings, reader);
  ASSERT_TRUE(mail);
  // An option that begins with --no turns off what is on by default; the strict and html of the
  // other entry do not carry over.
  EXPECT_TRUE(!mail->strict && !mail->html && mail->report_exceptions && !mail->line_directives);
  // A template that is not listed gives no options at all, which a caller can tell from a listed
  // one.
  EXPECT_FALSE(build_options(root / "other.tpl", database, settings, reader));
  write("build/tamro2cpp_templates.json", "{\"templates\": [");
  // A list cut off in the middle, as when it is read while being written, counts as no list and
  // does not throw.
  EXPECT_FALSE(build_options(root / "mail.tpl", database, settings, reader));
}

TEST(template_options, reads_a_template_as_html_when_a_cpp_line_says_so) {
  EXPECT_TRUE(declares_html("% // tamro: html\n$class page\n"));
  // The line need not be the first, blanks may stand around each part, and a carriage return at
  // the end does not matter.
  EXPECT_TRUE(declares_html("% namespace site {\n  %   //  tamro:  html \r\n% }\n"));
  EXPECT_FALSE(declares_html("% // tamro: data site::page\n"));
  // The whole word has to match, not just its beginning.
  EXPECT_FALSE(declares_html("% // tamro: html5\n"));
  // The same words in the text of the page are output and declare nothing; only a line that begins
  // with % counts.
  EXPECT_FALSE(declares_html("<p>// tamro: html</p>\n"));
  EXPECT_TRUE(declares_html("% // tamro: html\n% }\n"));
}

} // namespace
} // namespace tamro::lsp
