// Where the language server finds the runtime's headers (tamro/terminal.h), which clangd needs to
// check the projections of templates: in the include folder of the prefix that the server itself
// is installed in, found from the server's own path and nothing else, so that an installed server
// depends on no folder of the machine it was built on. A build tree is laid out the same way: its
// include folder, beside the server's folder, leads to the source tree's runtime.
//
//   runtime_include_folder(own_program_path(argv[0]))   // "/usr/include" for /usr/bin/tamro2cpp-lsp
#pragma once

#include <filesystem>
#include <string>

namespace tamro::lsp {

// The path of the running program: what the system says where it can tell (/proc/self/exe on
// Linux, _NSGetExecutablePath on macOS, sysctl's KERN_PROC_PATHNAME on FreeBSD, NetBSD and
// DragonFly BSD, GetModuleFileNameW on Windows), otherwise the first argument taken as a path from
// the working folder.
std::filesystem::path own_program_path(const char* first_argument);

// The include folder of the program's prefix, as a UTF-8 name, when it holds tamro/terminal.h;
// empty otherwise.
std::string runtime_include_folder(const std::filesystem::path& program);

} // namespace tamro::lsp
