// The child process on POSIX systems: posix_spawn with two pipes, the server's
// ends non-blocking and closed on exec, so that no other program inherits them.
#include "lsp/child_process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "lsp/program_search.h"

// Runs a program with pipes on its standard input and output, and blocks on neither pipe. start()
// finds and spawns the program and keeps the server's two pipe ends; send() only queues bytes,
// flush() writes what the pipe takes, and read() takes what has come. When flush() or read() finds
// the pipe ended or broken, it just sets a flag: the process id and the descriptors stay held
// until reap() collects them. The exit status is therefore known only after reap().
extern char** environ;

namespace tamro::lsp {

namespace {

// Leaves -1 behind, so a second call does nothing and cannot close a number reused since.
void close_descriptor(int& descriptor) {
  if (descriptor >= 0) {
    ::close(descriptor);
    descriptor = -1;
  }
}

// A pipe whose both ends are closed on exec; the server's end is also non-blocking.
bool open_pipe(int ends[2], int server_end) {
  if (::pipe(ends) != 0) {
    return false;
  }
  // The child needs neither end as opened here: the copies that dup2 makes at 0 and 1 do not carry
  // the close-on-exec flag.
  for (int i = 0; i < 2; ++i) {
    ::fcntl(ends[i], F_SETFD, FD_CLOEXEC);
  }
  ::fcntl(ends[server_end], F_SETFL, ::fcntl(ends[server_end], F_GETFL) | O_NONBLOCK);
  return true;
}

// Whether the file is one that runs: a regular file that may be executed.
bool runnable(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The server's environment less the variables named.
std::vector<char*> environment_without(const std::vector<std::string>& unset_variables) {
  // Holds pointers into environ, not copies, so the list is good only while the environment stays
  // unchanged.
  std::vector<char*> kept;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text(*entry);
    // "PATH=/bin" gives "PATH"; an entry without "=" counts as a name as a whole, since substr
    // cuts npos to the length.
    const std::string_view name = text.substr(0, text.find('='));
    if (std::find(unset_variables.begin(), unset_variables.end(), name) == unset_variables.end()) {
      kept.push_back(*entry);
    }
  }
  kept.push_back(nullptr);
  return kept;
}

} // namespace

struct child_process::state {
  pid_t pid = -1;
  int to_child = -1;
  int from_child = -1;
  std::string waiting;
  // May be true while pid is still positive: the program is then finished with but not yet reaped.
  bool ended = false;
  int status = 0;
};

child_process::child_process() : self(std::make_unique<state>()) {}

child_process::~child_process() {
  if (self->pid > 0) {
    reap(0);
  }
}

std::optional<std::string> child_process::start(const std::string& program,
                                                const std::vector<std::string>& arguments,
                                                const std::vector<std::string>& unset_variables) {
  if (self->pid > 0) {
    reap(0);
  }
  // Found before spawning, since not every spawn reports a program that cannot be run.
  const char* search_path = std::getenv("PATH");
  const program_file file = find_program(program, search_path ? search_path : "/usr/local/bin:/usr/bin:/bin",
                                         path_style::posix, runnable);
  if (!file.path) {
    return file.reason;
  }
  // A program that goes away must not end the server with a signal on the next write.
  std::signal(SIGPIPE, SIG_IGN);
  int input[2];
  int output[2];
  if (!open_pipe(input, 1)) {
    return std::string("no pipe for ") + program + ": " + std::strerror(errno);
  }
  if (!open_pipe(output, 0)) {
    // Kept first, since the calls to close may change errno.
    const int error = errno;
    ::close(input[0]);
    ::close(input[1]);
    return std::string("no pipe for ") + program + ": " + std::strerror(error);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The program sees its name as given, though the path found is what runs. argv points into these
  // strings, so the vector must not grow once argv is filled.
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  std::vector<char*> environment = environment_without(unset_variables);
  pid_t pid = -1;
  const int error =
      ::posix_spawn(&pid, file.path->c_str(), &actions, nullptr, argv.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  ::close(output[1]);
  // The child's ends are closed by now either way; a write end of the output kept here would stop
  // read() from ever seeing the end.
  if (error != 0) {
    ::close(input[1]);
    ::close(output[0]);
    return program + " could not be started: " + std::strerror(error);
  }
  self->pid = pid;
  self->to_child = input[1];
  self->from_child = output[0];
  self->waiting.clear();
  self->ended = false;
  self->status = 0;
  return std::nullopt;
}

bool child_process::running() const { return self->pid > 0; }

wait_handle child_process::output_descriptor() const { return self->ended ? -1 : self->from_child; }

wait_handle child_process::input_descriptor() const {
  // With nothing queued the pipe nearly always has room, and waiting on it would wake the loop
  // again and again.
  return self->ended || self->waiting.empty() ? -1 : self->to_child;
}

void child_process::send(std::string bytes) {
  // Bytes for a program that is not running or has ended are dropped without a word.
  if (self->pid > 0 && !self->ended) {
    self->waiting += bytes;
  }
}

bool child_process::sending() const { return !self->waiting.empty(); }

std::size_t child_process::waiting_bytes() const { return self->waiting.size(); }

void child_process::flush() {
  while (!self->waiting.empty() && !self->ended) {
    const ssize_t count = ::write(self->to_child, self->waiting.data(), self->waiting.size());
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      // A full pipe leaves the rest queued for the next flush. Other errors end the exchange, such
      // as EPIPE, which arrives here because start() ignores SIGPIPE.
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        self->ended = true;
      }
      return;
    }
    // A write may be partial: of 10 bytes queued with 4 taken, 6 stay for the next round.
    self->waiting.erase(0, static_cast<std::size_t>(count));
  }
}

std::size_t child_process::read(char* buffer, std::size_t size) {
  if (self->ended || self->from_child < 0) {
    return 0;
  }
  for (;;) {
    const ssize_t count = ::read(self->from_child, buffer, size);
    if (count > 0) {
      return static_cast<std::size_t>(count);
    }
    if (count < 0 && errno == EINTR) {
      continue;
    }
    // Zero bytes means the end of output, so the caller's size must not be 0.
    if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
      self->ended = true;
    }
    return 0;
  }
}

bool child_process::ended() const { return self->ended; }

void child_process::reap(int grace_milliseconds) {
  if (self->pid <= 0) {
    return;
  }
  // The end of its input asks the program to end; a program that does not is killed.
  close_descriptor(self->to_child);
  close_descriptor(self->from_child);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(grace_milliseconds);
  int status = 0;
  pid_t done = 0;
  // Looks every 10 ms until the deadline; with a grace of 0 it looks once and goes straight to the
  // kill.
  while ((done = ::waitpid(self->pid, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (done == 0) {
    ::kill(self->pid, SIGKILL);
    // This wait may block, as SIGKILL cannot be caught or ignored; only a signal to the server
    // repeats it.
    while ((done = ::waitpid(self->pid, &status, 0)) < 0 && errno == EINTR) {
    }
  }
  self->status = done == self->pid ? status : 0;
  // Makes a second reap() return at once and keeps a later kill from reaching a reused process id.
  self->pid = -1;
  self->ended = true;
  self->waiting.clear();
}

std::string child_process::end_description() const {
  // The status is waitpid's raw value, which only these macros take apart.
  if (WIFSIGNALED(self->status)) {
    return "was killed by signal " + std::to_string(WTERMSIG(self->status));
  }
  return "exited with status " + std::to_string(WEXITSTATUS(self->status));
}

std::int64_t child_process::current_process_id() { return ::getpid(); }

} // namespace tamro::lsp
