// An asynchronous HTTP/1.1 server over Boost.Beast and Asio. It accepts connections on one endpoint and
// answers the requests of each connection one after another, in the order they came (pipelined
// requests too), with a function of the request. No connection holds a thread while it waits: a few
// threads serve them all. Each request must arrive whole within a deadline
// that starts when the connection is made or the answer before it is sent, so that a client that is
// idle or slow is closed; each answer must be sent within a deadline too. Every answer, the
// server's own refusals too, says who sent it and when.
//
//   fortunes::http_server server(endpoint, [](const fortunes::http_request& request) {
//     fortunes::http_response answer{boost::beast::http::status::ok, request.version()};
//     answer.body() = "Hello\n";
//     return answer;
//   }, 4);
//   server.start();   // serves on 4 threads
//   ...
//   server.stop();
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fortunes {

using http_request = boost::beast::http::request<boost::beast::http::string_body>;
using http_response = boost::beast::http::response<boost::beast::http::string_body>;

// What the server answers a request with. For HEAD, a body it is given is not sent: its
// Content-Length is what the answer says. It may throw; the client then gets a 500.
using http_handler = std::function<http_response(const http_request&)>;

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

  // Stops accepting and serving and waits for the threads to end; the connections close when the
  // server is destroyed.
  void stop();

private:
  struct listener;
  // One io_context for each thread: a connection stays on one of them, which runs its steps one at
  // a time without locks.
  std::vector<std::unique_ptr<boost::asio::io_context>> contexts;
  std::vector<std::thread> threads;
  std::shared_ptr<listener> listening;
};

} // namespace fortunes
