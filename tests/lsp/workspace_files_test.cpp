// The files that the server reads from a workspace: links only into the reader's folders
// or on the way to them, regular files only, a cap for each kind with one notice, and
// nothing that blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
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
    root =
        fs::weakly_canonical(fs::temp_directory_path()) / ("tamro2cpp-workspace-" + std::to_string(random()));
    fs::create_directories(root / "workspace" / "sub");
    fs::create_directories(root / "outside");
    fs::create_directories(root / "database");
    reader.set_folders({name_of_path(root / "workspace"), name_of_path(root / "database")});
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  fs::path write(const fs::path& path, const std::string& text) {
    std::ofstream(root / path, std::ios::binary) << text;
    return root / path;
  }
  bool can_link() {
    std::error_code error;
    fs::create_symlink(root / "outside", root / "probe", error);
    return !error;
  }
  // The names, relative to the workspace, of the files listed.
  std::vector<std::string> listed() {
    std::vector<std::string> names;
    for (const workspace_file& file : list_template_files({name_of_path(root / "workspace")}, reader, 1000)) {
      names.push_back(path_of_name(file.path).lexically_relative(root / "workspace").generic_string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The read, which must not wait on the file: one that has not returned within seconds fails
  // the test at once rather than leaving it blocked.
  std::optional<std::string> read(const fs::path& path, file_kind kind = file_kind::template_file,
                                  std::size_t first_bytes = SIZE_MAX) {
    auto reading = std::async(std::launch::async, [&] { return reader.read(path, kind, first_bytes); });
    if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "reading " << path << " waits on the file";
      std::abort();
    }
    return reading.get();
  }

  fs::path root;
  workspace_reader reader;
};

TEST_F(WorkspaceFiles, ListsTemplatesAndLinksIntoTheFoldersOnly) {
  write("workspace/a.tpl", "$class a\n");
  write("workspace/sub/b.tpl", "$class b\n");
  write("workspace/notes.txt", "");
  fs::create_directories(root / "workspace" / ".git");
  write("workspace/.git/hidden.tpl", "");
  write("outside/secret.tpl", "$class secret\n");
  write("database/kept.tpl", "$class kept\n");
  if (!can_link()) {
    GTEST_SKIP() << "no symbolic links here";
  }
  const fs::path workspace = root / "workspace";
  fs::create_symlink(root / "outside" / "secret.tpl", workspace / "out.tpl");
  fs::create_symlink(workspace / "sub" / "b.tpl", workspace / "in.tpl");
  fs::create_symlink(root / "database" / "kept.tpl", workspace / "into_database.tpl");
  fs::create_symlink("../outside/secret.tpl", workspace / "relative_out.tpl");
  fs::create_symlink("missing.tpl", workspace / "dangling.tpl");
  fs::create_symlink("loop.tpl", workspace / "loop.tpl");
  fs::create_symlink(root / "outside", workspace / "linked_folder");
  fs::create_symlink(workspace / "sub", workspace / "inner_folder.tpl");
#ifndef _WIN32
  ::mkfifo((workspace / "fifo.tpl").c_str(), 0600);
  fs::create_symlink("/dev/zero", workspace / "device.tpl");
#endif
  EXPECT_EQ(listed(), (std::vector<std::string>{"a.tpl", "in.tpl", "into_database.tpl", "sub/b.tpl"}));
  EXPECT_EQ(read(workspace / "in.tpl"), "$class b\n");
  EXPECT_EQ(read(workspace / "into_database.tpl"), "$class kept\n");
}

TEST_F(WorkspaceFiles, ReadsRegularFilesAndNothingThatCouldHoldUpTheServer) {
  const fs::path path = write("workspace/a.tpl", "0123456789");
  EXPECT_EQ(read(path), "0123456789");
  EXPECT_EQ(read(path, file_kind::header, 4), "0123");
  EXPECT_EQ(read(root / "workspace" / "gone.tpl"), std::nullopt);
  EXPECT_EQ(read(root / "workspace"), std::nullopt);
  // A file outside the folders that no link leads to is read (a database above the workspace).
  EXPECT_EQ(read(write("outside/compile_commands.json", "[]"), file_kind::compile_database), "[]");
#ifndef _WIN32
  // No writer ever comes to a FIFO, and a device never ends: neither is read, directly or
  // through a link, even into a folder.
  const fs::path fifo = root / "workspace" / "CMakeCache.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(read(fifo, file_kind::build_cache), std::nullopt);
  fs::create_symlink(fifo, root / "workspace" / "fifo_link.txt");
  EXPECT_EQ(read(root / "workspace" / "fifo_link.txt", file_kind::build_cache), std::nullopt);
  fs::create_symlink("/dev/zero", root / "workspace" / "compile_commands.json");
  EXPECT_EQ(read(root / "workspace" / "compile_commands.json", file_kind::compile_database), std::nullopt);
  EXPECT_EQ(read("/dev/zero", file_kind::header, 16), std::nullopt);
  EXPECT_TRUE(reader.take_notices().empty());
#endif
}

TEST_F(WorkspaceFiles, FollowsLinksIntoTheFoldersAndOnTheWayToThemOnly) {
  write("outside/model.h", "struct model;\n");
  write("database/compile_commands.json", "[]");
  if (!can_link()) {
    GTEST_SKIP() << "no symbolic links here";
  }
  const fs::path workspace = root / "workspace";
  fs::create_symlink(root / "outside", workspace / "linked_out");
  fs::create_symlink(root / "outside" / "model.h", workspace / "model.h");
  fs::create_symlink(root / "database", workspace / "build");
  EXPECT_EQ(read(workspace / "linked_out" / "model.h", file_kind::header), std::nullopt);
  EXPECT_EQ(read(workspace / "model.h", file_kind::header), std::nullopt);
  EXPECT_EQ(read(workspace / "build" / "compile_commands.json", file_kind::compile_database), "[]");
  // A folder given through a link of its own (a home folder elsewhere): the link is the user's.
  fs::create_symlink(root, root / "outside" / "home");
  workspace_reader linked;
  linked.set_folders({name_of_path(root / "outside" / "home" / "workspace")});
  write("workspace/a.tpl", "$class a\n");
  EXPECT_EQ(linked.read(root / "outside" / "home" / "workspace" / "a.tpl", file_kind::template_file),
            "$class a\n");
  EXPECT_EQ(linked.read(root / "outside" / "home" / "workspace" / "model.h", file_kind::header),
            std::nullopt);
}

TEST_F(WorkspaceFiles, SkipsAFilePastTheCapOfItsKindWithOneNotice) {
  struct row {
    const char* name;
    file_kind kind;
    std::uintmax_t cap;
    const char* notice;
  };
  const row rows[] = {
      {"workspace/huge.tpl", file_kind::template_file, std::uintmax_t{16} << 20,
       "a template larger than 16 MiB"},
      {"workspace/compile_commands.json", file_kind::compile_database, std::uintmax_t{256} << 20,
       "a compile database larger than 256 MiB"},
      {"workspace/CMakeCache.txt", file_kind::build_cache, std::uintmax_t{16} << 20,
       "a CMake cache larger than 16 MiB"},
      {"workspace/page.h", file_kind::header, std::uintmax_t{64} << 20, "a header larger than 64 MiB"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Sparse: the size costs no disk.
    const fs::path path = write(r.name, "");
    // A file at its cap is read (the largest only of the smaller caps, for the test's memory).
    if (r.cap <= std::uintmax_t{16} << 20) {
      fs::resize_file(path, r.cap);
      EXPECT_EQ(read(path, r.kind).value_or("").size(), r.cap);
    }
    fs::resize_file(path, r.cap + 1);
    EXPECT_EQ(read(path, r.kind), std::nullopt);
    EXPECT_EQ(read(path, r.kind), std::nullopt);
    EXPECT_EQ(reader.take_notices(), std::vector<std::string>{name_of_path(fs::path(path).make_preferred()) +
                                                              " was not read: " + r.notice});
    // The start of a large file is still read.
    EXPECT_EQ(read(path, r.kind, 3), std::string(3, '\0'));
    fs::remove(path);
  }
  EXPECT_TRUE(reader.take_notices().empty());
}

} // namespace
} // namespace tamro::lsp
