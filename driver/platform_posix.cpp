// The operating system's calls on POSIX systems, where file names are bytes and
// UTF-8 names pass through unchanged.
#include "driver/platform.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamro {

namespace {

// The signals that stop a build step: Ctrl-C, a build tool stopping its jobs, a closed terminal
// or pipe, and a file-size limit.
constexpr int stopping_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ};

// The temporary file that a signal removes. A signal handler may only make async-signal-safe
// calls, so the name is made before writing starts and the handler reads it through one lock-free
// pointer; the process is single-threaded, so it is the only global of the tool.
std::string interrupted_storage;
std::atomic<const char*> interrupted_name{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

extern "C" void remove_temporary_and_stop(int signal_number) {
  const int saved_errno = errno;
  remove_interrupted_temporary();
  // The handler was reset to the default action on entry and the signal is blocked while it runs:
  // raised again, it ends the process as it would have when the handler returns.
  raise(signal_number);
  errno = saved_errno;
}

void install_handlers() {
  static bool installed = false;
  if (installed) {
    return;
  }
  installed = true;
  for (const int signal_number : stopping_signals) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
      // Ignored by whoever started the run: a write then fails and is reported as usual.
      continue;
    }
    struct sigaction action {};
    action.sa_handler = remove_temporary_and_stop;
    sigemptyset(&action.sa_mask);
    // The flag is an unsigned constant on some systems, the field an int.
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigaction(signal_number, &action, nullptr);
  }
}

sigset_t stopping_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : stopping_signals) {
    sigaddset(&set, signal_number);
  }
  return set;
}

} // namespace

utf8_command_line::utf8_command_line(int argc, const char* const* argv) : arguments(argv, argv + argc) {
  point_at_arguments();
}

void utf8_command_line::point_at_arguments() {
  for (const std::string& argument : arguments) {
    pointers.push_back(argument.c_str());
  }
  pointers.push_back(nullptr);
}

void use_binary_standard_streams() {}

std::FILE* open_file(const std::string& name, const char* mode) { return std::fopen(name.c_str(), mode); }

new_file create_new_file(const std::string& name) {
  const int descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    const creation outcome = errno == EEXIST         ? creation::exists
                             : errno == ENAMETOOLONG ? creation::name_too_long
                                                     : creation::failed;
    return {nullptr, outcome};
  }
  std::FILE* file = fdopen(descriptor, "wb");
  if (!file) {
    close(descriptor);
    unlink(name.c_str());
    return {nullptr, creation::failed};
  }
  return {file, creation::created};
}

void copy_owner_and_mode(std::FILE* file, const std::string& existing_name) {
  struct stat existing {};
  if (stat(existing_name.c_str(), &existing) != 0) {
    return;
  }
  const int descriptor = fileno(file);
  // Only root may give a file to another user; anyone else keeps the new file's owner. The owner
  // goes first, since a change of owner clears the mode's special bits.
  if (geteuid() == 0) {
    [[maybe_unused]] const int ignored = fchown(descriptor, existing.st_uid, existing.st_gid);
  }
  // Set-user-ID and set-group-ID would make a copy run with rights that its writer never had.
  fchmod(descriptor, existing.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO | S_ISVTX));
}

bool replace_file(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool may_write(const std::string& name) {
  // Without blocking, should the file have turned into a pipe since it was looked at.
  const int descriptor = open(name.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    return false;
  }
  close(descriptor);
  return true;
}

bool remove_file(const std::string& name) { return unlink(name.c_str()) == 0; }

bool is_same_file(const std::string& first, const std::string& second) {
  struct stat one {};
  struct stat other {};
  return stat(first.c_str(), &one) == 0 && stat(second.c_str(), &other) == 0 && one.st_dev == other.st_dev &&
         one.st_ino == other.st_ino;
}

bool standard_output_is_file(const std::string& name) {
  struct stat output {};
  struct stat file {};
  return fstat(STDOUT_FILENO, &output) == 0 && S_ISREG(output.st_mode) && stat(name.c_str(), &file) == 0 &&
         output.st_dev == file.st_dev && output.st_ino == file.st_ino;
}

bool is_reserved_device_name(const std::string&) { return false; }

interruptions_deferred::interruptions_deferred() {
  static_assert(sizeof(sigset_t) <= sizeof saved_mask && alignof(sigset_t) <= 16);
  const sigset_t blocked = stopping_signal_set();
  sigprocmask(SIG_BLOCK, &blocked, reinterpret_cast<sigset_t*>(saved_mask));
}

interruptions_deferred::~interruptions_deferred() {
  sigprocmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(saved_mask), nullptr);
}

void remove_when_interrupted(const std::string& name) {
  install_handlers();
  interrupted_name.store(nullptr);
  interrupted_storage = name;
  if (!name.empty()) {
    interrupted_name.store(interrupted_storage.c_str());
  }
}

void remove_interrupted_temporary() {
  // Only async-signal-safe calls: a signal handler makes this one.
  if (const char* name = interrupted_name.load()) {
    unlink(name);
  }
}

} // namespace tamro
