// Where a serializer's bytes go: any output iterator of char; a std::string through a
// back_insert_iterator, which takes each whole piece in one append; or a string written in place,
// which the output lengthens in large steps and cuts back to the written bytes when it is finished.
//
//   std::string page;
//   tamro::char_output<tamro::in_place_string> out(tamro::in_place_string{page});
//   out.append("<p>");   // page holds "<p>" and room after it
//   out.finish();        // page is "<p>"
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

namespace tamro {

// Copies pieces to an output iterator of char.
template <typename OUTPUT_ITERATOR_T> class char_output {
public:
  // False: there is no buffer to write a piece of known size into.
  static constexpr bool writes_in_place = false;

  explicit char_output(OUTPUT_ITERATOR_T target) : out(std::move(target)) {}

  // Copies the bytes of a piece.
  void append(std::string_view piece) { out = std::copy(piece.begin(), piece.end(), out); }

  // Nothing to do: every piece has been copied already.
  void finish() {}

  // The output iterator after everything written so far.
  OUTPUT_ITERATOR_T iterator() const { return out; }

private:
  OUTPUT_ITERATOR_T out;
};

// Appends pieces to the string that a back_insert_iterator inserts into; the string holds everything
// written after every call.
template <> class char_output<std::back_insert_iterator<std::string>> {
public:
  // True: make_room gives room at the end of the string to write a piece of known size into.
  static constexpr bool writes_in_place = true;

  explicit char_output(std::back_insert_iterator<std::string> target) : out(&string_access::of(target)) {}

  // Appends the bytes of a piece.
  void append(std::string_view piece) { out->append(piece.data(), piece.size()); }

  // Lengthens the string by size bytes and returns the first of them, for the caller to overwrite
  // and then to end the string with advance_to.
  char* make_room(std::size_t size) {
    const std::size_t old_size = out->size();
    out->resize(old_size + size);
    return &(*out)[old_size];
  }

  // Shortens the string to end at end, a pointer into the room.
  void advance_to(const char* end) { out->erase(static_cast<std::size_t>(end - out->data())); }

  // Nothing to do: the string is complete after every call.
  void finish() {}

  // A back_insert_iterator into the string.
  std::back_insert_iterator<std::string> iterator() const { return std::back_inserter(*out); }

private:
  // The iterator keeps its string in a protected member, which a derived class may name; the member
  // pointer that names it applies to the iterator itself.
  struct string_access : std::back_insert_iterator<std::string> {
    static std::string& of(const std::back_insert_iterator<std::string>& target) {
      return *(target.*&string_access::container);
    }
  };

  std::string* out;
};

// A string for a serializer to write into in place, after the text it already holds.
struct in_place_string {
  std::string& text;
};

// Writes pieces into room at the end of a string: a piece is a check of the room and a copy, with no
// call into the string. The room is made by lengthening the string, at least by as much as the output
// has written, so that a page takes few lengthenings; finish, or the destructor, cuts the string back
// to the written bytes. Until then the string holds the text written so far followed by unspecified
// bytes, and it must not be changed. After finish the string may be read and changed; the next piece
// goes after its end.
template <> class char_output<in_place_string> {
public:
  // True: make_room gives room in the string to write a piece of known size into.
  static constexpr bool writes_in_place = true;

  explicit char_output(in_place_string target) : text(&target.text) {}

  // Moving hands the string over; copies would write over each other's room.
  char_output(const char_output&) = delete;
  char_output& operator=(const char_output&) = delete;
  char_output(char_output&& other) noexcept
      : text(std::exchange(other.text, nullptr)), first(other.first), to(std::exchange(other.to, nullptr)),
        room_end(std::exchange(other.room_end, nullptr)) {}
  char_output& operator=(char_output&& other) noexcept {
    if (this != &other) {
      finish();
      text = std::exchange(other.text, nullptr);
      first = other.first;
      to = std::exchange(other.to, nullptr);
      room_end = std::exchange(other.room_end, nullptr);
    }
    return *this;
  }

  // Cuts the string back to the written bytes.
  ~char_output() { finish(); }

  // Reviewed buffer code, from here to the data members: every pointer stays inside the string,
  // between its data and the end of the room, which is the string's end.
#if defined(__has_warning)
#if __has_warning("-Wunsafe-buffer-usage")
#pragma clang unsafe_buffer_usage begin
#endif
#endif

  // Copies the bytes of a piece.
  void append(std::string_view piece) {
    char* const at = make_room(piece.size());
    std::memcpy(at, piece.data(), piece.size());
    to = at + piece.size();
  }

  // Returns room for at least size bytes after the written ones, for the caller to write into and
  // then to say with advance_to where the written bytes end.
  char* make_room(std::size_t size) {
    // One compare. Without room (before the first piece and after finish) both pointers are null
    // and the room counts 0, so that asking for as much room as there is, none included, grows the
    // string too: the room given is never null, even for nothing.
    if (static_cast<std::size_t>(room_end - to) <= size) {
      grow(size);
    }
    return to;
  }

  // The written bytes end at end, a pointer into the room.
  void advance_to(char* end) { to = end; }

  // Cuts the string back to the written bytes.
  void finish() {
    if (to != nullptr) {
      text->resize(static_cast<std::size_t>(to - text->data()));
      to = nullptr;
      room_end = nullptr;
    }
  }

private:
  // Lengthens the string by the most of size, what this output has written, and a first step.
  void grow(std::size_t size) {
    constexpr std::size_t first_step = 1024;
    if (to == nullptr) {
      first = text->size();
    }
    const std::size_t written = to == nullptr ? first : static_cast<std::size_t>(to - text->data());
    text->resize(written + std::max({size, written - first, first_step}));
    to = text->data() + written;
    room_end = text->data() + text->size();
  }

#if defined(__has_warning)
#if __has_warning("-Wunsafe-buffer-usage")
#pragma clang unsafe_buffer_usage end
#endif
#endif

  std::string* text;
  // Where this output began writing into the string, since the last finish.
  std::size_t first = 0;
  char* to = nullptr;
  char* room_end = nullptr;
};

} // namespace tamro
