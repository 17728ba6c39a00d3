// tamro2cpp-lsp: the language server for templates, over standard input and output.
//
// One thread, one loop: wait until the client has sent bytes or can take some,
// read what is there, answer every whole message at once, and write as much as
// the client reads. Nothing waits on the client, so a client that reads slowly
// never holds up the reading of what it sends.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "lsp/framing.h"
#include "lsp/language_server.h"
#include "lsp/output_queue.h"

#ifndef TAMRO2CPP_VERSION
#define TAMRO2CPP_VERSION "unknown"
#endif

namespace {

using namespace tamro::lsp;

constexpr const char* usage_line = "Usage: tamro2cpp-lsp [--stdio]";

// A descriptor made non-blocking for the run and given back as it was.
class nonblocking {
public:
  explicit nonblocking(int descriptor) : descriptor(descriptor), flags(::fcntl(descriptor, F_GETFL)) {
    if (flags >= 0) {
      ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
    }
  }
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

void queue_output(language_server& server, output_queue& queue) {
  for (outgoing_message& message : server.take_output()) {
    queue.push(outgoing_message{frame_message(message.body), std::move(message.key)});
  }
}

// Writes what is left after exit, waiting a little for a client that is still reading.
void drain(output_queue& queue) {
  for (int rounds = 0; rounds < 20 && !queue.empty(); ++rounds) {
    pollfd out{1, POLLOUT, 0};
    if (::poll(&out, 1, 100) > 0 && (!queue.write_some(1) || (out.revents & (POLLERR | POLLHUP)))) {
      return;
    }
  }
}

int serve() {
  // A client that closes its end must not end the server with a signal.
  std::signal(SIGPIPE, SIG_IGN);
  nonblocking input_mode(0);
  nonblocking output_mode(1);
  message_reader reader;
  language_server server;
  output_queue queue;
  bool input_open = true;
  bool output_open = true;
  static char buffer[1 << 16];
  while (input_open && !server.exit_requested()) {
    pollfd descriptors[2] = {{0, POLLIN, 0}, {1, POLLOUT, 0}};
    const nfds_t count = output_open && !queue.empty() ? 2 : 1;
    if (::poll(descriptors, count, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    if (count == 2 && descriptors[1].revents != 0) {
      if (!queue.write_some(1) || (descriptors[1].revents & (POLLERR | POLLNVAL))) {
        output_open = false;
        queue.clear();
      }
    }
    if (descriptors[0].revents == 0) {
      continue;
    }
    const ssize_t read = ::read(0, buffer, sizeof buffer);
    if (read < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
        continue;
      }
      input_open = false;
      break;
    }
    if (read == 0) {
      input_open = false;
      break;
    }
    reader.feed(buffer, static_cast<std::size_t>(read));
    while (!server.exit_requested()) {
      std::optional<frame_event> event = reader.next();
      if (!event) {
        break;
      }
      server.take_frame(*event);
      if (output_open) {
        queue_output(server, queue);
      } else {
        server.take_output();
      }
    }
  }
  if (output_open) {
    drain(queue);
  }
  // A client that goes away without exit ends the server as an exit without shutdown would.
  return server.exit_requested() ? server.exit_status() : 1;
}

} // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help") {
      std::cout << usage_line << "\n"
                << "Language server for tamro2cpp templates: the protocol over standard input and output.\n"
                << "  --stdio    talk over standard input and output (the default and only way)\n"
                << "  --help     show this help and exit\n"
                << "  --version  show the version and exit\n"
                << "Settings (initialization options or workspace configuration, section tamro):\n"
                << "  tamro.strict            read with the strict checks (default true)\n"
                << "  tamro.reportExceptions  hover shows the code of --report-exceptions (default false)\n"
                << "  tamro.lineDirectives    hover shows the line directives (default true)\n"
                << "  tamro.html              read the text as HTML, as tamro2cpp --html (default false)\n"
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
    std::cerr << "ERROR: Unknown argument: " << argument << "\n" << usage_line << std::endl;
    return 1;
  }
  return serve();
}
