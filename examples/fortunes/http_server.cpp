// The accepting loop and the connections of http_server, each connection a chain of asynchronous
// reads and writes on one io_context.
#include "http_server.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <algorithm>
#include <ctime>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include "http_date.h"

namespace fortunes {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// After an accept fails, most often for want of file descriptors, the next waits this long, so that
// the loop does not spin while it cannot take connections.
constexpr auto accept_pause = std::chrono::milliseconds(50);

// After the last answer of a connection the server stops sending, then reads what the client still
// sends, for at most this long, before it closes: closing with bytes unread would reset the
// connection, and the client could lose the answer.
constexpr auto closing_time = std::chrono::seconds(2);

// The answer to a request that could not be read; the connection closes after it.
http_response refusal(beast::error_code error) {
  if (error == http::error::header_limit) {
    return text_answer(http::status::request_header_fields_too_large, 11,
                       "The request's header is too large.\n");
  }
  if (error == http::error::body_limit) {
    return text_answer(http::status::payload_too_large, 11, "The request's body is too large.\n");
  }
  return text_answer(http::status::bad_request, 11, "The request could not be read.\n");
}

// The handler and the settings, shared by the listener and every connection it made.
struct service {
  http_handler handler;
  http_settings settings;
};

class connection : public std::enable_shared_from_this<connection> {
public:
  connection(tcp::socket socket, std::shared_ptr<const service> service_to_use)
      : stream(std::move(socket)), served(std::move(service_to_use)) {}

  void start() { read_request(); }

private:
  void read_request() {
    parser.emplace();
    parser->header_limit(served->settings.header_bytes);
    parser->body_limit(served->settings.body_bytes);
    stream.expires_after(served->settings.request_time);
    http::async_read(
        stream, buffer, *parser,
        [self = shared_from_this()](beast::error_code error, std::size_t) { self->on_request(error); });
  }

  void on_request(beast::error_code error) {
    if (error == http::error::end_of_stream || error == http::error::partial_message) {
      close();
      return;
    }
    if (error) {
      // A request that is malformed or too large is refused; a deadline that passed, or a
      // connection that broke, has left no one to answer.
      if (error.category() == http::make_error_code(http::error::bad_target).category()) {
        send(refusal(error), false);
      }
      return;
    }
    const http_request& request = parser->get();
    http_response answer;
    try {
      answer = served->handler(request);
    } catch (const std::exception& caught) {
      std::cerr << "fortunes_server: " << caught.what() << std::endl;
      answer =
          text_answer(http::status::internal_server_error, request.version(), "Internal server error.\n");
    }
    const bool head = request.method() == http::verb::head;
    answer.version(request.version());
    send(std::move(answer), request.keep_alive(), head);
  }

  void send(http_response answer, bool keep_alive, bool head = false) {
    sent = std::move(answer);
    if (!served->settings.server_name.empty()) {
      sent.set(http::field::server, served->settings.server_name);
    }
    sent.set(http::field::date, http_date(std::time(nullptr)));
    sent.keep_alive(keep_alive);
    if (keep_alive) {
      // Tells the client how long the connection waits for its next request.
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(served->settings.request_time);
      sent.set(http::field::keep_alive, "timeout=" + std::to_string(seconds.count()));
    }
    sent.prepare_payload();
    if (head) {
      // Content-Length stays that of the body a GET would have had.
      sent.body().clear();
    }
    stream.expires_after(served->settings.answer_time);
    http::async_write(stream, sent, [self = shared_from_this()](beast::error_code error, std::size_t) {
      self->on_sent(error);
    });
  }

  void on_sent(beast::error_code error) {
    if (error) {
      return;
    }
    if (sent.need_eof()) {
      close();
      return;
    }
    read_request();
  }

  void close() {
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream.expires_after(closing_time);
    drain();
  }

  void drain() {
    buffer.clear();
    stream.async_read_some(buffer.prepare(4096),
                           [self = shared_from_this()](beast::error_code error, std::size_t) {
                             if (!error) {
                               self->drain();
                             }
                           });
  }

  beast::tcp_stream stream;
  std::shared_ptr<const service> served;
  beast::flat_buffer buffer;
  std::optional<http::request_parser<http::string_body>> parser;
  http_response sent;
};

} // namespace

http_response text_answer(http::status status, unsigned version, const char* text) {
  http_response answer{status, version};
  answer.set(http::field::content_type, "text/plain; charset=utf-8");
  answer.body() = text;
  return answer;
}

struct http_server::listener : std::enable_shared_from_this<listener> {
  listener(std::vector<std::unique_ptr<asio::io_context>>& server_contexts, const tcp::endpoint& endpoint,
           http_handler handler, http_settings settings)
      : contexts(server_contexts), acceptor(*server_contexts.front()), pause(*server_contexts.front()),
        served(std::make_shared<service>(service{std::move(handler), settings})) {
    acceptor.open(endpoint.protocol());
    acceptor.set_option(asio::socket_base::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen(asio::socket_base::max_listen_connections);
    acceptor.non_blocking(true);
    port = acceptor.local_endpoint().port();
  }

  // The connections go to the serving io_contexts in turn; the first accepts and serves none.
  asio::io_context& next_context() {
    turn = turn % (contexts.size() - 1) + 1;
    return *contexts[turn];
  }

  void accept() {
    acceptor.async_accept(next_context(),
                          [self = shared_from_this()](beast::error_code error, tcp::socket socket) {
                            self->on_accept(error, std::move(socket));
                          });
  }

  void on_accept(beast::error_code error, tcp::socket socket) {
    if (!acceptor.is_open()) {
      return;
    }
    if (error) {
      pause.expires_after(accept_pause);
      pause.async_wait([self = shared_from_this()](beast::error_code waited) {
        if (!waited) {
          self->accept();
        }
      });
      return;
    }
    serve(std::move(socket));
    // Every connection that waits is taken now: one accepted a turn of the loop would leave a new
    // client behind every connection a load has queued.
    for (;;) {
      tcp::socket waiting(next_context());
      acceptor.accept(waiting, error);
      if (error) {
        break;
      }
      serve(std::move(waiting));
    }
    accept();
  }

  void serve(tcp::socket socket) {
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    // The connection starts on its own io_context's thread.
    asio::post(socket.get_executor(),
               [connected = std::make_shared<connection>(std::move(socket), served)] { connected->start(); });
  }

  std::vector<std::unique_ptr<asio::io_context>>& contexts;
  tcp::acceptor acceptor;
  asio::steady_timer pause;
  std::shared_ptr<const service> served;
  std::size_t turn = 0;
  unsigned short port = 0;
};

http_server::http_server(const tcp::endpoint& endpoint, http_handler handler, unsigned serving_threads,
                         http_settings settings) {
  // The first accepts: alone on its thread, it takes a new client at once however busy the others
  // are with the connections they serve.
  for (unsigned made = 0; made <= std::max(1u, serving_threads); ++made) {
    contexts.push_back(std::make_unique<asio::io_context>(1));
  }
  listening = std::make_shared<listener>(contexts, endpoint, std::move(handler), settings);
}

http_server::~http_server() { stop(); }

unsigned short http_server::port() const { return listening->port; }

void http_server::start() {
  listening->accept();
  for (auto& context : contexts) {
    threads.emplace_back([&context] {
      // A context with no connection yet must not end its thread.
      auto busy = asio::make_work_guard(*context);
      context->run();
    });
  }
}

void http_server::stop() {
  for (auto& context : contexts) {
    context->stop();
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  threads.clear();
}

} // namespace fortunes
