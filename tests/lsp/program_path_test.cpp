// The running program's file comes from the system, not from the name it was started by.
#include <gtest/gtest.h>

#include <filesystem>

#include "lsp/program_path.h"

namespace tamro::lsp {
namespace {

namespace fs = std::filesystem;

TEST(ProgramPath, IsTheRunningFileWhateverTheNameStartedBy) {
  for (const char* started_as : {"tamro2cpp_lsp_tests", "no/such/folder/program", ""}) {
    SCOPED_TRACE(started_as);
    const fs::path path = program_path(started_as);
    EXPECT_TRUE(path.is_absolute()) << path;
    EXPECT_TRUE(fs::is_regular_file(path)) << path;
    EXPECT_EQ(path.stem(), "tamro2cpp_lsp_tests") << path;
  }
}

} // namespace
} // namespace tamro::lsp
