// A program that the server runs beside itself and speaks to over pipes: its
// standard input and output are the server's, non-blocking, its standard error
// goes nowhere. The loop waits on what output_descriptor() gives and on what
// input_descriptor() gives while bytes wait to go: descriptors to poll on POSIX
// systems, the events of overlapped pipes on Windows.
//
//   child_process peer;
//   if (auto error = peer.start("clangd", {"--log=error"}, {"CLANGD_FLAGS"})) { ... }  // "clangd was not
//   found on PATH" peer.send(frame_message(body)); peer.flush();                             // writes what
//   the program takes now std::size_t count = peer.read(buffer, sizeof buffer);   // 0: nothing yet, or ended
//   if (peer.ended()) { peer.reap(); peer.end_description(); }  // "exited with status 1"
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lsp/stdio_channel.h"

namespace tamro::lsp {

class child_process {
public:
  child_process();
  ~child_process();
  child_process(const child_process&) = delete;
  child_process& operator=(const child_process&) = delete;

  // Starts the program, a bare name looked up on the absolute folders of PATH or an absolute
  // path (find_program), with the arguments and the server's environment less the variables
  // named; the reason when it could not be started.
  std::optional<std::string> start(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::vector<std::string>& unset_variables = {});
  bool running() const;
  // What to wait on for output of the program, or no_wait_handle.
  wait_handle output_descriptor() const;
  // What to wait on for room to write while bytes wait to go, or no_wait_handle.
  wait_handle input_descriptor() const;
  // Queues bytes for the program's input.
  void send(std::string bytes);
  bool sending() const;
  // The bytes queued that the program has not taken yet.
  std::size_t waiting_bytes() const;
  // Writes what the program takes now of what waits.
  void flush();
  // Takes output of the program, at most size bytes; 0 when there is none now.
  std::size_t read(char* buffer, std::size_t size);
  // True once the program's output has ended or its input broke: it has gone or is going.
  bool ended() const;
  // Waits for the program that has ended, killing it when it has not exited within the
  // grace time, and lets go of its pipes.
  void reap(int grace_milliseconds = 1000);
  // How the reaped program ended: "exited with status N" or, on POSIX systems, "was killed by
  // signal N".
  std::string end_description() const;

  // The server's own process id, which clangd watches so as to end with it.
  static std::int64_t current_process_id();

private:
  struct state;
  std::unique_ptr<state> self;
};

} // namespace tamro::lsp
