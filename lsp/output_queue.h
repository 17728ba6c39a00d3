// The messages waiting to be written to the client, written as far as the
// client reads them and never waited for: a client that reads slowly makes the
// queue grow, and a newer diagnostics notification for a document replaces an
// older one that has not begun to go out. The queue counts its unsent bytes, so
// that the loop can tell a client that has stopped reading.
//
//   output_queue queue;
//   queue.push({framed, "file:///a.tpl"});
//   queue.front_bytes()    -> the bytes to write next
//   queue.consume(count);  // count of them went out
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "lsp/language_server.h"

namespace tamro::lsp {

class output_queue {
public:
  // Queues a framed message; one with a key replaces the unsent one with that key.
  void push(outgoing_message message);
  bool empty() const { return unsent_ == 0; }
  // Bytes still to go, of every queued message.
  std::size_t unsent_bytes() const { return unsent_; }
  // The bytes of the message at the front that are still to go.
  std::string_view front_bytes() const;
  // Marks bytes of the front message as written.
  void consume(std::size_t count);
  void clear();

private:
  // Drops replaced messages from the front, so that the front has bytes to go.
  void skip_replaced();

  std::deque<outgoing_message> queue;
  // The sequence number of the message at the front; each push takes the next one.
  std::size_t front_number = 0;
  // The latest unsent message of each key, by sequence number.
  std::unordered_map<std::string, std::size_t> latest;
  // Bytes of the front message written already.
  std::size_t written = 0;
  std::size_t unsent_ = 0;
};

} // namespace tamro::lsp
