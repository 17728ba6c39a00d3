// The files of the workspace that go to definition reads: links only into the
// folders, regular files only, a size cap, and nothing that blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "lsp/text_positions.h"
#include "lsp/workspace_files.h"

namespace tamro::lsp {
namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, removed after it whatever happens.
class WorkspaceFiles : public ::testing::Test {
protected:
  void SetUp() override {
    std::random_device random;
    root = fs::temp_directory_path() / ("tamro2cpp-workspace-" + std::to_string(random()));
    fs::create_directories(root / "workspace" / "sub");
    fs::create_directories(root / "outside");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  fs::path write(const fs::path& path, const std::string& text) {
    std::ofstream(root / path, std::ios::binary) << text;
    return root / path;
  }
  // The names, relative to the workspace, of the files listed.
  std::vector<std::string> listed() {
    std::vector<std::string> names;
    for (const workspace_file& file : list_template_files({name_of_path(root / "workspace")}, 1000)) {
      names.push_back(path_of_name(file.path).lexically_relative(root / "workspace").generic_string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root;
};

TEST_F(WorkspaceFiles, ListsTemplatesAndLinksIntoTheWorkspaceOnly) {
  write("workspace/a.tpl", "$class a\n");
  write("workspace/sub/b.tpl", "$class b\n");
  write("workspace/notes.txt", "");
  fs::create_directories(root / "workspace" / ".git");
  write("workspace/.git/hidden.tpl", "");
  write("outside/secret.tpl", "$class secret\n");
  const fs::path workspace = root / "workspace";
  std::error_code error;
  fs::create_symlink(root / "outside" / "secret.tpl", workspace / "out.tpl", error);
  if (error) {
    GTEST_SKIP() << "no symbolic links here: " << error.message();
  }
  fs::create_symlink(workspace / "sub" / "b.tpl", workspace / "in.tpl");
  fs::create_symlink("../outside/secret.tpl", workspace / "relative_out.tpl");
  fs::create_symlink("missing.tpl", workspace / "dangling.tpl");
  fs::create_symlink("loop.tpl", workspace / "loop.tpl");
  fs::create_symlink(root / "outside", workspace / "linked_folder");
  fs::create_symlink(workspace / "sub", workspace / "inner_folder.tpl");
#ifndef _WIN32
  ::mkfifo((workspace / "fifo.tpl").c_str(), 0600);
  fs::create_symlink("/dev/zero", workspace / "device.tpl");
#endif
  EXPECT_EQ(listed(), (std::vector<std::string>{"a.tpl", "in.tpl", "sub/b.tpl"}));
  const auto files = list_template_files({name_of_path(workspace)}, 1000);
  const auto link = std::find_if(files.begin(), files.end(), [&](const workspace_file& file) {
    return file.path == name_of_path(workspace / "in.tpl");
  });
  ASSERT_NE(link, files.end());
  EXPECT_EQ(link->target, fs::canonical(workspace / "sub" / "b.tpl"));
  EXPECT_EQ(read_workspace_file(*link, 100), "$class b\n");
}

TEST_F(WorkspaceFiles, ReadsRegularFilesUpToTheCapAndNothingElse) {
  const fs::path path = write("workspace/a.tpl", "0123456789");
  workspace_file file{name_of_path(path), path, {}, 10};
  EXPECT_EQ(read_workspace_file(file, 10), "0123456789");
  EXPECT_EQ(read_workspace_file(file, 9), std::nullopt);
  file.target = root / "workspace" / "gone.tpl";
  EXPECT_EQ(read_workspace_file(file, 10), std::nullopt);
  file.target = root / "workspace";
  EXPECT_EQ(read_workspace_file(file, 10), std::nullopt);
#ifndef _WIN32
  // A FIFO put in a file's place after the listing: no writer ever comes, and the read must not wait.
  file.target = root / "workspace" / "fifo.tpl";
  ASSERT_EQ(::mkfifo(file.target.c_str(), 0600), 0);
  EXPECT_EQ(read_workspace_file(file, 10), std::nullopt);
  // A link put in its place: not followed.
  file.target = root / "workspace" / "link.tpl";
  fs::create_symlink(path, file.target);
  EXPECT_EQ(read_workspace_file(file, 10), std::nullopt);
#endif
}

} // namespace
} // namespace tamro::lsp
