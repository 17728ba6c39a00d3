// The queue of framed messages: replacing by key in constant time, so that a
// client that reads nothing cannot make each push slower than the last.
#include "lsp/output_queue.h"

namespace tamro::lsp {

void output_queue::push(outgoing_message message) {
  const std::size_t number = front_number + queue.size();
  if (!message.key.empty()) {
    const auto found = latest.find(message.key);
    if (found != latest.end()) {
      outgoing_message& older = queue[found->second - front_number];
      // The front message may be half written: it stays.
      if (found->second != front_number || written == 0) {
        unsent_ -= older.body.size();
        older.body.clear();
        older.body.shrink_to_fit();
      }
      found->second = number;
    } else {
      latest.emplace(message.key, number);
    }
  }
  unsent_ += message.body.size();
  queue.push_back(std::move(message));
  skip_replaced();
}

std::string_view output_queue::front_bytes() const {
  if (queue.empty()) {
    return {};
  }
  return std::string_view(queue.front().body).substr(written);
}

void output_queue::consume(std::size_t count) {
  unsent_ -= count;
  written += count;
  while (!queue.empty() && written >= queue.front().body.size()) {
    written -= queue.front().body.size();
    const outgoing_message& done = queue.front();
    if (!done.key.empty()) {
      const auto found = latest.find(done.key);
      if (found != latest.end() && found->second == front_number) {
        latest.erase(found);
      }
    }
    queue.pop_front();
    ++front_number;
    skip_replaced();
  }
}

void output_queue::skip_replaced() {
  while (!queue.empty() && written == 0 && queue.front().body.empty()) {
    const auto found = latest.find(queue.front().key);
    if (found != latest.end() && found->second == front_number) {
      latest.erase(found);
    }
    queue.pop_front();
    ++front_number;
  }
}

void output_queue::clear() {
  queue.clear();
  latest.clear();
  front_number = 0;
  written = 0;
  unsent_ = 0;
}

} // namespace tamro::lsp
