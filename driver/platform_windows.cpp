// The operating system's calls on Windows: UTF-8 names become wide names for the
// wide API, and files are compared by volume serial number and file index.
#include "driver/platform.h"

#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <windows.h>

#include <aclapi.h>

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
// FILE_SHARE_DELETE so that it can be deleted then; it goes when the process ends. The name and
// the file change hands under one lock, which the handler takes too, so that it never sees a name
// half changed nor a file made and not yet named.
std::wstring interrupted_storage;

// The lock, made on first use; it may be taken again by the thread that holds it.
CRITICAL_SECTION& interruption_lock() {
  struct lock_made {
    lock_made() { InitializeCriticalSection(&section); }
    CRITICAL_SECTION section;
  };
  static lock_made lock;
  return lock.section;
}

BOOL WINAPI remove_temporary_on_event(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    remove_interrupted_temporary();
  }
  // The next handler, by default the one that ends the process as the event asks.
  return FALSE;
}

// The attributes that a replaced header passes on to the one that replaces it; the temporary
// file's own attribute is not among them.
constexpr DWORD kept_attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE;

// Errors after which replacing may work a moment later: another program has the file open.
bool is_held(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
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
  // Temporary, so that a file left by a run ended without notice (TerminateProcess, a job object)
  // says what it is; with WRITE_DAC, so that it can take the access control list of the file it
  // is to replace.
  const HANDLE handle =
      CreateFileW(wide.c_str(), GENERIC_WRITE | WRITE_DAC, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                  CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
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

void copy_owner_and_mode(std::FILE* file, const std::string& existing_name) {
  // The access control list, as the file has it: its own entries, and whether it takes those of
  // its folder. The owner stays the new file's, as on POSIX systems for anyone but root.
  PACL access = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::wstring existing = widen(existing_name);
  if (GetNamedSecurityInfoW(existing.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            &access, nullptr, &descriptor) != ERROR_SUCCESS) {
    return;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (access != nullptr && GetSecurityDescriptorControl(descriptor, &control, &revision)) {
    const SECURITY_INFORMATION parts =
        DACL_SECURITY_INFORMATION |
        ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                            : UNPROTECTED_DACL_SECURITY_INFORMATION);
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    SetSecurityInfo(handle, SE_FILE_OBJECT, parts, nullptr, nullptr, access, nullptr);
  }
  LocalFree(descriptor);
}

bool replace_file(const std::string& from, const std::string& to) {
  const std::wstring wide_from = widen(from);
  const std::wstring wide_to = widen(to);
  // The header is no longer temporary, and takes the attributes of the one it replaces; as any
  // file newly written, it is to be archived.
  const DWORD replaced = GetFileAttributesW(wide_to.c_str());
  const DWORD attributes =
      (replaced == INVALID_FILE_ATTRIBUTES ? 0 : replaced & kept_attributes) | FILE_ATTRIBUTE_ARCHIVE;
  if (!SetFileAttributesW(wide_from.c_str(), attributes)) {
    return false;
  }
  // A file that another program has open for a moment (a second run checking it, a virus scanner,
  // an indexer, an editor) cannot be replaced until it lets go: more tries over about a second. One
  // held open for longer makes the run fail.
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      return true;
    }
    const DWORD error = GetLastError();
    if (attempt == 20 || !is_held(error)) {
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
    // A file that another program holds open, sharing nothing, says nothing of who may write it:
    // replacing it is tried, and tried again while it is held.
    return GetLastError() == ERROR_SHARING_VIOLATION;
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

interruptions_deferred::interruptions_deferred() { EnterCriticalSection(&interruption_lock()); }

interruptions_deferred::~interruptions_deferred() { LeaveCriticalSection(&interruption_lock()); }

void remove_when_interrupted(const std::string& name) {
  static const bool installed = SetConsoleCtrlHandler(remove_temporary_on_event, TRUE) != 0;
  static_cast<void>(installed);
  const interruptions_deferred deferred;
  interrupted_storage = widen(name);
}

void remove_interrupted_temporary() {
  const interruptions_deferred deferred;
  if (!interrupted_storage.empty()) {
    DeleteFileW(interrupted_storage.c_str());
  }
}

} // namespace tamro
