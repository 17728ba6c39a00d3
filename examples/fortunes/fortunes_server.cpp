// fortunes_server: serves the fortunes page at /fortunes over HTTP, from an SQLite database read on
// every request, on threads of their own, so that a read held up by another program's writing
// holds up no other request.
//
//   fortunes_server [--host 127.0.0.1] [--port 8080] [--database PATH] [--shutdown-grace 10]
//
// Without --database it uses fortunes.db in the working folder. A database that does not exist is
// made with the 12 rows of the Fortune table. While another program holds the database locked for
// writing, the page is answered 503 with Retry-After. It prints the URL it listens on. On SIGINT or
// SIGTERM it stops accepting, answers the requests it has begun to read, for at most the grace
// time in seconds, and exits.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/verb.hpp>

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fortune_store.h"
#include "fortunes_page.h"
#include "http_server.h"

namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

constexpr std::string_view usage =
    "usage: fortunes_server [--host HOST] [--port PORT] [--database PATH] [--shutdown-grace SECONDS]";

// The longest grace the option takes: a day.
constexpr long most_grace_seconds = 86400;

struct options {
  std::string host = "127.0.0.1";
  int port = 8080;
  std::string database;
  // How long the requests begun when a stop signal comes have to be answered.
  std::chrono::seconds shutdown_grace{10};
};

// A whole number from low to high written in decimal digits alone, or -1.
long whole_number(const std::string& value, long low, long high) {
  if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos) {
    return -1;
  }
  const long number = std::strtol(value.c_str(), nullptr, 10);
  return number >= low && number <= high ? number : -1;
}

// Reads the options; false after a usage error, which it has reported.
bool read_options(int argc, char** argv, options& read) {
  for (int at = 1; at < argc; ++at) {
    const std::string_view name = argv[at];
    if (name == "--help") {
      std::cout << usage << '\n';
      std::exit(0);
    }
    if (name != "--host" && name != "--port" && name != "--database" && name != "--shutdown-grace") {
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
    } else if (name == "--shutdown-grace") {
      const long seconds = whole_number(value, 0, most_grace_seconds);
      if (seconds < 0) {
        std::cerr << "fortunes_server: not a number of seconds from 0 to " << most_grace_seconds << ": "
                  << value << '\n'
                  << usage << '\n';
        return false;
      }
      read.shutdown_grace = std::chrono::seconds(seconds);
    } else {
      const long port = whole_number(value, 0, 65535);
      if (port < 0) {
        std::cerr << "fortunes_server: not a port number: " << value << '\n' << usage << '\n';
        return false;
      }
      read.port = static_cast<int>(port);
    }
  }
  return true;
}

// Threads that serve the connections between them: one for each processor the server may run on.
unsigned server_threads() {
  cpu_set_t usable;
  const int count = sched_getaffinity(0, sizeof usable, &usable) == 0 ? CPU_COUNT(&usable) : 0;
  return static_cast<unsigned>(std::max(2, count));
}

// Each connection takes a file descriptor: the server may open as many as the hard limit allows.
void raise_file_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

fortunes::http_response serve_fortunes(fortunes::fortune_store& store, unsigned version) {
  std::vector<fortunes::fortune> rows;
  try {
    rows = store.read_all();
  } catch (const fortunes::store_busy&) {
    // Another program writes: the client may ask again in a moment.
    fortunes::http_response answer = fortunes::text_answer(
        http::status::service_unavailable, version, "The fortunes are being written; try again shortly.\n");
    answer.set(http::field::retry_after, "1");
    return answer;
  } catch (const fortunes::store_error& error) {
    std::cerr << "fortunes_server: " << error.what() << std::endl;
    return fortunes::text_answer(http::status::internal_server_error, version,
                                 "The fortunes could not be read.\n");
  }
  fortunes::http_response answer{http::status::ok, version};
  answer.set(http::field::content_type, "text/html; charset=utf-8");
  fortunes::render_fortunes_page(fortunes::page_rows(std::move(rows)), answer.body());
  return answer;
}

// GET and HEAD of /fortunes give the page, with or without a query, read on one of the query
// threads; every other path is not found, and every other method not allowed, answered at once.
void answer_request(const fortunes::http_request& request, const fortunes::http_reply& reply,
                    fortunes::fortune_store& store, asio::thread_pool& queries) {
  if (request.method() != http::verb::get && request.method() != http::verb::head) {
    fortunes::http_response answer = fortunes::text_answer(
        http::status::method_not_allowed, request.version(), "Only GET and HEAD are served.\n");
    answer.set(http::field::allow, "GET, HEAD");
    reply(std::move(answer));
    return;
  }
  if (const auto target = request.target(); target.substr(0, target.find('?')) == "/fortunes") {
    asio::post(queries,
               [&store, reply, version = request.version()] { reply(serve_fortunes(store, version)); });
    return;
  }
  reply(fortunes::text_answer(http::status::not_found, request.version(), "Not found.\n"));
}

std::string url_of(const std::string& host, unsigned short port) {
  const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return "http://" + shown + ":" + std::to_string(port) + "/fortunes";
}

} // namespace

int main(int argc, char** argv) {
  options chosen;
  if (!read_options(argc, argv, chosen)) {
    return 1;
  }
  // A failed write reports an error instead of ending the process.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);

  std::unique_ptr<fortunes::fortune_store> store;
  try {
    if (chosen.database.empty()) {
      chosen.database = "fortunes.db";
    }
    fortunes::create_database_if_missing(chosen.database);
    store = std::make_unique<fortunes::fortune_store>(chosen.database);
  } catch (const fortunes::store_error& error) {
    std::cerr << "fortunes_server: " << error.what() << '\n';
    return 1;
  }
  raise_file_limit();

  // SIGINT and SIGTERM wait for this thread alone: every thread started later inherits the mask.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  // The reads of the database wait on these threads, never on those that serve the connections.
  asio::thread_pool queries(server_threads());
  std::unique_ptr<fortunes::http_server> server;
  try {
    asio::io_context resolving;
    tcp::resolver resolver(resolving);
    const auto found = resolver.resolve(chosen.host, std::to_string(chosen.port), tcp::resolver::passive);
    server = std::make_unique<fortunes::http_server>(
        found.begin()->endpoint(),
        [&store, &queries](const fortunes::http_request& request, const fortunes::http_reply& reply) {
          answer_request(request, reply, *store, queries);
        },
        server_threads(), fortunes::http_settings{"tamro2cpp-fortunes"});
  } catch (const boost::system::system_error& error) {
    std::cerr << "fortunes_server: cannot listen on " << chosen.host << " port " << chosen.port << ": "
              << error.code().message() << '\n';
    return 1;
  }

  server->start();
  std::cout << "Listening on " << url_of(chosen.host, server->port()) << std::endl;
  int received = 0;
  sigwait(&stop_signals, &received);
  server->shutdown(chosen.shutdown_grace);
  // Reads still queued after the grace are dropped; those under way end within the busy wait.
  queries.stop();
  queries.join();
  server.reset();
  std::cout << "Stopped" << std::endl;
  return 0;
}
