// Splitting the byte stream into message bodies, and framing the replies.
#include "lsp/framing.h"

#include <algorithm>
#include <cctype>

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

// Reads a decimal length with optional blanks around it; nothing when it is not one.
std::optional<std::size_t> parse_length(std::string_view value, std::size_t limit_digits = 19) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
    value.remove_prefix(1);
  }
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) {
    value.remove_suffix(1);
  }
  if (value.empty() || value.size() > limit_digits) {
    return std::nullopt;
  }
  std::size_t length = 0;
  for (char c : value) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    length = length * 10 + static_cast<std::size_t>(c - '0');
  }
  return length;
}

frame_event fault(std::string reason) { return frame_event{frame_event::kind::fault, std::move(reason)}; }

} // namespace

void message_reader::feed(const char* data, std::size_t size) {
  if (skipping > 0) {
    const std::size_t skipped = std::min(skipping, size);
    skipping -= skipped;
    data += skipped;
    size -= skipped;
  }
  // Compacting only once the read part is large keeps feeding linear.
  if (start > 0 && start >= buffer.size() / 2) {
    buffer.erase(0, start);
    start = 0;
  }
  buffer.append(data, size);
}

bool message_reader::in_message() const {
  return body_size.has_value() || skipping > 0 || buffer.size() > start;
}

std::optional<frame_event> message_reader::next() {
  if (skipping > 0) {
    return std::nullopt;
  }
  if (!body_size) {
    return read_header();
  }
  if (buffer.size() - start < *body_size) {
    return std::nullopt;
  }
  frame_event message{frame_event::kind::message, buffer.substr(start, *body_size)};
  start += *body_size;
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
      length = parse_length(line.substr(name + 15));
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
    const std::size_t available = std::min(*length, buffer.size() - start);
    start += available;
    skipping = *length - available;
    return fault("Message too large");
  }
  body_size = length;
  return next();
}

std::string frame_message(std::string_view body) {
  std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  framed.append(body);
  return framed;
}

} // namespace tamro::lsp
