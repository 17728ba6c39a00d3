// The child process on Windows: CreateProcessW over two named pipes whose server ends
// are overlapped, so that the loop waits on their events as it polls on POSIX systems;
// the child inherits those pipes' other ends and nothing else, and runs in a job object
// that ends it when the server ends, however the server ends.
#include "lsp/child_process.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string_view>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "lsp/program_search.h"
#include "lsp/text_positions.h"

namespace tamro::lsp {

namespace {

// What the server writes or reads at a time.
constexpr DWORD pipe_piece = 1 << 16;
// The bytes handed to one write; the rest waits in the queue.
constexpr std::size_t most_in_flight = 1 << 20;

std::wstring wide(const std::string& text) { return path_of_name(text).wstring(); }

void close_handle(HANDLE& handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
  }
  handle = nullptr;
}

// Whether the file is one that runs: a file, not a folder.
bool runnable(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string search_path() {
  const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (size == 0) {
    return {};
  }
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(L"PATH", value.data(), size));
  return name_of_path(std::filesystem::path(value));
}

// The server's environment block less the variables named, whose names Windows compares
// without regard to case.
std::wstring environment_without(const std::vector<std::string>& unset_variables) {
  std::wstring block;
  wchar_t* const strings = GetEnvironmentStringsW();
  if (strings == nullptr) {
    return block;
  }
  for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1) {
    const std::wstring_view text(entry);
    // Entries such as "=C:=C:\x" hold the current folders of drives: a name starts after the first '='.
    const std::wstring_view name = text.substr(0, text.find(L'=', 1));
    const bool unset =
        std::any_of(unset_variables.begin(), unset_variables.end(), [&](const std::string& variable) {
          const std::wstring unset_name = wide(variable);
          return CompareStringOrdinal(name.data(), static_cast<int>(name.size()), unset_name.data(),
                                      static_cast<int>(unset_name.size()), TRUE) == CSTR_EQUAL;
        });
    if (!unset) {
      block.append(text);
      block.push_back(L'\0');
    }
  }
  FreeEnvironmentStringsW(strings);
  block.push_back(L'\0');
  return block;
}

// A pipe between the server and the child: the server's end overlapped and not inherited,
// the child's end inheritable. The server writes to the child's input and reads its output.
bool open_pipe(bool server_reads, HANDLE& server_end, HANDLE& child_end) {
  static std::atomic<unsigned> count{0};
  const std::wstring name = L"\\\\.\\pipe\\tamro2cpp-lsp-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(count++);
  server_end = CreateNamedPipeW(name.c_str(),
                                (server_reads ? PIPE_ACCESS_INBOUND : PIPE_ACCESS_OUTBOUND) |
                                    FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                1, pipe_piece, pipe_piece, 0, nullptr);
  if (server_end == INVALID_HANDLE_VALUE) {
    server_end = nullptr;
    return false;
  }
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  child_end = CreateFileW(name.c_str(), server_reads ? GENERIC_WRITE : GENERIC_READ, 0, &inherited,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (child_end == INVALID_HANDLE_VALUE) {
    child_end = nullptr;
    close_handle(server_end);
    return false;
  }
  return true;
}

std::string error_text(DWORD error) { return "error " + std::to_string(error); }

} // namespace

struct child_process::state {
  HANDLE process = nullptr;
  HANDLE job = nullptr;
  HANDLE to_child = nullptr;
  HANDLE from_child = nullptr;
  // Manual-reset events of the pending read and write, set when they complete.
  HANDLE read_done = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  HANDLE write_done = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  OVERLAPPED read_operation{};
  OVERLAPPED write_operation{};
  bool read_pending = false;
  bool write_pending = false;
  // What a completed read gave and the loop has not taken yet.
  std::string read_bytes;
  std::size_t read_taken = 0;
  char read_buffer[pipe_piece];
  // What waits to be written, and the bytes that the pending write holds.
  std::string waiting;
  std::string in_flight;
  bool ended = false;
  DWORD exit_code = 0;

  ~state() {
    close_handle(read_done);
    close_handle(write_done);
  }

