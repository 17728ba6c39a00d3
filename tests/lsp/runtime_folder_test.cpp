// The runtime's headers found from the server's own path: in its prefix's include folder, and
// nowhere else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "lsp/runtime_folder.h"
#include "lsp/text_positions.h"

namespace tamro::lsp {
namespace {

namespace fs = std::filesystem;

// Prefixes of its own for each test, removed after it whatever happens.
class RuntimeFolder : public ::testing::Test {
protected:
  void SetUp() override {
    std::random_device random;
    root = fs::temp_directory_path() / ("tamro2cpp-runtime-folder-" + std::to_string(random()));
    fs::create_directories(root);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  // A prefix with the server in bin/ and, when asked, the runtime in include/tamro/.
  fs::path prefix(const std::string& name, bool with_runtime) {
    const fs::path folder = root / path_of_name(name);
    fs::create_directories(folder / "bin");
    std::ofstream(folder / "bin" / "tamro2cpp-lsp") << "";
    if (with_runtime) {
      fs::create_directories(folder / "include" / "tamro");
      std::ofstream(folder / "include" / "tamro" / "terminal.h") << "#pragma once\n";
    }
    return folder;
  }

  fs::path root;
};

TEST_F(RuntimeFolder, is_the_include_folder_of_the_programs_prefix) {
  const fs::path installed = prefix("usr", true);
  const fs::path expected = (installed / "include").lexically_normal();
  EXPECT_EQ(fs::path(runtime_include_folder(installed / "bin" / "tamro2cpp-lsp")), expected);
  // Also through a name that goes up and down again.
  EXPECT_EQ(fs::path(runtime_include_folder(installed / "bin" / ".." / "bin" / "tamro2cpp-lsp")), expected);
}

TEST_F(RuntimeFolder, is_named_in_utf8_whatever_the_systems_code_page) {
  // The name goes to clangd in JSON, which is UTF-8; on Windows a path's narrow string is in the
  // ANSI code page instead.
  const fs::path installed = prefix("pr\u00e9fixe-\u65e5\u672c", true);
  const std::string name = runtime_include_folder(installed / "bin" / "tamro2cpp-lsp");
  EXPECT_EQ(name, name_of_path((installed / "include").lexically_normal()));
  EXPECT_NE(name.find("pr\xc3\xa9"
                      "fixe-\xe6\x97\xa5\xe6\x9c\xac"),
            std::string::npos)
      << name;
}

TEST_F(RuntimeFolder, is_none_when_the_prefix_has_no_runtime) {
  // Not the source tree's, nor the build tree's, nor another prefix's: an installed server uses
  // the headers installed with it or none.
  prefix("other", true);
  const fs::path bare = prefix("bare", false);
  EXPECT_EQ(runtime_include_folder(bare / "bin" / "tamro2cpp-lsp"), "");
  fs::create_directories(bare / "include" / "tamro" / "terminal.h");
  EXPECT_EQ(runtime_include_folder(bare / "bin" / "tamro2cpp-lsp"), "") << "a folder named terminal.h";
  EXPECT_EQ(runtime_include_folder(fs::path()), "");
}

TEST_F(RuntimeFolder, own_program_path_names_an_existing_program) {
  const fs::path program = own_program_path("tamro2cpp_lsp_tests");
  EXPECT_TRUE(program.is_absolute()) << program;
  EXPECT_TRUE(fs::exists(program)) << program;
}

} // namespace
} // namespace tamro::lsp
