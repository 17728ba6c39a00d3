// The accepting loop and the connections of http_server, each connection a chain of asynchronous
// reads and writes on one io_context.
#include "http_server.h"

#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <exception>
#include <iostream>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

class connection;

// The handler and the settings, shared by the listener and every connection it made, and the
// connections that are open, which a shutdown finishes.
struct service {
  http_handler handler;
  http_settings settings;
  std::atomic<bool> shutting_down{false};
  std::mutex open_mutex;
  std::list<std::weak_ptr<connection>> open;
};

class connection : public std::enable_shared_from_this<connection> {
public:
  connection(tcp::socket socket, std::shared_ptr<service> service_to_use)
      : stream(std::move(socket)), served(std::move(service_to_use)) {}

  ~connection() {
    if (registered) {
      std::lock_guard<std::mutex> lock(served->open_mutex);
      served->open.erase(place);
    }
  }

  void start() {
    {
      std::lock_guard<std::mutex> lock(served->open_mutex);
      if (!served->shutting_down) {
        place = served->open.insert(served->open.end(), weak_from_this());
        registered = true;
      }
    }
    if (!registered) {
      // Accepted as the shutdown began: closed with nothing read.
      return;
    }
    read_request();
  }

  beast::tcp_stream::executor_type executor() { return stream.get_executor(); }

  // Part of a shutdown, on the connection's own thread: a connection that waits for a request of
  // which no byte has come, not even to the socket, closes now; any other ends after its answer.
  void finish() {
    if (step == stage::reading && nothing_on_its_way()) {
      stream.cancel();
    }
  }

private:
  // What the connection is doing.
  enum class stage { reading, answering, closing };

  // True when no byte of the next request has come, to the parser or to the socket.
  bool nothing_on_its_way() {
    beast::error_code ignored;
    return !parser->got_some() && buffer.size() == 0 && stream.socket().available(ignored) == 0;
  }

  void read_request() {
    step = stage::reading;
    parser.emplace();
    parser->header_limit(served->settings.header_bytes);
    parser->body_limit(served->settings.body_bytes);
    if (served->shutting_down && nothing_on_its_way()) {
      return;
    }
    stream.expires_after(served->settings.request_time);
    http::async_read(
        stream, buffer, *parser,
        [self = shared_from_this()](beast::error_code error, std::size_t) { self->on_request(error); });
  }

  void on_request(beast::error_code error) {
    step = stage::answering;
    if (error == http::error::end_of_stream || error == http::error::partial_message) {
      close();
      return;
    }
    if (error) {
      // A request that is malformed or too large is refused; a deadline that passed, a
      // connection that broke, or a shutdown before anything came, has left no one to answer.
      if (error.category() == http::make_error_code(http::error::bad_target).category()) {
        send(refusal(error), false);
      }
      return;
    }
    const http_request& request = parser->get();
    if (request.find(http::field::transfer_encoding) != request.end() && !parser->chunked()) {
      // A body whose length cannot be told, which would otherwise be read as the next request.
      send(text_answer(http::status::bad_request, 11, "The request's Transfer-Encoding is not chunked.\n"),
           false);
      return;
    }
    // The answer comes on this connection's thread, whichever thread gives it; until then the
    // connection's io_context has work, so that its thread waits for it.
    auto replied = std::make_shared<std::atomic<bool>>(false);
    const auto waiting = asio::prefer(stream.get_executor(), asio::execution::outstanding_work.tracked);
    const http_reply reply = [self = shared_from_this(), replied, waiting](http_response answer) {
      if (replied->exchange(true)) {
        return;
      }
      asio::post(waiting, [self, answer = std::move(answer)]() mutable { self->answer(std::move(answer)); });
    };
    try {
      served->handler(request, reply);
    } catch (const std::exception& caught) {
      std::cerr << "fortunes_server: " << caught.what() << std::endl;
      reply(text_answer(http::status::internal_server_error, request.version(), "Internal server error.\n"));
    }
  }

  void answer(http_response answer) {
    const http_request& request = parser->get();
    answer.version(request.version());
    // Once the server shuts down, each answer is the connection's last.
    send(std::move(answer), request.keep_alive() && !served->shutting_down,
         request.method() == http::verb::head);
  }

  void send(http_response answer, bool keep_alive, bool head = false) {
    step = stage::answering;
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
    step = stage::closing;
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
  std::shared_ptr<service> served;
  beast::flat_buffer buffer;
  std::optional<http::request_parser<http::string_body>> parser;
  http_response sent;
  stage step = stage::reading;
  // Its place among the open connections, once it is there.
  std::list<std::weak_ptr<connection>>::iterator place;
  bool registered = false;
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
        served(std::make_shared<service>()) {
    served->handler = std::move(handler);
    served->settings = std::move(settings);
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

  // Stops accepting, on the accepting thread; every connection is then finished on its own.
  void stop_accepting() {
    beast::error_code ignored;
    acceptor.close(ignored);
    pause.cancel();
  }

  // Tells every open connection to finish, on its own thread.
  void finish_connections() {
    // Taken under the lock and told outside it: a connection that ends meanwhile leaves the list,
    // which needs the lock.
    std::vector<std::shared_ptr<connection>> open;
    {
      std::lock_guard<std::mutex> lock(served->open_mutex);
      for (const std::weak_ptr<connection>& weak : served->open) {
        if (std::shared_ptr<connection> connected = weak.lock()) {
          open.push_back(std::move(connected));
        }
      }
    }
    for (std::shared_ptr<connection>& connected : open) {
      const auto executor = connected->executor();
      asio::post(executor, [connected = std::move(connected)] { connected->finish(); });
    }
  }

  std::vector<std::unique_ptr<asio::io_context>>& contexts;
  tcp::acceptor acceptor;
  asio::steady_timer pause;
  std::shared_ptr<service> served;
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
    // A context with no connection yet must not end its thread.
    busy.push_back(asio::make_work_guard(*context));
  }
  for (auto& context : contexts) {
    threads.emplace_back([&context, this] {
      context->run();
      std::lock_guard<std::mutex> lock(ended_mutex);
      ++threads_ended;
      ended.notify_all();
    });
  }
}

void http_server::shutdown(std::chrono::steady_clock::duration grace) {
  const auto deadline = std::chrono::steady_clock::now() + grace;
  listening->served->shutting_down = true;
  asio::post(*contexts.front(), [listener = listening] { listener->stop_accepting(); });
  listening->finish_connections();
  // Each thread ends once its connections have: the accepting one at once.
  busy.clear();
  {
    std::unique_lock<std::mutex> lock(ended_mutex);
    ended.wait_until(lock, deadline, [this] { return threads_ended == threads.size(); });
  }
  stop();
}

void http_server::stop() {
  for (auto& context : contexts) {
    context->stop();
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  threads.clear();
  busy.clear();
}

} // namespace fortunes