  // Starts the next read, unless one is pending or bytes of the last wait to be taken.
  void start_read() {
    while (!ended && !read_pending && read_taken == read_bytes.size()) {
      read_operation = OVERLAPPED{};
      read_operation.hEvent = read_done;
      if (!ReadFile(from_child, read_buffer, pipe_piece, nullptr, &read_operation) &&
          GetLastError() != ERROR_IO_PENDING) {
        ended = true;
        return;
      }
      read_pending = true;
      finish_read();
    }
  }

  // Takes the result of the pending read once it has completed.
  void finish_read() {
    DWORD count = 0;
    if (!read_pending) {
      return;
    }
    if (!GetOverlappedResult(from_child, &read_operation, &count, FALSE)) {
      if (GetLastError() != ERROR_IO_INCOMPLETE) {
        read_pending = false;
        ended = true;
      }
      return;
    }
    read_pending = false;
    read_bytes.assign(read_buffer, count);
    read_taken = 0;
  }

  // Takes the result of the pending write once it has completed.
  void finish_write() {
    DWORD count = 0;
    if (!write_pending) {
      return;
    }
    if (!GetOverlappedResult(to_child, &write_operation, &count, FALSE)) {
      if (GetLastError() != ERROR_IO_INCOMPLETE) {
        write_pending = false;
        ended = true;
      }
      return;
    }
    write_pending = false;
    in_flight.erase(0, count);
  }

  // Cancels a pending operation and waits until the system lets go of its buffer.
  static void cancel(HANDLE handle, OVERLAPPED& operation, bool& pending) {
    if (pending) {
      DWORD count = 0;
      CancelIoEx(handle, &operation);
      GetOverlappedResult(handle, &operation, &count, TRUE);
      pending = false;
    }
  }
};

child_process::child_process() : self(std::make_unique<state>()) {}

child_process::~child_process() {
  if (self->process != nullptr) {
    reap(0);
  }
}

std::optional<std::string> child_process::start(const std::string& program,
                                                const std::vector<std::string>& arguments,
                                                const std::vector<std::string>& unset_variables) {
  if (self->process != nullptr) {
    reap(0);
  }
  // Found before starting: CreateProcessW given a bare name would look in the current folder,
  // the workspace, first.
  const program_file file = find_program(program, search_path(), path_style::windows, runnable);
  if (!file.path) {
    return file.reason;
  }
  HANDLE child_input = nullptr;
  HANDLE child_output = nullptr;
  HANDLE to_child = nullptr;
  HANDLE from_child = nullptr;
  if (!open_pipe(false, to_child, child_input) || !open_pipe(true, from_child, child_output)) {
    const DWORD error = GetLastError();
    for (HANDLE* handle : {&child_input, &child_output, &to_child, &from_child}) {
      close_handle(*handle);
    }
    return "no pipe for " + program + ": " + error_text(error);
  }
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE child_error = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                   OPEN_EXISTING, 0, nullptr);
  // The child inherits its three handles and no other of the server's.
  HANDLE inherited_handles[] = {child_input, child_output, child_error};
  SIZE_T list_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<char> list_bytes(list_size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_bytes.data());
  const bool listed = InitializeProcThreadAttributeList(list, 1, 0, &list_size) &&
                      UpdateProcThreadAttribute(
                          list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited_handles,
                          child_error == INVALID_HANDLE_VALUE ? 2 * sizeof(HANDLE) : sizeof inherited_handles,
                          nullptr, nullptr);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = child_input;
  startup.StartupInfo.hStdOutput = child_output;
  startup.StartupInfo.hStdError = child_error == INVALID_HANDLE_VALUE ? nullptr : child_error;
  startup.lpAttributeList = listed ? list : nullptr;

  std::vector<std::string> words{*file.path};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::wstring command_line = wide(windows_command_line(words));
  std::wstring environment = environment_without(unset_variables);
  // Suspended until it is in the job, so that nothing it starts escapes the job.
  PROCESS_INFORMATION started{};
  const bool created = CreateProcessW(wide(*file.path).c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                      CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW |
                                          (listed ? EXTENDED_STARTUPINFO_PRESENT : 0),
                                      environment.data(), nullptr, &startup.StartupInfo, &started);
  const DWORD error = GetLastError();
  if (listed) {
    DeleteProcThreadAttributeList(list);
  }
  for (HANDLE* handle : {&child_input, &child_output, &child_error}) {
    close_handle(*handle);
  }
  if (!created) {
    close_handle(to_child);
    close_handle(from_child);
    return program + " could not be started: " + error_text(error);
  }
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job != nullptr &&
      (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
       !AssignProcessToJobObject(job, started.hProcess))) {
    // Without a job the child still ends at the end of its input, when the server ends.
    close_handle(job);
  }
  ResumeThread(started.hThread);
  CloseHandle(started.hThread);

  self->process = started.hProcess;
  self->job = job;
  self->to_child = to_child;
  self->from_child = from_child;
  self->read_bytes.clear();
  self->read_taken = 0;
  self->waiting.clear();
  self->in_flight.clear();
  self->ended = false;
  self->exit_code = 0;
  SetEvent(self->write_done);
  self->start_read();
  return std::nullopt;
}

