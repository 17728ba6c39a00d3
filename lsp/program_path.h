// The file of the running program, which the server finds its package's other files from
// (../include beside bin/tamro2cpp-lsp), through the system's own call where it has one.
//
//   program_path(argv[0])   -> "/usr/bin/tamro2cpp-lsp", also when started as "tamro2cpp-lsp"
#pragma once

#include <filesystem>

namespace tamro::lsp {

// The running program's file: /proc/self/exe on Linux, _NSGetExecutablePath on macOS, sysctl's
// KERN_PROC_PATHNAME on FreeBSD, NetBSD and DragonFly BSD, GetModuleFileNameW on Windows; where
// the system tells nothing, the name it was started by, made absolute.
std::filesystem::path program_path(const char* started_as);

} // namespace tamro::lsp
