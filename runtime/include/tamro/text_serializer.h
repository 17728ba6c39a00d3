// A serializer for generated templates that writes plain text: e-mail, configuration files, source
// code. Escaped values are copied unchanged, like raw ones; everything else is as in the HTML
// serializer (see basic_serializer.h and html_serializer.h for the targets).
//
//   std::string mail;
//   {
//     auto serialize = tamro::make_text_serializer(tamro::in_place_string{mail});
//     mail::reminder(data, serialize).render();
//   }   // mail now holds the rendered text, with data's strings as they are
#pragma once

#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "tamro/basic_serializer.h"
#include "tamro/char_output.h"

namespace tamro {

// No escaping: the value's bytes as they are.
struct no_escaping {
  template <typename TARGET_T> static void write(char_output<TARGET_T>& out, std::string_view text) {
    out.append(text);
  }
};

// The plain-text serializer over a target.
template <typename TARGET_T> class text_serializer : public basic_serializer<TARGET_T, no_escaping> {
public:
  explicit text_serializer(TARGET_T target) : basic_serializer<TARGET_T, no_escaping>(std::move(target)) {}
};

// "tamro::text_serializer serialize(std::back_inserter(bytes));" takes the target's type.
template <typename TARGET_T> text_serializer(TARGET_T) -> text_serializer<TARGET_T>;

// A serializer that writes into a string in place: the string holds the text once the serializer is
// finished or destroyed.
inline text_serializer<in_place_string> make_text_serializer(in_place_string target) {
  return text_serializer<in_place_string>(target);
}

// A serializer that appends each piece to a string, which holds everything written after every call.
inline text_serializer<std::back_insert_iterator<std::string>> make_text_serializer(std::string& target) {
  return text_serializer<std::back_insert_iterator<std::string>>(std::back_inserter(target));
}

// A serializer that writes to an output stream.
inline text_serializer<std::ostreambuf_iterator<char>> make_text_serializer(std::ostream& target) {
  return text_serializer<std::ostreambuf_iterator<char>>(std::ostreambuf_iterator<char>(target));
}

} // namespace tamro
