// The runtime's headers, found from the language server's own path.
#include "lsp/runtime_folder.h"

#include <string>
#include <system_error>

#include "lsp/text_positions.h"

#if defined(_WIN32)
#include <windows.h>
#elif defined(__APPLE__)
#include <cstdint>
#include <mach-o/dyld.h>
#elif defined(__FreeBSD__) || defined(__NetBSD__) || defined(__DragonFly__)
#include <cstddef>
#include <sys/sysctl.h>
#include <sys/types.h>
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
#elif defined(__APPLE__)
  std::uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);
  std::string name(size, '\0');
  if (_NSGetExecutablePath(name.data(), &size) != 0) {
    return {};
  }
  name.resize(name.find('\0'));
  // The path that the program was started by, which may hold links and dot parts.
  std::error_code error;
  const fs::path whole = fs::weakly_canonical(name, error);
  return error ? fs::path(name) : whole;
#elif defined(__FreeBSD__) || defined(__NetBSD__) || defined(__DragonFly__)
#if defined(__NetBSD__)
  int request[] = {CTL_KERN, KERN_PROC_ARGS, -1, KERN_PROC_PATHNAME};
#else
  int request[] = {CTL_KERN, KERN_PROC, KERN_PROC_PATHNAME, -1};
#endif
  std::size_t size = 0;
  if (sysctl(request, 4, nullptr, &size, nullptr, 0) != 0 || size == 0) {
    return {};
  }
  std::string name(size, '\0');
  if (sysctl(request, 4, name.data(), &size, nullptr, 0) != 0) {
    return {};
  }
  name.resize(name.find('\0'));
  return fs::path(name);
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
  return fs::is_regular_file(folder / "tamro" / "terminal.h", error) ? name_of_path(folder) : std::string();
}

} // namespace tamro::lsp