bool child_process::running() const { return self->process != nullptr; }

wait_handle child_process::output_descriptor() const {
  return self->ended ? no_wait_handle : self->read_done;
}

wait_handle child_process::input_descriptor() const {
  return self->ended || !sending() ? no_wait_handle : self->write_done;
}

void child_process::send(std::string bytes) {
  if (self->process != nullptr && !self->ended) {
    self->waiting += bytes;
  }
}

bool child_process::sending() const { return !self->waiting.empty() || !self->in_flight.empty(); }

std::size_t child_process::waiting_bytes() const { return self->waiting.size() + self->in_flight.size(); }

void child_process::flush() {
  while (!self->ended) {
    self->finish_write();
    if (self->write_pending || self->ended) {
      return;
    }
    if (self->in_flight.empty()) {
      if (self->waiting.empty()) {
        return;
      }
      const std::size_t size = std::min(self->waiting.size(), most_in_flight);
      self->in_flight.assign(self->waiting, 0, size);
      self->waiting.erase(0, size);
    }
    self->write_operation = OVERLAPPED{};
    self->write_operation.hEvent = self->write_done;
    if (!WriteFile(self->to_child, self->in_flight.data(), static_cast<DWORD>(self->in_flight.size()),
                   nullptr, &self->write_operation) &&
        GetLastError() != ERROR_IO_PENDING) {
      self->ended = true;
      return;
    }
    self->write_pending = true;
  }
}

std::size_t child_process::read(char* buffer, std::size_t size) {
  if (self->ended && self->read_taken == self->read_bytes.size()) {
    return 0;
  }
  self->finish_read();
  const std::size_t count = std::min(size, self->read_bytes.size() - self->read_taken);
  std::copy_n(self->read_bytes.data() + self->read_taken, count, buffer);
  self->read_taken += count;
  self->start_read();
  return count;
}

bool child_process::ended() const { return self->ended; }

void child_process::reap(int grace_milliseconds) {
  if (self->process == nullptr) {
    return;
  }
  // The end of its input asks the program to end; a program that does not is killed, with
  // whatever it started.
  state::cancel(self->to_child, self->write_operation, self->write_pending);
  state::cancel(self->from_child, self->read_operation, self->read_pending);
  close_handle(self->to_child);
  close_handle(self->from_child);
  if (WaitForSingleObject(self->process, static_cast<DWORD>(std::max(grace_milliseconds, 0))) !=
      WAIT_OBJECT_0) {
    if (self->job != nullptr) {
      TerminateJobObject(self->job, 1);
    } else {
      TerminateProcess(self->process, 1);
    }
    WaitForSingleObject(self->process, 10000);
  }
  DWORD code = 0;
  self->exit_code = GetExitCodeProcess(self->process, &code) ? code : 0;
  close_handle(self->process);
  close_handle(self->job);
  self->ended = true;
  self->waiting.clear();
  self->in_flight.clear();
  self->read_bytes.clear();
  self->read_taken = 0;
}

std::string child_process::end_description() const {
  return "exited with status " + std::to_string(self->exit_code);
}

std::int64_t child_process::current_process_id() { return static_cast<std::int64_t>(GetCurrentProcessId()); }

} // namespace tamro::lsp
