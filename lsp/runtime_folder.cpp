#include "lsp/runtime_folder.h"

#include <filesystem>
#include <system_error>

#ifndef TAMRO2CPP_RUNTIME_INCLUDE_DIR
#define TAMRO2CPP_RUNTIME_INCLUDE_DIR ""
#endif

namespace tamro::lsp {

std::string runtime_include_folder(const char* program) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) {
    self = fs::absolute(program, error);
  }
  for (const fs::path& folder :
       {self.parent_path().parent_path() / "include", fs::path(TAMRO2CPP_RUNTIME_INCLUDE_DIR)}) {
    if (!folder.empty() && fs::exists(folder / "tamro" / "terminal.h", error)) {
      return folder.string();
    }
  }
  return {};
}

} // namespace tamro::lsp
