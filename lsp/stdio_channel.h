// Standard input and output of the server, read and written without ever
// waiting on the client: the loop waits on the channel for input or for room
// to write, reads what has come, and writes what the client takes now.
//
//   stdio_channel channel;
//   channel.wait(!queue.empty(), std::chrono::milliseconds(500));
//   std::size_t count = channel.read(buffer, sizeof buffer);  // 0: nothing yet, or closed
//   channel.write(queue);                                     // false once output is broken
//
// On POSIX systems both descriptors are made non-blocking and polled; on
// Windows a reader thread and a writer thread do the blocking calls, and the
// wait also waits on the events of the child process's pipes.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

#include "lsp/output_queue.h"

namespace tamro::lsp {

// What the wait waits on for a child process: a descriptor to poll on POSIX systems, the
// event of a pending read or write of a pipe on Windows.
#ifdef _WIN32
using wait_handle = void*;
inline constexpr wait_handle no_wait_handle = nullptr;
#else
using wait_handle = int;
inline constexpr wait_handle no_wait_handle = -1;
#endif

// The pipes of a child process that the wait also wakes for: its output, and its input
// while bytes wait for it.
struct peer_descriptors {
  wait_handle output = no_wait_handle;
  wait_handle input = no_wait_handle;
};

class stdio_channel {
public:
  stdio_channel();
  ~stdio_channel();
  stdio_channel(const stdio_channel&) = delete;
  stdio_channel& operator=(const stdio_channel&) = delete;

  // Waits until input has come or input ended, or, when output is waiting,
  // until some can be written, or until the peer has output or room for input; at most
  // the timeout, when one is given.
  void wait(bool output_waiting, std::optional<std::chrono::milliseconds> timeout,
            const peer_descriptors& peer = {});
  // Takes input that has come, at most size bytes; 0 when there is none now.
  std::size_t read(char* buffer, std::size_t size);
  // True once the input has ended and all of it has been read.
  bool input_closed() const;
  // Waits no longer for input: from now on only output wakes wait.
  void ignore_input();
  // Writes as much of the queue as the client takes now, consuming it from the
  // queue; false when the output is closed or failed.
  bool write(output_queue& queue);
  // True while bytes handed to the system are still on their way out (Windows
  // only: the writer thread holds a piece of the queue).
  bool writing() const;
  // The time at which the client last took bytes, or the channel was made.
  std::chrono::steady_clock::time_point last_output() const;

private:
  struct state;
  std::unique_ptr<state> self;
};

} // namespace tamro::lsp
