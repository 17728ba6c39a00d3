// A serializer for the rendering benchmark that gathers the page in a buffer of its own and appends
// the buffer to the string in one piece when it fills and when the serializer is destroyed, so the
// string holds the page only then. Escaped values use the example runtime's table of entities and
// integers std::to_chars: it writes the same bytes as the example runtime's HTML serializer for the
// values the benchmark page holds (strings and int), and shows what the same calls cost when each is
// a few stores instead of an append to a string.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include <tamro/html_serializer.h>

namespace bench_page {

// Writes into its buffer, and the buffer to a string.
class buffered_serializer {
public:
  explicit buffered_serializer(std::string& out) : out(out), buffer(new char[capacity]), to(buffer.get()) {}
  buffered_serializer(const buffered_serializer&) = delete;
  buffered_serializer& operator=(const buffered_serializer&) = delete;
  ~buffered_serializer() { flush(); }

  // Copies a literal of the template.
  template <std::size_t N> void text(const char (&literal)[N]) { raw(std::string_view(literal, N - 1)); }

  // Writes a string with "&", "<", ">", '"' and "'" as entities.
  void escape(std::string_view value) {
    constexpr std::size_t most = sizeof tamro::html_escaped_byte::bytes;
    while (!value.empty()) {
      const std::string_view part = value.substr(0, capacity / most);
      make_room(part.size() * most);
      for (const char c : part) {
        // Every byte stores as many bytes as the longest entity and keeps those it needs.
        const tamro::html_escaped_byte& escaped = tamro::html_escaped_bytes[static_cast<unsigned char>(c)];
        std::memcpy(to, escaped.bytes, most);
        to += escaped.size;
      }
      value.remove_prefix(part.size());
    }
  }

  // Writes an integer in decimal; no digit needs escaping.
  void escape(int value) { raw(value); }

  // Copies a string unchanged.
  void raw(std::string_view value) {
    if (value.size() > capacity) {
      flush();
      out.append(value);
      return;
    }
    make_room(value.size());
    std::memcpy(to, value.data(), value.size());
    to += value.size();
  }

  // Writes an integer in decimal.
  void raw(int value) {
    constexpr std::size_t most_digits = 11;
    make_room(most_digits);
    to = std::to_chars(to, to + most_digits, value).ptr;
  }

private:
  static constexpr std::size_t capacity = 16384;

  void make_room(std::size_t size) {
    if (static_cast<std::size_t>(buffer.get() + capacity - to) < size) {
      flush();
    }
  }

  void flush() {
    out.append(buffer.get(), static_cast<std::size_t>(to - buffer.get()));
    to = buffer.get();
  }

  std::string& out;
  // Kept apart from the serializer, so that the compiler can tell that bytes stored in the buffer do
  // not change the serializer's own fields.
  std::unique_ptr<char[]> buffer;
  char* to;
};

} // namespace bench_page
