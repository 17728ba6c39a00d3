// Values written into a script's code as one JavaScript expression that is also valid JSON, which code
// translated with --html asks the serializer for (escape_script_value): numbers, true and false, null,
// strings, arrays and objects.
//
//   std::string json;
//   tamro::script_value_writer(json).write(std::map<std::string, std::vector<int>>{{"a", {1, 2}}});
//   // json holds {"a":[1,2]}
//
// What each type becomes:
//   bool                                   true or false
//   signed and unsigned integers, signed char and unsigned char (std::int8_t, std::uint8_t)
//                                          the number, written exactly (JavaScript reads integers
//                                          beyond 2^53 inexactly)
//   float, double, long double             the shortest text that reads back as the same number;
//                                          null where it is not finite
//   char                                   a string of that one character
//   strings, and anything a std::string_view can be made of
//                                          a string, its text escaped as escape_script_string does
//   std::optional<T>                       null when empty, else the T
//   std::vector<T>, std::array<T, N>       an array
//   std::map<K, V>, std::unordered_map<K, V> whose K makes a std::string_view
//                                          an object with the keys as strings
//   std::nullptr_t                         null
//   a type of your own                     what to_script_value(value) gives, a value of the types
//                                          above, found by argument-dependent lookup:
//                                            namespace shop {
//                                            struct item { std::string name; int count; };
//                                            std::map<std::string, std::string> to_script_value(const item&
//                                            i);
//                                            }
//   a type with operator<<                 a string of what an output stream writes
// A library's types are written by a specialization of script_value_adapter (see
// nlohmann_script_value.h). Anything else does not compile.
#pragma once

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tamro/html_context_escape.h"

namespace tamro {

// Specialized for a library's type, with a static write(script_value_writer&, const VALUE_T&) that
// writes the value through the writer's operations; the primary template has none.
template <typename VALUE_T, typename = void> struct script_value_adapter;

namespace script_values {

template <typename VALUE_T, typename = void> struct has_adapter : std::false_type {};
template <typename VALUE_T>
struct has_adapter<VALUE_T, std::void_t<decltype(sizeof(script_value_adapter<VALUE_T>))>> : std::true_type {};

template <typename VALUE_T> struct is_optional : std::false_type {};
template <typename VALUE_T> struct is_optional<std::optional<VALUE_T>> : std::true_type {};

template <typename VALUE_T> struct is_sequence : std::false_type {};
template <typename VALUE_T, typename ALLOCATOR_T>
struct is_sequence<std::vector<VALUE_T, ALLOCATOR_T>> : std::true_type {};
template <typename VALUE_T, std::size_t N> struct is_sequence<std::array<VALUE_T, N>> : std::true_type {};

template <typename VALUE_T> struct is_string_map : std::false_type {};
template <typename KEY_T, typename VALUE_T, typename COMPARE_T, typename ALLOCATOR_T>
struct is_string_map<std::map<KEY_T, VALUE_T, COMPARE_T, ALLOCATOR_T>>
    : std::is_convertible<const KEY_T&, std::string_view> {};
template <typename KEY_T, typename VALUE_T, typename HASH_T, typename EQUAL_T, typename ALLOCATOR_T>
struct is_string_map<std::unordered_map<KEY_T, VALUE_T, HASH_T, EQUAL_T, ALLOCATOR_T>>
    : std::is_convertible<const KEY_T&, std::string_view> {};

// A type of one's own: to_script_value found by argument-dependent lookup.
template <typename VALUE_T, typename = void> struct has_conversion : std::false_type {};
template <typename VALUE_T>
struct has_conversion<VALUE_T, std::void_t<decltype(to_script_value(std::declval<const VALUE_T&>()))>>
    : std::true_type {};

template <typename VALUE_T, typename = void> struct is_streamable : std::false_type {};
template <typename VALUE_T>
struct is_streamable<VALUE_T,
                     std::void_t<decltype(std::declval<std::ostream&>() << std::declval<const VALUE_T&>())>>
    : std::true_type {};

template <typename VALUE_T> inline constexpr bool no_script_value = false;

} // namespace script_values

// Writes JSON into a string: values, and arrays and objects of them, with a comma between the
// elements of each.
class script_value_writer {
public:
  explicit script_value_writer(std::string& target) : json(target), open_containers() {}

