// Splitting the byte stream into message bodies, and framing the replies.
#include "lsp/framing.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace tamro::lsp {

namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Where "content-length:" starts in the line, compared without case; npos when absent.
// Searching the whole line, not only its start, lets a header that follows the
// remains of a broken message still be found.
std::size_t find_length_name(std::string_view line) {
  constexpr std::string_view name = "content-length:";
  if (line.size() < name.size()) {
    return std::string_view::npos;
  }
  for (std::size_t i = line.size() - name.size() + 1; i-- > 0;) {
    if (std::equal(name.begin(), name.end(), line.begin() + i,
                   [](char a, char b) { return a == lower(b); })) {
      return i;
    }
  }
  return std::string_view::npos;
}

// The digits of a length, without the blanks around it.
std::string_view length_digits(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
    value.remove_prefix(1);
  }
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) {
    value.remove_suffix(1);
  }
  return value;
}

// Reads a decimal length; nothing when it is not one. A length too large for
// size_t comes out as the largest size_t, which is over any limit.
std::optional<std::size_t> parse_length(std::string_view digits) {
  if (digits.empty()) {
    return std::nullopt;
  }
  constexpr std::size_t most = std::numeric_limits<std::size_t>::max();
  std::size_t length = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    const auto digit = static_cast<std::size_t>(c - '0');
    length = length > (most - digit) / 10 ? most : length * 10 + digit;
  }
  return length;
}

frame_event fault(std::string reason) { return frame_event{frame_event::kind::fault, std::move(reason)}; }

} // namespace

void message_reader::feed(const char* data, std::size_t size) {
  if (stopped_) {
    return;
  }
  // Compacting only once the read part is large keeps feeding linear.
  if (start > 0 && start >= buffer.size() / 2) {
    buffer.erase(0, start);
    start = 0;
  }
  buffer.append(data, size);
}

bool message_reader::in_message() const {
  return !stopped_ && (body_size.has_value() || buffer.size() > start);
}

std::optional<frame_event> message_reader::next() {
  if (stopped_) {
    return std::nullopt;
  }
  if (!body_size) {
    return read_header();
  }
  if (buffer.size() - start < *body_size) {
    return std::nullopt;
  }
  frame_event message{frame_event::kind::message, {}};
  const std::size_t after = start + *body_size;
  if (buffer.size() - after <= *body_size) {
    // A body at least as large as what follows it, as a large one is, takes the
    // buffer's memory instead of a copy of itself; what follows is copied instead.
    std::string rest = buffer.substr(after);
    buffer.resize(after);
    buffer.erase(0, start);
    message.text.swap(buffer);
    buffer.swap(rest);
    start = 0;
  } else {
    message.text = buffer.substr(start, *body_size);
    start = after;
  }
  body_size.reset();
  return message;
}

std::optional<frame_event> message_reader::read_header() {
  const std::string_view unread = std::string_view(buffer).substr(start);
  // The header block ends at an empty line; a bare "\n" is taken for "\r\n". It is
  // looked for within the limit only, so that where the stream was cut into reads
  // changes nothing.
  const std::string_view window = unread.substr(0, header_limit + 3);
  std::size_t end = std::string_view::npos;
  std::size_t after = 0;
  for (std::size_t i = window.find('\n'); i != std::string_view::npos; i = window.find('\n', i + 1)) {
    if (i + 1 < window.size() && window[i + 1] == '\n') {
      end = i;
      after = i + 2;
      break;
    }
    if (i + 2 < window.size() && window[i + 1] == '\r' && window[i + 2] == '\n') {
      end = i;
      after = i + 3;
      break;
    }
  }
  if (end == std::string_view::npos) {
    if (unread.size() > window.size()) {
      start += header_limit;
      return fault("Message header too long");
    }
    return std::nullopt;
  }
  const std::string_view header = unread.substr(0, end);
  start += after;
  std::optional<std::size_t> length;
  std::string_view written_length;
  bool bad_length = false;
  std::size_t line_start = 0;
  while (line_start <= header.size()) {
    std::size_t line_end = header.find('\n', line_start);
    if (line_end == std::string_view::npos) {
      line_end = header.size();
    }
    const std::string_view line = header.substr(line_start, line_end - line_start);
    const std::size_t name = find_length_name(line);
    if (name != std::string_view::npos) {
      written_length = length_digits(line.substr(name + 15));
      length = parse_length(written_length);
      bad_length = !length;
    }
    line_start = line_end + 1;
  }
  if (bad_length) {
    return fault("Invalid Content-Length");
  }
  if (!length) {
    return fault("Message header without Content-Length");
  }
  if (*length > body_limit) {
    frame_event too_large{frame_event::kind::too_large, std::string(written_length)};
    stopped_ = true;
    buffer.clear();
    buffer.shrink_to_fit();
    start = 0;
    return too_large;
  }
  body_size = length;
  // Room for the whole body and the reads that may end past it: growing by doubling
  // could take twice its size.
  const std::size_t room = *length + 2 * read_size;
  if (room > buffer.capacity() - start) {
    buffer.erase(0, start);
    start = 0;
    buffer.reserve(room);
  }
  return next();
}

std::string frame_message(std::string_view body) {
  std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  framed.append(body);
  return framed;
}

} // namespace tamro::lsp
