// Where a serializer's bytes go: any output iterator of char, or, for a back_insert_iterator into a
// std::string, the string itself, which takes a whole piece in one append instead of a push_back per
// byte.
//
//   std::string page;
//   tamro::char_output<std::back_insert_iterator<std::string>> out(std::back_inserter(page));
//   out.append("<p>");   // page is "<p>"
#pragma once

#include <algorithm>
#include <cstddef>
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

  // The output iterator after everything written so far.
  OUTPUT_ITERATOR_T iterator() const { return out; }

private:
  OUTPUT_ITERATOR_T out;
};

// Appends pieces to the string that a back_insert_iterator inserts into.
template <> class char_output<std::back_insert_iterator<std::string>> {
public:
  // True: extend gives room at the end of the string to write a piece of known size into.
  static constexpr bool writes_in_place = true;

  explicit char_output(std::back_insert_iterator<std::string> target) : out(&string_access::of(target)) {}

  // Appends the bytes of a piece.
  void append(std::string_view piece) { out->append(piece.data(), piece.size()); }

  // Lengthens the string by size bytes and returns the first of them, for the caller to overwrite.
  char* extend(std::size_t size) {
    const std::size_t old_size = out->size();
    out->resize(old_size + size);
    return &(*out)[old_size];
  }

  // Shortens the string to end at end, a pointer into it.
  void truncate(const char* end) { out->erase(static_cast<std::size_t>(end - out->data())); }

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

} // namespace tamro
