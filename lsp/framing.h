// The message framing of the language server protocol: each message is a
// header block ("Content-Length: N" and other "Name: value" lines, each ended by
// "\r\n", then an empty line) followed by exactly N bytes of JSON.
//
//   message_reader reader;
//   reader.feed(bytes, size);                  // any split of the stream will do
//   while (auto event = reader.next()) { ... } // whole bodies, or framing faults
//   frame_message("{}")                        -> "Content-Length: 2\r\n\r\n{}"
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tamro::lsp {

// What the reader found next in the stream: a whole message body, a fault in
// the framing after which the reader has already resynchronised, or a message
// larger than the limit, after which the reader reads nothing more: its body is
// never read, and the stream cannot be followed past it.
struct frame_event {
  enum class kind { message, fault, too_large };
  kind what = kind::message;
  // The body for a message; the reason for a fault; the length as written for too_large.
  std::string text;
};

class message_reader {
public:
  // Bodies larger than this end the stream.
  static constexpr std::size_t default_body_limit = std::size_t(64) << 20;
  // A header block that grows past this without its empty line is dropped.
  static constexpr std::size_t header_limit = 64 * 1024;
  // The most bytes one feed is expected to bring: room is kept for them past a body.
  static constexpr std::size_t read_size = 64 * 1024;

  explicit message_reader(std::size_t limit = default_body_limit) : body_limit(limit) {}

  // Appends bytes read from the stream.
  void feed(const char* data, std::size_t size);
  // Gives the next whole message or fault, or nothing until more bytes come.
  std::optional<frame_event> next();
  // True while a message has been started but not finished: at the end of the
  // stream, a truncated message.
  bool in_message() const;
  // True once a message over the limit has ended the stream.
  bool stopped() const { return stopped_; }

private:
  std::optional<frame_event> read_header();

  std::string buffer;
  // Where the unread part of the buffer starts; the buffer is compacted now and then.
  std::size_t start = 0;
  // Body bytes still to come for the message whose header has been read.
  std::optional<std::size_t> body_size;
  std::size_t body_limit;
  bool stopped_ = false;
};

// The header and the body, ready to write.
std::string frame_message(std::string_view body);

} // namespace tamro::lsp
