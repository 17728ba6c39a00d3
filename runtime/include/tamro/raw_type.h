// A value marked as already safe for the output: the serializer's escape writes it unescaped.
//
//   ${tamro::raw(data.html)}  writes data.html as it is, like $raw{data.html}.
#pragma once

#include <type_traits>
#include <utility>

namespace tamro {

// Wraps a value (or a reference to one) that escape is to copy unchanged.
template <typename VALUE_T> struct raw_type { VALUE_T value; };

// Marks a value as raw; an lvalue is wrapped by reference, a temporary is moved into the wrapper.
template <typename VALUE_T> raw_type<VALUE_T> raw(VALUE_T&& value) { return {std::forward<VALUE_T>(value)}; }

// True for the raw_type wrappers.
template <typename T> struct is_raw_type : std::false_type {};
template <typename VALUE_T> struct is_raw_type<raw_type<VALUE_T>> : std::true_type {};

} // namespace tamro
