#include "lsp/server_loop.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <iostream>
#include <optional>

#include "lsp/clangd_peer.h"
#include "lsp/framing.h"
#include "lsp/language_server.h"
#include "lsp/output_queue.h"
#include "lsp/stdio_channel.h"

namespace tamro::lsp {

namespace {

using std::chrono::steady_clock;

// Unsent output past which the client is taken for one that does not read.
constexpr std::size_t unsent_output_limit = std::size_t(16) << 20;

void queue_output(language_server& server, output_queue& queue) {
  for (outgoing_message& message : server.take_output()) {
    queue.push(outgoing_message{frame_message(message.body), std::move(message.key)});
  }
}

// Writes what is left after exit, waiting a little for a client that is still reading.
void drain(stdio_channel& channel, output_queue& queue) {
  channel.ignore_input();
  const auto deadline = steady_clock::now() + std::chrono::seconds(2);
  while ((!queue.empty() || channel.writing()) && steady_clock::now() < deadline) {
    channel.wait(true, std::chrono::milliseconds(100));
    if (!channel.write(queue)) {
      return;
    }
  }
}

} // namespace

int serve(const server_options& options) {
  stdio_channel channel;
  message_reader reader(options.max_message_size);
  language_server server;
  server.set_runtime_include_folder(options.runtime_include_folder);
  output_queue queue;
  clangd_peer clangd;
  bool output_open = true;
  // Since when output has waited, for the time the client has read nothing.
  steady_clock::time_point waiting_since = steady_clock::now();
  // Whether the client is taken to read what it is sent: no longer once the unsent output
  // passes the bound, and again once it has read half of it.
  bool client_reading = true;
  const auto update_reading = [&](std::size_t unsent) {
    if (client_reading ? unsent > unsent_output_limit : unsent <= unsent_output_limit / 2) {
      client_reading = !client_reading;
      server.set_client_reading(client_reading);
    }
  };
  // The server's answers go to the client while it can be written to, and nowhere once not.
  const auto hand_on = [&] {
    if (output_open) {
      queue_output(server, queue);
    } else {
      server.take_output();
    }
  };
  const auto write_output = [&] {
    if (output_open && !channel.write(queue)) {
      output_open = false;
      queue.clear();
    }
  };
  static char buffer[message_reader::read_size];
  while (!server.exit_requested()) {
    clangd.serve(server);
    hand_on();
    std::optional<std::chrono::milliseconds> timeout;
    update_reading(queue.unsent_bytes());
    if (!client_reading) {
      const auto now = steady_clock::now();
      const auto idle = now - std::max(waiting_since, channel.last_output());
      if (idle >= options.client_read_timeout) {
        std::cerr << "ERROR: The client has read nothing for " << options.client_read_timeout.count()
                  << " s, with " << queue.unsent_bytes() << " bytes unsent" << std::endl;
        return 1;
      }
      timeout = std::chrono::ceil<std::chrono::milliseconds>(options.client_read_timeout - idle);
    }
    // A request that clangd leaves unanswered is answered by the server once it is due.
    if (const auto due = server.clangd_deadline()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(
          std::max(*due - steady_clock::now(), steady_clock::duration::zero()));
      timeout = timeout ? std::min(*timeout, left) : left;
    }
    channel.wait(output_open && !queue.empty(), timeout, clangd.descriptors());
    clangd.serve(server);
    server.expire_clangd_requests(steady_clock::now());
    hand_on();
    write_output();
    const std::size_t count = channel.read(buffer, sizeof buffer);
    if (count == 0) {
      if (channel.input_closed()) {
        break;
      }
      continue;
    }
    reader.feed(buffer, count);
    while (!server.exit_requested()) {
      std::optional<frame_event> event = reader.next();
      if (!event) {
        break;
      }
      if (event->what == frame_event::kind::too_large) {
        std::cerr << "ERROR: Message of " << event->text << " bytes is larger than --max-message-size "
                  << options.max_message_size << std::endl;
        if (output_open) {
          drain(channel, queue);
        }
        return 1;
      }
      const bool was_empty = queue.empty();
      update_reading(queue.unsent_bytes());
      server.take_frame(std::move(*event));
      hand_on();
      if (was_empty && !queue.empty()) {
        waiting_since = steady_clock::now();
      }
    }
    // A change's own diagnostics go out before its projection is made for clangd, at the top.
    if (output_open && !queue.empty()) {
      channel.wait(true, std::chrono::milliseconds(0));
      write_output();
    }
  }
  clangd.stop();
  if (output_open) {
    drain(channel, queue);
  }
  // A client that goes away without exit ends the server as an exit without shutdown would.
  return server.exit_requested() ? server.exit_status() : 1;
}

} // namespace tamro::lsp
