// The few calls into the operating system that differ between POSIX systems and
// Windows. File names are UTF-8 strings everywhere: on Windows they become the
// wide names of the system's own calls, so that "шаблон.tpl" opens as it is named.
//
//   std::FILE* file = open_file("шаблон.tpl", "rb");      // _wfopen on Windows
//   bool same = is_same_file("page.tpl", "./page.tpl");    // one file: true
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace tamro {

// The command line as UTF-8 strings, the program name first.
class utf8_command_line {
public:
  utf8_command_line(int argc, const char* const* argv);
#ifdef _WIN32
  // The wide arguments that Windows gives to wmain.
  utf8_command_line(int argc, const wchar_t* const* argv);
#endif
  utf8_command_line(const utf8_command_line&) = delete;
  utf8_command_line& operator=(const utf8_command_line&) = delete;

  int count() const { return static_cast<int>(pointers.size()) - 1; }
  // Null-terminated, like argv.
  const char* const* values() const { return pointers.data(); }

private:
  void point_at_arguments();

  std::vector<std::string> arguments;
  std::vector<const char*> pointers;
};

// Makes standard output and standard error pass every byte as it is (no CR before LF on Windows).
void use_binary_standard_streams();

// The path of a UTF-8 file name, and the UTF-8 name of a path. From C++20 on, UTF-8 strings of
// the library are of char8_t.
inline std::filesystem::path path_of(const std::string& name) {
#ifdef __cpp_lib_char8_t
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
#else
  return std::filesystem::u8path(name);
#endif
}
inline std::string name_of(const std::filesystem::path& path) {
#ifdef __cpp_lib_char8_t
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
#else
  return path.u8string();
#endif
}

// Opens a file with a C stream mode such as "rb" or "wb"; null when it cannot be opened.
std::FILE* open_file(const std::string& name, const char* mode);

// What creating a new file came to.
enum class creation { created, exists, name_too_long, failed };

struct new_file {
  // Open for writing in binary mode when created, null otherwise.
  std::FILE* file;
  creation outcome;
};

// Creates a file for writing where nothing exists yet, never opening one that does (the usual mode
// of a new file, as umask leaves it; on Windows with the temporary attribute, which replace_file
// takes off).
new_file create_new_file(const std::string& name);

// Gives a new file, through its open stream, the permissions of the existing file it is to replace,
// without set-user-ID and set-group-ID, and, where the process may (as root), its owner and group;
// on Windows its access control list.
void copy_owner_and_mode(std::FILE* file, const std::string& existing_name);

// Renames a file over another in one step, replacing it when it exists; false when that fails. On
// Windows the file that replaces another takes the other's attributes, and a file that another
// program holds open is tried again for about a second.
bool replace_file(const std::string& from, const std::string& to);

// True when the existing file could be opened for writing, which is looked at without changing it.
bool may_write(const std::string& name);

// Removes a file; false when that fails.
bool remove_file(const std::string& name);

// True when both names lead to one existing file: the same device and inode, or on Windows the
// same volume serial number and file index.
bool is_same_file(const std::string& first, const std::string& second);

// True when standard output is a regular file that is the named file.
bool standard_output_is_file(const std::string& name);

// True when the name is one of the devices that Windows has in every folder (NUL, CON, COM1, ...),
// in any case; never elsewhere.
bool is_reserved_device_name(const std::string& name);

// While one lives, a signal that would stop the process waits, so that a temporary file and its
// record stay together; on Windows, whose console events come on a thread of their own, the
// console's handler waits for it.
class interruptions_deferred {
public:
  interruptions_deferred();
  ~interruptions_deferred();
  interruptions_deferred(const interruptions_deferred&) = delete;
  interruptions_deferred& operator=(const interruptions_deferred&) = delete;

private:
  // The signal mask before; room for the system's own type.
  alignas(16) unsigned char saved_mask[256];
};

// Names the temporary file to remove when the process is stopped by SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGPIPE or SIGXFSZ (or on Windows a console Ctrl-C, Ctrl-Break or close), before it
// ends as the signal would have ended it; an empty name removes nothing. Signals that the process
// was started with ignored stay ignored. One file at a time.
void remove_when_interrupted(const std::string& name);

// Removes the file that remove_when_interrupted named, as a stopping signal or console event does:
// on Windows, where the event comes on a thread of its own, once no interruptions_deferred lives on
// another thread.
void remove_interrupted_temporary();

} // namespace tamro
