// An asynchronous HTTP/1.1 server over Boost.Beast and Asio. It accepts connections on one endpoint and
// answers the requests of each connection one after another, in the order they came (pipelined
// requests too), with a function of the request, which may answer at once or later from another
// thread. No connection holds a thread while it waits: a few threads serve them all. Each request
// must arrive whole within a deadline that starts when the connection is made or the answer before
// it is sent, so that a client that is idle or slow is closed; each answer must be sent within a
// deadline too. Every answer, the server's own refusals too, says who sent it and when. A server
// that shuts down answers the requests it has begun to read, and only those.
//
//   fortunes::http_server server(endpoint, [](const fortunes::http_request& request,
//                                             fortunes::http_reply reply) {
//     fortunes::http_response answer{boost::beast::http::status::ok, request.version()};
//     answer.body() = "Hello\n";
//     reply(std::move(answer));
//   }, 4);
//   server.start();                             // serves on 4 threads
//   ...
//   server.shutdown(std::chrono::seconds(10));  // or server.stop() at once
#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fortunes {

using http_request = boost::beast::http::request<boost::beast::http::string_body>;
using http_response = boost::beast::http::response<boost::beast::http::string_body>;

// Sends the answer to a request; called once, from any thread. For HEAD, a body it is given is not
// sent: its Content-Length is what the answer says.
using http_reply = std::function<void(http_response)>;

// Answers a request through reply, at once or later: the request stays as it is until then. A
// handler that throws before it has replied gives the client a 500.
using http_handler = std::function<void(const http_request&, http_reply)>;

// What every answer says of the server, how long a connection may take and how much it may send.
struct http_settings {
  // The Server header of every answer; there is none when it is empty. Every answer has a Date.
  std::string server_name;
  // From the connection, or the end of the answer before, to the end of the next request.
  std::chrono::steady_clock::duration request_time = std::chrono::seconds(5);
  // For sending one answer.
  std::chrono::steady_clock::duration answer_time = std::chrono::seconds(5);
  std::uint32_t header_bytes = 16 * 1024;
  std::uint64_t body_bytes = 64 * 1024;
};

// An answer of status with text as its body, in plain text of UTF-8.
http_response text_answer(boost::beast::http::status status, unsigned version, const char* text);

class http_server {
public:
  // Binds endpoint; throws boost::system::system_error when it cannot listen. It serves nothing until
  // start.
  http_server(const boost::asio::ip::tcp::endpoint& endpoint, http_handler handler, unsigned threads,
              http_settings settings = {});
  // Stops, as stop does.
  ~http_server();
  http_server(const http_server&) = delete;
  http_server& operator=(const http_server&) = delete;

  // The port it listens on, the one the kernel picked for port 0.
  unsigned short port() const;

  // Starts the threads, which accept and serve connections until stop.
  void start();

  // Stops accepting; closes the connections that wait for a request of which nothing has come, and
  // lets the others finish the request they have begun, answered with Connection: close. Returns
  // once they are all closed, or at the latest after grace, stopping as stop does.
  void shutdown(std::chrono::steady_clock::duration grace);

  // Stops accepting and serving and waits for the threads to end; the connections close when the
  // server is destroyed.
  void stop();

private:
  struct listener;
  using work_guard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;
  // One io_context for each thread: a connection stays on one of them, which runs its steps one at
  // a time without locks.
  std::vector<std::unique_ptr<boost::asio::io_context>> contexts;
  // Keeps each context running while it has no connection; released by shutdown.
  std::vector<work_guard> busy;
  std::vector<std::thread> threads;
  // How many threads have ended, for shutdown to wait on.
  std::mutex ended_mutex;
  std::condition_variable ended;
  std::size_t threads_ended = 0;
  std::shared_ptr<listener> listening;
};

} // namespace fortunes
