// Where the program that a setting names is run from: the absolute folders of PATH only for a
// bare name, absolute paths only otherwise, by the rules of POSIX systems and of Windows.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "lsp/program_search.h"
#include "lsp/text_positions.h"

#ifdef _WIN32
#include <filesystem>

#include <windows.h>

#include <shellapi.h>
#endif

namespace tamro::lsp {
namespace {

// Checks how a program's name and a search path become one file to run, and how the words of a
// command become one Windows command line. The path style is an argument and the files are a set
// in memory, so the POSIX and Windows searches both run on either system without touching the
// disk. Each search case expects a single string, either the path found or the reason for finding
// none. The quoting test compares exact text everywhere, and on Windows also has the system split
// the line again to show that the words survive.
struct search_case {
  const char* name;
  path_style style;
  const char* program;
  const char* search_path;
  // The file found, or the reason there is none.
  std::string expected;
};

TEST(ProgramSearch, FindsBareNamesOnTheAbsoluteFoldersOfPathOnly) {
  // The files that run, as if on disk; the working folder (a workspace) has its own clangd.
  const std::set<std::string> files{
      "/usr/bin/clangd",
      "./clangd",
      "clangd",
      "bin/clangd",
      "/opt/llvm/bin/clangd",
      "C:\\llvm\\bin\\clangd.exe",
      ".\\clangd.exe",
      "clangd.exe",
      "bin\\clangd.exe",
      "\\\\host\\tools\\clangd.exe",
      "C:/llvm/clangd.exe",
      "D:\\x\\clangd.bat.exe",
  };
  // Paths are matched letter for letter, so the spelling that find_program builds is tested too:
  // the entry /opt/llvm/bin/ must give /opt/llvm/bin/clangd, without a doubled slash. Relative
  // spellings such as ./clangd and bin/clangd are in the set on purpose. A search that tried them
  // would find a file and fail the cases that expect a reason.
  const auto runnable = [&](const std::string& path) { return files.count(path) > 0; };
  const search_case cases[] = {
      {"posix: the first absolute folder that holds it", path_style::posix, "clangd", "/usr/sbin:/usr/bin",
       "/usr/bin/clangd"},
      {"posix: an empty entry is not the working folder", path_style::posix, "clangd",
       "/usr/sbin:", "clangd was not found on PATH"},
      {"posix: nor a dot or a relative entry", path_style::posix, "clangd", ".:bin::/usr/sbin",
       "clangd was not found on PATH"},
      {"posix: an entry ending in a slash", path_style::posix, "clangd", "/opt/llvm/bin/",
       "/opt/llvm/bin/clangd"},
      {"posix: an empty search path", path_style::posix, "clangd", "", "clangd was not found on PATH"},
      {"posix: an absolute path", path_style::posix, "/opt/llvm/bin/clangd", "", "/opt/llvm/bin/clangd"},
      {"posix: an absolute path not there", path_style::posix, "/nonexistent/clangd", "/usr/bin",
       "/nonexistent/clangd was not found"},
      {"posix: a relative path is refused", path_style::posix, "./clangd", "/usr/bin",
       "./clangd is neither a bare name nor an absolute path"},
      {"posix: a relative path into a folder too", path_style::posix, "bin/clangd", "/usr/bin",
       "bin/clangd is neither a bare name nor an absolute path"},
      {"windows: .exe added, folders between semicolons", path_style::windows, "clangd",
       "C:\\none;C:\\llvm\\bin", "C:\\llvm\\bin\\clangd.exe"},
      {"windows: a folder in quotes", path_style::windows, "clangd", "\"C:\\llvm\\bin\"",
       "C:\\llvm\\bin\\clangd.exe"},
      {"windows: a share", path_style::windows, "clangd.exe", "\\\\host\\tools",
       "\\\\host\\tools\\clangd.exe"},
      {"windows: neither an empty, a dot nor a relative entry", path_style::windows, "clangd",
       ";.;bin;\\;C:", "clangd was not found on PATH"},
      {"windows: an absolute path with forward slashes", path_style::windows, "C:/llvm/clangd", "",
       "C:/llvm/clangd.exe"},
      {"windows: a batch file never runs", path_style::windows, "D:\\x\\clangd.bat", "",
       "D:\\x\\clangd.bat.exe"},
      {"windows: a relative path is refused", path_style::windows, ".\\clangd", "C:\\llvm\\bin",
       ".\\clangd is neither a bare name nor an absolute path"},
      {"windows: a path from the root of the current drive", path_style::windows, "\\llvm\\clangd", "",
       "\\llvm\\clangd is neither a bare name nor an absolute path"},
      {"windows: a path from a drive's current folder", path_style::windows, "C:clangd", "",
       "C:clangd is neither a bare name nor an absolute path"},
  };
  for (const search_case& test : cases) {
    SCOPED_TRACE(test.name);
    const program_file found = find_program(test.program, test.search_path, test.style, runnable);
    // Path and reason share one expected string, so a failure prints the reason or the wrong path
    // instead of a bare mismatch of found and not found.
    EXPECT_EQ(found.path ? *found.path : found.reason, test.expected);
  }
}

TEST(ProgramSearch, QuotesArgumentsAsWindowsSplitsThem) {
  struct row {
    const char* name;
    std::vector<std::string> words;
    const char* line;
  };
  const row rows[] = {
      {"plain words", {"C:\\llvm\\clangd.exe", "--log=error"}, "C:\\llvm\\clangd.exe --log=error"},
      {"a blank",
       {"C:\\Program Files\\LLVM\\bin\\clangd.exe"},
       "\"C:\\Program Files\\LLVM\\bin\\clangd.exe\""},
      {"an empty word", {"a", "", "b"}, "a \"\" b"},
      {"a quote", {"--x=say \"hi\""}, "\"--x=say \\\"hi\\\"\""},
      {"backslashes before a quote", {"a\\\"b"}, "\"a\\\\\\\"b\""},
      {"backslashes at the end of a quoted word", {"C:\\a b\\"}, "\"C:\\a b\\\\\""},
      {"backslashes inside a word stay",
       {"--compile-commands-dir=C:\\x\\y"},
       "--compile-commands-dir=C:\\x\\y"},
      {"a tab", {"a\tb"}, "\"a\tb\""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(windows_command_line(r.words), r.line);
#ifdef _WIN32
    // Windows itself splits the line back into the words.
    int count = 0;
    // CommandLineToArgvW reads the first word by simpler rules meant for a program's name, so a
    // plain one is put in front and the words under test all follow the rules for arguments.
    const std::wstring line = path_of_name("program.exe " + windows_command_line(r.words)).wstring();
    wchar_t** split = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(split, nullptr);
    std::vector<std::string> words;
    // Starts at 1 to pass over program.exe.
    for (int i = 1; i < count; ++i) {
      words.push_back(name_of_path(std::filesystem::path(split[i])));
    }
    // The array and its strings are one block that the caller has to free; the words were copied
    // out above, so the comparison below does not read it.
    LocalFree(split);
    EXPECT_EQ(words, r.words);
#endif
  }
}

} // namespace
} // namespace tamro::lsp
