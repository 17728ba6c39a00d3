// The channel on POSIX systems: both descriptors non-blocking, one poll for both.
#include "lsp/stdio_channel.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace tamro::lsp {

namespace {

// A descriptor made non-blocking for the run and given back as it was.
class nonblocking {
public:
  explicit nonblocking(int made_nonblocking)
      : descriptor(made_nonblocking), flags(::fcntl(made_nonblocking, F_GETFL)) {
    // F_GETFL gives -1 for a descriptor that is not open; it is then left alone, here and in the
    // destructor.
    if (flags >= 0) {
      ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
    }
  }
  // The flag belongs to the open file, which other processes such as the parent shell may share,
  // so it must not stay set.
  ~nonblocking() {
    if (flags >= 0) {
      ::fcntl(descriptor, F_SETFL, flags);
    }
  }
  nonblocking(const nonblocking&) = delete;
  nonblocking& operator=(const nonblocking&) = delete;

private:
  int descriptor;
  int flags;
};

} // namespace

struct stdio_channel::state {
  nonblocking input_mode{0};
  nonblocking output_mode{1};
  // Both ready flags are set by wait and used up by the next read or write, so each needs a wait
  // before it.
  bool input_ready = false;
  bool output_ready = false;
  bool input_closed = false;
  std::chrono::steady_clock::time_point last_output = std::chrono::steady_clock::now();
};

stdio_channel::stdio_channel() {
  // A client that closes its end must not end the server with a signal.
  std::signal(SIGPIPE, SIG_IGN);
  self = std::make_unique<state>();
}

// Defaulted here because unique_ptr can delete state only where the type is complete.
stdio_channel::~stdio_channel() = default;

void stdio_channel::wait(bool output_waiting, std::optional<std::chrono::milliseconds> timeout) {
  pollfd descriptors[2] = {{0, POLLIN, 0}, {1, POLLOUT, 0}};
  // Closed input is left out by starting at the second entry: with output waiting, poll then sees
  // one descriptor, 1.
  pollfd* first = self->input_closed ? descriptors + 1 : descriptors;
  const nfds_t count = (self->input_closed ? 0u : 1u) + (output_waiting ? 1u : 0u);
  // A long wait is cut into hours; the loop waits again.
  const int wait_for =
      timeout ? static_cast<int>(std::min<std::chrono::milliseconds::rep>(timeout->count(), 3600000)) : -1;
  self->input_ready = self->output_ready = false;
  if (count == 0) {
    return;
  }
  // A timeout gives 0, an error or a signal -1; both leave the two flags false.
  if (::poll(first, count, wait_for) <= 0) {
    return;
  }
  // Any event counts, not just POLLIN: a hang-up must reach read, which then finds the end.
  self->input_ready = !self->input_closed && descriptors[0].revents != 0;
  self->output_ready = output_waiting && descriptors[1].revents != 0;
}

std::size_t stdio_channel::read(char* buffer, std::size_t size) {
  if (!self->input_ready || self->input_closed) {
    return 0;
  }
  self->input_ready = false;
  const ssize_t count = ::read(0, buffer, size);
  if (count > 0) {
    return static_cast<std::size_t>(count);
  }
  // A count of 0 is the end of input, so size must not be 0. Errors other than these three end the
  // input too.
  if (count == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
    self->input_closed = true;
  }
  return 0;
}

bool stdio_channel::input_closed() const { return self->input_closed; }

void stdio_channel::ignore_input() { self->input_closed = true; }

bool stdio_channel::write(output_queue& queue) {
  if (!self->output_ready) {
    return true;
  }
  self->output_ready = false;
  while (!queue.empty()) {
    const std::string_view bytes = queue.front_bytes();
    const ssize_t count = ::write(1, bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      // A full pipe is no failure: the rest stays queued for the next wait.
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    self->last_output = std::chrono::steady_clock::now();
    queue.consume(static_cast<std::size_t>(count));
    // If 4096 of 5000 bytes went out, the client has no more room now, and 904 stay at the front.
    if (static_cast<std::size_t>(count) < bytes.size()) {
      return true;
    }
  }
  return true;
}

bool stdio_channel::writing() const { return false; }

std::chrono::steady_clock::time_point stdio_channel::last_output() const { return self->last_output; }

} // namespace tamro::lsp
