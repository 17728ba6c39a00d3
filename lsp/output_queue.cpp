// The queue of framed messages and its writes.
#include "lsp/output_queue.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace tamro::lsp {

void output_queue::push(outgoing_message message) {
  if (!message.key.empty()) {
    // The front message may be half written: it stays.
    const auto first = queue.begin() + (queue.empty() || written == 0 ? 0 : 1);
    queue.erase(std::remove_if(first, queue.end(),
                               [&](const outgoing_message& queued) { return queued.key == message.key; }),
                queue.end());
  }
  queue.push_back(std::move(message));
}

std::string_view output_queue::front_bytes() const {
  if (queue.empty()) {
    return {};
  }
  return std::string_view(queue.front().body).substr(written);
}

void output_queue::consume(std::size_t count) {
  written += count;
  while (!queue.empty() && written >= queue.front().body.size()) {
    written -= queue.front().body.size();
    queue.pop_front();
  }
}

bool output_queue::write_some(int descriptor) {
  while (!queue.empty()) {
    const std::string_view bytes = front_bytes();
    const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    consume(static_cast<std::size_t>(count));
    if (static_cast<std::size_t>(count) < bytes.size()) {
      return true;
    }
  }
  return true;
}

} // namespace tamro::lsp
