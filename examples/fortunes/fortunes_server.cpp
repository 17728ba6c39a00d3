// fortunes_server: serves the fortunes page at /fortunes over HTTP, from an SQLite database read on
// every request.
//
//   fortunes_server [--host 127.0.0.1] [--port 8080] [--database PATH]
//
// Without --database it uses fortunes.db in the working folder, made with the 12 rows of the
// Fortune table when it does not exist. It prints the URL it listens on and stops on SIGINT or
// SIGTERM.
#include <httplib.h>

#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "fortune_store.h"
#include "fortunes_page.h"
#include "http_date.h"

namespace {

constexpr std::string_view usage = "usage: fortunes_server [--host HOST] [--port PORT] [--database PATH]";

struct options {
  std::string host = "127.0.0.1";
  int port = 8080;
  std::string database;
};

// Reads the options; false after a usage error, which it has reported.
bool read_options(int argc, char** argv, options& read) {
  for (int at = 1; at < argc; ++at) {
    const std::string_view name = argv[at];
    if (name == "--help") {
      std::cout << usage << '\n';
      std::exit(0);
    }
    if (name != "--host" && name != "--port" && name != "--database") {
      std::cerr << "fortunes_server: unknown argument " << name << '\n' << usage << '\n';
      return false;
    }
    if (at + 1 == argc) {
      std::cerr << "fortunes_server: " << name << " needs a value\n" << usage << '\n';
      return false;
    }
    const std::string value = argv[++at];
    if (name == "--host") {
      read.host = value;
    } else if (name == "--database") {
      read.database = value;
    } else {
      char* end = nullptr;
      const long port = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || port < 0 || port > 65535) {
        std::cerr << "fortunes_server: not a port number: " << value << '\n' << usage << '\n';
        return false;
      }
      read.port = static_cast<int>(port);
    }
  }
  return true;
}

// Connections stay open for this many requests; more than a load test sends on one.
constexpr std::size_t requests_per_connection = 1'000'000;
// Threads that serve connections; a kept-alive connection holds one while it is open.
constexpr std::size_t server_threads = 128;
// Connections that may wait to be accepted.
constexpr int connection_queue = 1024;

void serve_fortunes(fortunes::fortune_store& store, httplib::Response& response) {
  std::vector<fortunes::fortune> rows;
  try {
    rows = store.read_all();
  } catch (const fortunes::store_error& error) {
    std::cerr << "fortunes_server: " << error.what() << std::endl;
    response.status = 500;
    response.set_content("The fortunes could not be read.\n", "text/plain; charset=utf-8");
    return;
  }
  auto page = std::make_shared<std::string>();
  fortunes::render_fortunes_page(fortunes::page_rows(std::move(rows)), *page);
  // Given with its length, the page goes out as it is: the library compresses only the bodies it
  // is handed whole.
  response.set_content_provider(page->size(), "text/html; charset=utf-8",
                                [page](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                  return sink.write(page->data() + offset, length);
                                });
}

void set_routes(httplib::Server& server, fortunes::fortune_store& store) {
  server.set_pre_routing_handler([](const httplib::Request& request, httplib::Response& response) {
    if (request.method == "GET" || request.method == "HEAD") {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    response.status = 405;
    response.set_header("Allow", "GET, HEAD");
    response.set_content("Only GET and HEAD are served.\n", "text/plain; charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
  });
  server.Get("/fortunes", [&store](const httplib::Request&, httplib::Response& response) {
    serve_fortunes(store, response);
  });
  server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
    if (response.status == 404) {
      response.set_content("Not found.\n", "text/plain; charset=utf-8");
    }
  });
  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& response, std::exception_ptr error) {
        try {
          std::rethrow_exception(error);
        } catch (const std::exception& caught) {
          std::cerr << "fortunes_server: " << caught.what() << std::endl;
        } catch (...) {
          std::cerr << "fortunes_server: unknown exception" << std::endl;
        }
        response.status = 500;
        response.set_content("Internal server error.\n", "text/plain; charset=utf-8");
      });
  // Every response, the errors too, says who sent it and when.
  server.set_post_routing_handler([](const httplib::Request&, httplib::Response& response) {
    response.set_header("Server", "tamro2cpp-fortunes");
    response.set_header("Date", fortunes::http_date(std::time(nullptr)));
  });
}

std::string url_of(const std::string& host, int port) {
  const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return "http://" + shown + ":" + std::to_string(port) + "/fortunes";
}

} // namespace

int main(int argc, char** argv) {
  options chosen;
  if (!read_options(argc, argv, chosen)) {
    return 1;
  }

  std::unique_ptr<fortunes::fortune_store> store;
  try {
    if (chosen.database.empty()) {
      chosen.database = "fortunes.db";
      fortunes::create_default_database(chosen.database);
    }
    store = std::make_unique<fortunes::fortune_store>(chosen.database);
  } catch (const fortunes::store_error& error) {
    std::cerr << "fortunes_server: " << error.what() << '\n';
    return 1;
  }

  // SIGINT and SIGTERM go to one thread, which stops the server; every thread started later
  // inherits the mask that keeps them from the others.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  httplib::Server server;
  server.new_task_queue = [] { return new httplib::ThreadPool(server_threads); };
  server.set_keep_alive_max_count(requests_per_connection);
  server.set_tcp_nodelay(true);
  // The library listens with room for 5 connections waiting to be accepted: a load of 64 that
  // connect at once overflows that, and the connections it drops wait out TCP's retransmission
  // (1, 3, 7 seconds) before their first request is read. The listening socket, which the library
  // hands to its socket options before it binds, is given a longer queue once it is bound.
  int listening_socket = -1;
  server.set_socket_options([&listening_socket](socket_t socket) {
    httplib::default_socket_options(socket);
    listening_socket = socket;
  });
  set_routes(server, *store);

  const int port = chosen.port == 0 ? server.bind_to_any_port(chosen.host)
                                    : (server.bind_to_port(chosen.host, chosen.port) ? chosen.port : -1);
  if (port < 0) {
    std::cerr << "fortunes_server: cannot listen on " << chosen.host << " port " << chosen.port << '\n';
    return 1;
  }
  if (listening_socket >= 0) {
    ::listen(listening_socket, connection_queue);
  }

  std::atomic<bool> listening_done{false};
  std::thread stopper([&] {
    int received = 0;
    sigwait(&stop_signals, &received);
    // A signal that comes before the server has begun to listen must still stop it.
    while (!listening_done) {
      server.stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });

  std::cout << "Listening on " << url_of(chosen.host, port) << std::endl;
  const bool listened = server.listen_after_bind();
  listening_done = true;
  if (!listened) {
    // The stopper still waits for a signal: send it one.
    pthread_kill(stopper.native_handle(), SIGTERM);
  }
  stopper.join();
  std::cout << "Stopped" << std::endl;
  return listened ? 0 : 1;
}
