// The runtime's headers, found from the language server's own path.
#include "lsp/runtime_folder.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

// The include folder of the prefix as seen from the folder of its programs, as installed.
#ifndef TAMRO2CPP_INCLUDE_FROM_PROGRAMS
#define TAMRO2CPP_INCLUDE_FROM_PROGRAMS "../include"
#endif

namespace tamro::lsp {

namespace fs = std::filesystem;

namespace {

// The program's path as the system knows it; empty where it cannot tell.
fs::path path_from_the_system() {
#ifdef _WIN32
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (size == 0) {
      return {};
    }
    if (size < name.size()) {
      name.resize(size);
      return fs::path(name);
    }
    name.resize(name.size() * 2);
  }
#else
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : self;
#endif
}

} // namespace

fs::path own_program_path(const char* first_argument) {
  fs::path self = path_from_the_system();
  std::error_code error;
  if (self.empty() && first_argument != nullptr) {
    self = fs::absolute(first_argument, error);
  }
  return error ? fs::path() : self;
}

std::string runtime_include_folder(const fs::path& program) {
  if (program.empty()) {
    return {};
  }
  const fs::path folder = (program.parent_path() / TAMRO2CPP_INCLUDE_FROM_PROGRAMS).lexically_normal();
  std::error_code error;
  return fs::is_regular_file(folder / "tamro" / "terminal.h", error) ? folder.string() : std::string();
}

} // namespace tamro::lsp
