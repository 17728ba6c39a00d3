// The messages waiting to be written to the client, written as far as the
// client reads them and never waited for: a client that reads slowly makes the
// queue grow, and a newer diagnostics notification for a document replaces an
// older one that has not begun to go out.
//
//   output_queue queue;
//   queue.push({framed, "file:///a.tpl"});
//   queue.write_some(1);   // as much as the pipe takes now; false once it is broken
#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "lsp/language_server.h"

namespace tamro::lsp {

class output_queue {
public:
  // Queues a framed message; one with a key replaces the unsent ones with that key.
  void push(outgoing_message message);
  bool empty() const { return queue.empty(); }
  std::size_t size() const { return queue.size(); }
  // The bytes of the message at the front that are still to go.
  std::string_view front_bytes() const;
  // Marks bytes of the front message as written.
  void consume(std::size_t count);
  // Writes what a non-blocking descriptor takes now; false when it is closed or failed.
  bool write_some(int descriptor);
  void clear() { queue.clear(), written = 0; }

private:
  std::deque<outgoing_message> queue;
  // Bytes of the front message written already.
  std::size_t written = 0;
};

} // namespace tamro::lsp
