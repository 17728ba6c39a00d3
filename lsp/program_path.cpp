// Asks the system for the running program's file, one call for each kind of system.
#include "lsp/program_path.h"

#include <string>
#include <system_error>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#elif defined(__APPLE__)
#include <cstdint>
#include <mach-o/dyld.h>
#elif defined(__FreeBSD__) || defined(__NetBSD__) || defined(__DragonFly__)
#include <cstddef>
#include <sys/sysctl.h>
#include <sys/types.h>
#endif

namespace tamro::lsp {

namespace fs = std::filesystem;

namespace {

// What the system says the running program's file is; empty when it says nothing.
fs::path path_from_system() {
#if defined(_WIN32)
  // A path of Windows has at most 32,767 UTF-16 units.
  for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
    std::wstring name(size, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), size);
    if (length == 0) {
      return {};
    }
    if (length < size) {
      name.resize(length);
      return fs::path(name);
    }
  }
  return {};
#elif defined(__APPLE__)
  std::uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);
  std::string name(size, '\0');
  if (_NSGetExecutablePath(name.data(), &size) != 0) {
    return {};
  }
  name.resize(name.find('\0'));
  return fs::path(name);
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

fs::path program_path(const char* started_as) {
  fs::path self = path_from_system();
  std::error_code error;
  if (self.empty()) {
    self = fs::absolute(started_as, error);
  }
  // macOS gives the path it was started by, which may hold links and dot parts.
  const fs::path whole = fs::weakly_canonical(self, error);
  return error ? self : whole;
}

} // namespace tamro::lsp
