// The operating system's calls on Windows: UTF-8 names become wide names for the
// wide API, and files are compared by volume serial number and file index.
#include "driver/platform.h"

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <windows.h>

namespace tamro {

namespace {

// The wide form of a UTF-8 name.
std::wstring widen(const std::string& text) {
  if (text.empty()) {
    return {};
  }
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// The UTF-8 form of a wide string.
std::string narrow(const wchar_t* wide) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) {
    return {};
  }
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  text.pop_back();
  return text;
}

// Which file a handle is open on: its volume and its number on the volume.
struct file_identity {
  unsigned long long volume = 0;
  unsigned char number[16] = {};
};

// The identity of the file open on the handle; false when it cannot be had.
bool identity_of(HANDLE handle, file_identity& identity) {
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
    return false;
  }
  FILE_ID_INFO id{};
  if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
    identity.volume = id.VolumeSerialNumber;
    static_assert(sizeof id.FileId.Identifier == sizeof identity.number);
    std::memcpy(identity.number, id.FileId.Identifier, sizeof identity.number);
    return true;
  }
  // Systems before Windows 8 know only the older, 64-bit file index.
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) {
    return false;
  }
  identity.volume = information.dwVolumeSerialNumber;
  const unsigned long long index =
      static_cast<unsigned long long>(information.nFileIndexHigh) << 32 | information.nFileIndexLow;
  std::memcpy(identity.number, &index, sizeof index);
  return true;
}

bool identity_of(const std::string& name, file_identity& identity) {
  // Reading attributes needs no access to the contents, and the backup flag lets folders open too.
  const HANDLE handle = CreateFileW(widen(name).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const bool known = identity_of(handle, identity);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
  }
  return known;
}

// One file: the same number on the same volume. A volume serial number of 0 is unknown (Wine
// gives it for handles that a Unix shell opened), and then the number alone decides.
bool same_file(const file_identity& one, const file_identity& other) {
  return std::memcmp(one.number, other.number, sizeof one.number) == 0 &&
         (one.volume == other.volume || one.volume == 0 || other.volume == 0);
}

// The temporary file that a console event removes, named before writing starts. The handler runs
// on a thread of its own while the main thread may still write to the file, which is open with
// FILE_SHARE_DELETE so that it can be deleted then; it goes when the process ends.
std::wstring interrupted_storage;
std::atomic<const wchar_t*> interrupted_name{nullptr};

BOOL WINAPI remove_temporary_on_event(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    if (const wchar_t* name = interrupted_name.load()) {
      DeleteFileW(name);
    }
  }
  // The next handler, by default the one that ends the process as the event asks.
  return FALSE;
}

} // namespace

utf8_command_line::utf8_command_line(int argc, const char* const* argv) : arguments(argv, argv + argc) {
  point_at_arguments();
}

utf8_command_line::utf8_command_line(int argc, const wchar_t* const* argv) {
  for (int index = 0; index < argc; ++index) {
    arguments.push_back(narrow(argv[index]));
  }
  point_at_arguments();
}

void utf8_command_line::point_at_arguments() {
  for (const std::string& argument : arguments) {
    pointers.push_back(argument.c_str());
  }
  pointers.push_back(nullptr);
}

void use_binary_standard_streams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::FILE* open_file(const std::string& name, const char* mode) {
  // Shared for reading and writing, as a plain fopen opens a file.
  return _wfsopen(widen(name).c_str(), widen(mode).c_str(), _SH_DENYNO);
}

new_file create_new_file(const std::string& name) {
  // Windows allows 255 UTF-16 units a name, and Wine 255 bytes of its UTF-8 form: a name that
  // passes the lower limit gets the short temporary name, which every folder takes.
  const std::size_t slash = name.find_last_of("/\\");
  if (name.size() - (slash == std::string::npos ? 0 : slash + 1) > 255) {
    return {nullptr, creation::name_too_long};
  }
  const std::wstring wide = widen(name);
  const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const creation outcome = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? creation::exists
                             : error == ERROR_FILENAME_EXCED_RANGE ? creation::name_too_long
                                                                   : creation::failed;
    return {nullptr, outcome};
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(handle);
    DeleteFileW(wide.c_str());
    return {nullptr, creation::failed};
  }
  std::FILE* file = _fdopen(descriptor, "wb");
  if (!file) {
    _close(descriptor);
    DeleteFileW(wide.c_str());
    return {nullptr, creation::failed};
  }
  return {file, creation::created};
}

void copy_owner_and_mode(std::FILE*, const std::string&) {}

bool replace_file(const std::string& from, const std::string& to) {
  const std::wstring wide_from = widen(from);
  const std::wstring wide_to = widen(to);
  // A file that another program has open for a moment (a second run checking it, a virus scanner,
  // an indexer) cannot be replaced until it lets go: a few more tries over about a second. One held
  // open for longer makes the run fail.
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      return true;
    }
    const DWORD error = GetLastError();
    if (attempt == 20 || (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)) {
      return false;
    }
    Sleep(50);
  }
}

bool may_write(const std::string& name) {
  // Shared with every kind of access, so that the look does not stop another run's rename.
  const HANDLE handle = CreateFileW(widen(name).c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  CloseHandle(handle);
  return true;
}

bool remove_file(const std::string& name) { return DeleteFileW(widen(name).c_str()) != 0; }

bool is_same_file(const std::string& first, const std::string& second) {
  file_identity one;
  file_identity other;
  return identity_of(first, one) && identity_of(second, other) && same_file(one, other);
}

bool standard_output_is_file(const std::string& name) {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  file_identity one;
  file_identity other;
  return GetFileType(output) == FILE_TYPE_DISK && identity_of(output, one) && identity_of(name, other) &&
         same_file(one, other);
}

bool is_reserved_device_name(const std::string& name) {
  // The last part of the name up to its first dot, in capitals: Windows takes "nul.h" for NUL too.
  const std::size_t slash = name.find_last_of("/\\:");
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::string stem = name.substr(start, name.find('.', start) - start);
  while (!stem.empty() && stem.back() == ' ') {
    stem.pop_back();
  }
  for (char& letter : stem) {
    if (letter >= 'a' && letter <= 'z') {
      letter = static_cast<char>(letter - 'a' + 'A');
    }
  }
  if (stem == "NUL" || stem == "CON" || stem == "PRN" || stem == "AUX") {
    return true;
  }
  return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
         stem[3] >= '1' && stem[3] <= '9';
}

interruptions_deferred::interruptions_deferred() {}

interruptions_deferred::~interruptions_deferred() {}

void remove_when_interrupted(const std::string& name) {
  static const bool installed = SetConsoleCtrlHandler(remove_temporary_on_event, TRUE) != 0;
  static_cast<void>(installed);
  interrupted_name.store(nullptr);
  interrupted_storage = widen(name);
  if (!name.empty()) {
    interrupted_name.store(interrupted_storage.c_str());
  }
}

} // namespace tamro
