#include "lsp/clangd_peer.h"

#include <chrono>
#include <optional>
#include <string>

namespace tamro::lsp {

void clangd_peer::serve(language_server& server) {
  // A clangd that ended is started again at once, not at the next wake of the loop.
  for (;;) {
    if (server.clangd_restart_wanted()) {
      process.reap();
      server.clangd_stopped();
    }
    if (std::optional<std::string> program = server.clangd_to_start()) {
      reader = message_reader();
      if (std::optional<std::string> error =
              process.start(*program, server.clangd_arguments(), clangd_link::unset_variables())) {
        server.clangd_not_started(*error);
        return;
      }
      server.clangd_started(child_process::current_process_id());
    }
    if (!process.running()) {
      return;
    }
    static char buffer[message_reader::read_size];
    // A bounded amount a wake, so that a clangd that writes faster than the server reads does
    // not keep the loop from the client: the rest waits in the pipe for the next turn.
    std::size_t taken = 0;
    for (std::size_t count; taken < most_read_a_wake && (count = process.read(buffer, sizeof buffer)) > 0;) {
      taken += count;
      reader.feed(buffer, count);
      while (std::optional<frame_event> event = reader.next()) {
        server.take_clangd_frame(*event);
      }
    }
    if (!process.ended() && !reader.stopped()) {
      process.flush();
      server.set_clangd_backed_up(process.waiting_bytes() > most_unsent_held);
      if (process.waiting_bytes() <= most_unsent_held) {
        for (std::string& body : server.take_clangd_output()) {
          process.send(frame_message(body));
        }
        process.flush();
      }
      if (process.waiting_bytes() > most_unsent) {
        server.clangd_reads_nothing(std::chrono::steady_clock::now());
      }
    }
    if (server.clangd_restart_wanted()) {
      continue;
    }
    if (!process.ended() && !reader.stopped()) {
      return;
    }
    process.reap();
    server.clangd_ended(process.end_description(), std::chrono::steady_clock::now());
  }
}

} // namespace tamro::lsp