  void write_null() {
    begin_element();
    json += "null";
  }
  void write_bool(bool value) {
    begin_element();
    json += value ? "true" : "false";
  }
  // An integer exactly; a floating-point number as the shortest text that reads back the same, null
  // where it is not finite.
  template <typename NUMBER_T> void write_number(NUMBER_T value) {
    static_assert(std::is_arithmetic_v<NUMBER_T>, "a number");
    if constexpr (std::is_floating_point_v<NUMBER_T>) {
      if (!std::isfinite(value)) {
        write_null();
        return;
      }
    }
    begin_element();
    char digits[64];
    const std::to_chars_result end = std::to_chars(std::begin(digits), std::end(digits), value);
    json.append(digits, static_cast<std::size_t>(end.ptr - digits));
  }
  void write_string(std::string_view text) {
    begin_element();
    append_string(text);
  }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void begin_object() { open('{'); }
  // The key of the object's next member; its value follows.
  void write_key(std::string_view key) {
    begin_element();
    append_string(key);
    json += ':';
    after_key = true;
  }
  void end_object() { close('}'); }

  // Writes a value of any of the types that script_value.h lists.
  template <typename VALUE_T> void write(const VALUE_T& value) {
    namespace is = script_values;
    if constexpr (is::has_adapter<VALUE_T>::value) {
      script_value_adapter<VALUE_T>::write(*this, value);
    } else if constexpr (std::is_same_v<VALUE_T, bool>) {
      write_bool(value);
    } else if constexpr (std::is_same_v<VALUE_T, char>) {
      write_string(std::string_view(&value, 1));
    } else if constexpr (std::is_arithmetic_v<VALUE_T>) {
      write_number(value);
    } else if constexpr (std::is_same_v<VALUE_T, std::nullptr_t>) {
      write_null();
    } else if constexpr (std::is_convertible_v<const VALUE_T&, std::string_view>) {
      write_string(std::string_view(value));
    } else if constexpr (is::is_optional<VALUE_T>::value) {
      if (value) {
        write(*value);
      } else {
        write_null();
      }
    } else if constexpr (is::is_sequence<VALUE_T>::value) {
      begin_array();
      for (const auto& element : value) {
        write(element);
      }
      end_array();
    } else if constexpr (is::is_string_map<VALUE_T>::value) {
      begin_object();
      for (const auto& [key, member] : value) {
        write_key(std::string_view(key));
        write(member);
      }
      end_object();
    } else if constexpr (is::has_conversion<VALUE_T>::value) {
      write(to_script_value(value));
    } else if constexpr (is::is_streamable<VALUE_T>::value) {
      std::ostringstream stream;
      stream << value;
      write_string(stream.str());
    } else {
      static_assert(script_values::no_script_value<VALUE_T>,
                    "no script value for this type: give it a to_script_value (see tamro/script_value.h)");
    }
  }

private:
  // A comma before every element of an array or an object but the first; none before a member's value.
  void begin_element() {
    if (after_key) {
      after_key = false;
      return;
    }
    if (!open_containers.empty()) {
      if (open_containers.back()) {
        json += ',';
      }
      open_containers.back() = true;
    }
  }
  void open(char bracket) {
    begin_element();
    json += bracket;
    open_containers.push_back(false);
  }
  void close(char bracket) {
    json += bracket;
    open_containers.pop_back();
  }
  void append_string(std::string_view text) {
    json += '"';
    const std::size_t at = json.size();
    json.resize(at + script_string_escape_room(text.size()));
    char* const end = escape_script_string(text.data(), text.size(), &json[at]);
    json.resize(static_cast<std::size_t>(end - json.data()));
    json += '"';
  }

  std::string& json;
  // For each open array or object, whether it has an element already.
  std::vector<bool> open_containers;
  bool after_key = false;
};

} // namespace tamro
