// Holds a file open as a program that reads it would on Windows: by default others may read and
// write it but not delete or rename it; with --exclusive they may do nothing with it, as an editor
// or a virus scanner that shares nothing. It lets go when a line or the end of standard input
// comes, or with --while-replacing 300 ms after a temporary file of tamro2cpp for it
// (.NAME.tamro2cpp-XXXXXX) has appeared beside it, that is, while the run tries to replace it.
//
//   hold_open.exe [--exclusive] [--while-replacing] out.h      prints "ready" once the file is open
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// True once a temporary file of a run for the file exists beside it.
bool temporary_file_beside(const std::wstring& name) {
  const std::size_t slash = name.find_last_of(L"/\\");
  const std::wstring folder = slash == std::wstring::npos ? L"" : name.substr(0, slash + 1);
  const std::wstring pattern = folder + L"." + name.substr(folder.size()) + L".tamro2cpp-*";
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return false;
  }
  FindClose(search);
  return true;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
  bool exclusive = false;
  bool while_replacing = false;
  int at = 1;
  for (; at < argc && argv[at][0] == L'-'; ++at) {
    const std::wstring option = argv[at];
    exclusive = exclusive || option == L"--exclusive";
    while_replacing = while_replacing || option == L"--while-replacing";
  }
  if (at + 1 != argc) {
    std::fputs("usage: hold_open [--exclusive] [--while-replacing] FILE\n", stderr);
    return 2;
  }
  const std::wstring name = argv[at];
  const DWORD sharing = exclusive ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
  const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fputs("hold_open: cannot open the file\n", stderr);
    return 1;
  }
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
  if (while_replacing) {
    // At most 20 s, should no run come.
    for (int waited = 0; waited < 2000 && !temporary_file_beside(name); ++waited) {
      Sleep(10);
    }
    Sleep(300);
  } else {
    std::getchar();
  }
  CloseHandle(file);
  return 0;
}
