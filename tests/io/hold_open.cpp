// Holds a file open as a program that reads it would on Windows (others may read and write it,
// but not delete or rename it) until a line or the end of standard input comes.
//
//   hold_open.exe out.h      prints "ready" once the file is open
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fputs("usage: hold_open FILE\n", stderr);
    return 2;
  }
  const HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fputs("hold_open: cannot open the file\n", stderr);
    return 1;
  }
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
  std::getchar();
  CloseHandle(file);
  return 0;
}
