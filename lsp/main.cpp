// tamro2cpp-lsp: the language server for templates, over standard input and output.
//
// One loop: wait until the client has sent bytes or can take some, read what is
// there, answer every whole message at once, and write as much as the client
// reads. Nothing waits on the client, so a client that reads slowly never holds
// up the reading of what it sends; and what waits for it is bounded: past a
// bound of unsent output, requests are refused at once until the client has read
// half of it, and a client that meanwhile reads nothing for a while ends the server.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <limits>
#include <optional>
#include <string>

#include "lsp/child_process.h"
#include "lsp/clangd_link.h"
#include "lsp/framing.h"
#include "lsp/language_server.h"
#include "lsp/output_queue.h"
#include "lsp/runtime_folder.h"
#include "lsp/stdio_channel.h"

#ifndef TAMRO2CPP_VERSION
#define TAMRO2CPP_VERSION "unknown"
#endif

namespace {

using namespace tamro::lsp;
using std::chrono::steady_clock;

constexpr const char* usage_line = "Usage: tamro2cpp-lsp [--stdio]";

// Unsent output past which the client is taken for one that does not read.
constexpr std::size_t unsent_output_limit = std::size_t(16) << 20;

struct server_options {
  std::string runtime_include_folder;
  std::size_t max_message_size = message_reader::default_body_limit;
  std::chrono::seconds client_read_timeout{30};
};

void queue_output(language_server& server, output_queue& queue) {
  for (outgoing_message& message : server.take_output()) {
    queue.push(outgoing_message{frame_message(message.body), std::move(message.key)});
  }
}

// clangd beside the server: started when the server asks for it, its output handed to the
// server, the server's messages written to it, and its end reported so that the server can
// start it again.
class clangd_peer {
public:
  void serve(language_server& server) {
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
      for (std::size_t count; (count = process.read(buffer, sizeof buffer)) > 0;) {
        reader.feed(buffer, count);
        while (std::optional<frame_event> event = reader.next()) {
          server.take_clangd_frame(*event);
        }
      }
      if (!process.ended() && !reader.stopped()) {
        for (std::string& body : server.take_clangd_output()) {
          process.send(frame_message(body));
        }
        process.flush();
      }
      if (server.clangd_restart_wanted()) {
        continue;
      }
      if (!process.ended() && !reader.stopped()) {
        return;
      }
      process.reap();
      server.clangd_ended(process.end_description(), steady_clock::now());
    }
  }
  peer_descriptors descriptors() const { return {process.output_descriptor(), process.input_descriptor()}; }
  // Ends clangd with the server: the end of its input asks it to go.
  void stop() { process.reap(); }

private:
  child_process process;
  message_reader reader;
};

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

// A positive count: digits only, at most 18 of them.
std::optional<std::uint64_t> positive_count(const std::string& text) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const std::uint64_t value = std::stoull(text);
  return value > 0 ? std::optional<std::uint64_t>(value) : std::nullopt;
}

int usage_error(const std::string& message) {
  std::cerr << "ERROR: " << message << "\n" << usage_line << std::endl;
  return 1;
}

} // namespace

int main(int argc, char** argv) {
  server_options options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help") {
      std::cout
          << usage_line << "\n"
          << "Language server for tamro2cpp templates: the protocol over standard input and output.\n"
          << "  --stdio    talk over standard input and output (the default and only way)\n"
          << "  --max-message-size BYTES\n"
          << "             end with status 1 at a message larger than this (default 67108864, 64 MiB)\n"
          << "  --client-read-timeout SECONDS\n"
          << "             end with status 1 when the client reads nothing for this long while\n"
          << "             16 MiB wait unsent (default 30)\n"
          << "  --help     show this help and exit\n"
          << "  --version  show the version and exit\n"
          << "Settings (initialization options or workspace configuration, section tamro):\n"
          << "  tamro.strict            read with the strict checks (default true)\n"
          << "  tamro.reportExceptions  hover shows the code of --report-exceptions (default false)\n"
          << "  tamro.lineDirectives    hover shows the line directives (default true)\n"
          << "  tamro.html              read the text as HTML, as tamro2cpp --html (default false)\n"
          << "  tamro.clangd.path       the clangd to run for the C++ in templates, initialization\n"
          << "                          options only: a name looked up on the absolute folders of PATH, or\n"
          << "                          an absolute path; empty turns the C++ features off (default clangd)\n"
          << "  tamro.clangd.arguments  further arguments for clangd, initialization options only\n"
          << "  tamro.compileCommandsDir  the folder of compile_commands.json for clangd (default: searched\n"
          << "                          from each template's folder upwards, also in build/ folders)\n"
          << "  tamro.dataTypes         an object of class names and their data types, for the classes\n"
          << "                          whose template names none\n"
          << "  tamro.serializer        the serializer type of templates that name none (default\n"
          << "                          tamro::html_serializer<tamro::in_place_string>)\n"
          << std::flush;
      return 0;
    }
    if (argument == "--version") {
      std::cout << "tamro2cpp-lsp " TAMRO2CPP_VERSION "\n" << std::flush;
      return 0;
    }
    // Clients started through some editor libraries name their process this way.
    if (argument == "--stdio" || argument.rfind("--clientProcessId", 0) == 0) {
      continue;
    }
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    if (name == "--max-message-size" || name == "--client-read-timeout") {
      if (equals == std::string::npos && i + 1 >= argc) {
        return usage_error("Missing value for " + name);
      }
      const std::string value = equals == std::string::npos ? argv[++i] : argument.substr(equals + 1);
      const std::optional<std::uint64_t> count = positive_count(value);
      if (!count) {
        return usage_error("Invalid value for " + name + ": " + value);
      }
      if (name == "--max-message-size") {
        // A size beyond what the machine can address is refused rather than cut to a small one.
        constexpr std::uint64_t most = std::numeric_limits<std::size_t>::max();
        if (*count > most) {
          return usage_error("Invalid value for " + name + ": " + value + " (at most " +
                             std::to_string(most) + " here)");
        }
        options.max_message_size = static_cast<std::size_t>(*count);
      } else {
        options.client_read_timeout = std::chrono::seconds(std::min<std::uint64_t>(*count, 1u << 30));
      }
      continue;
    }
    return usage_error("Unknown argument: " + argument);
  }
  options.runtime_include_folder = runtime_include_folder(own_program_path(argv[0]));
  return serve(options);
}
