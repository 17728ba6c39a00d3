// The messages of template errors, one constant each, so that the reader, the
// tests and the fuzz targets name the same texts.
//
//   throw parse_error(messages::unknown_command_prefix + rest);
//   messages::is_template_message(error.message())   -> true for every message the reader throws
//   messages::shown(message)   -> the message with a carriage return in it written as \r
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tamro::messages {

// The line reader.
inline constexpr std::string_view too_many_closing_braces = "Too many closing curly braces in C++";
inline constexpr std::string_view not_enough_closing_braces = "not enough closing curly braces";

// The class and member directives.
inline constexpr std::string_view class_inside_class =
    "Cannot open new class here, did you forget to call $endclass?";
inline constexpr std::string_view no_class_name = "Could not find class name";
inline constexpr std::string_view no_colon_after_class_name =
    "Unexpected character after class name, did you forget a ':'?";
inline constexpr std::string_view no_parent_class_name = "Could not find parent class name";
inline constexpr std::string_view trailing_after_parent_name =
    "Unexpected trailing characters after parent class name";
inline constexpr std::string_view member_outside_class =
    "Cannot add a member here, did you forget to call $class?";
inline constexpr std::string_view no_member_class_name = "Could not find member class name";
inline constexpr std::string_view no_member_name = "Could not find member name";
inline constexpr std::string_view trailing_after_member = "unexpected characters after member declaration";

// Text lines and their commands.
inline constexpr std::string_view text_outside_function = "Unexpected text outside of member function";
inline constexpr std::string_view missing_command = "Missing command after '$'";
inline constexpr std::string_view trailing_after_trim = "Trailing characters after trim-right ($|)";
inline constexpr std::string_view missing_closing_brace = "missing closing brace";
// Followed by the rest of the line from the command on.
inline constexpr std::string_view unknown_command_prefix = "Unknown command: ";

// The strict checks.
inline constexpr std::string_view class_never_closed =
    "Class is never closed, did you forget to call $endclass?";
inline constexpr std::string_view end_without_class =
    "Cannot close a class here, did you forget to call $class?";
inline constexpr std::string_view end_at_other_depth =
    "Cannot close the class here, not all curly braces opened since $class are closed";
inline constexpr std::string_view empty_escape = "Empty expression in ${}";
inline constexpr std::string_view empty_raw = "Empty expression in $raw{}";
inline constexpr std::string_view empty_call = "Empty expression in $call{}";
inline constexpr std::string_view continued_cpp_line =
    "A C++ line ends in a backslash, which joins the next line of the header to it";
// Each followed by the name as it stands in the directive.
inline constexpr std::string_view invalid_class_name_prefix = "Invalid class name: ";
inline constexpr std::string_view invalid_parent_name_prefix = "Invalid parent class name: ";
inline constexpr std::string_view invalid_member_class_name_prefix = "Invalid member class name: ";
inline constexpr std::string_view invalid_member_name_prefix = "Invalid member name: ";

// The HTML checks of --html, each followed by what the place is.
inline constexpr std::string_view unsafe_value_prefix = "Unsafe place for a value in HTML: ";
inline constexpr std::string_view unsafe_call_prefix = "Unsafe place for a call in HTML: ";
inline constexpr std::string_view open_at_function_end_prefix =
    "HTML left open at the end of a member function: ";
inline constexpr std::string_view open_at_cpp_line_prefix = "HTML left open at a C++ line: ";

// Every message of the line reader and the directive parsers that it throws whole,
// without --strict.
inline constexpr std::array<std::string_view, 11> line_messages = {
    too_many_closing_braces,    not_enough_closing_braces,
    class_inside_class,         no_class_name,
    no_colon_after_class_name,  no_parent_class_name,
    trailing_after_parent_name, member_outside_class,
    no_member_class_name,       no_member_name,
    trailing_after_member,
};

// Every message of the text-line parser that it throws whole, without --strict.
inline constexpr std::array<std::string_view, 4> text_line_messages = {
    text_outside_function,
    missing_command,
    trailing_after_trim,
    missing_closing_brace,
};

// Every message that only --strict adds and that the reader throws whole.
inline constexpr std::array<std::string_view, 7> strict_messages = {
    class_never_closed, end_without_class, end_at_other_depth, empty_escape,
    empty_raw,          empty_call,        continued_cpp_line,
};

// The strict messages that a name follows.
inline constexpr std::array<std::string_view, 4> strict_name_prefixes = {
    invalid_class_name_prefix,
    invalid_parent_name_prefix,
    invalid_member_class_name_prefix,
    invalid_member_name_prefix,
};

template <std::size_t n>
constexpr bool is_one_of(std::string_view message, const std::array<std::string_view, n>& list) {
  for (std::string_view known : list) {
    if (message == known) {
      return true;
    }
  }
  return false;
}

inline bool starts_with(std::string_view message, std::string_view prefix) {
  return message.substr(0, prefix.size()) == prefix;
}

// True for every message that the reader may throw without --strict.
inline bool is_plain_message(std::string_view message) {
  return is_one_of(message, line_messages) || is_one_of(message, text_line_messages) ||
         starts_with(message, unknown_command_prefix);
}

// The messages that --html adds, before what the place is.
inline constexpr std::array<std::string_view, 4> html_prefixes = {
    unsafe_value_prefix,
    unsafe_call_prefix,
    open_at_function_end_prefix,
    open_at_cpp_line_prefix,
};

// True for every message that --html adds.
inline bool is_html_message(std::string_view message) {
  for (std::string_view prefix : html_prefixes) {
    if (starts_with(message, prefix)) {
      return true;
    }
  }
  return false;
}

// True for every message that --strict adds.
inline bool is_strict_message(std::string_view message) {
  if (is_one_of(message, strict_messages)) {
    return true;
  }
  for (std::string_view prefix : strict_name_prefixes) {
    if (starts_with(message, prefix)) {
      return true;
    }
  }
  return false;
}

// The message as an editor or a terminal is to show it, with the bytes that would not show
// written as C escapes: a control byte or DEL as \r, \t or \x1b, a byte that is not part of
// valid UTF-8 as \xe9, and so a backslash as \\.
std::string shown(std::string_view message);

// What follows an error on a first line that starts with a UTF-8 byte order mark.
inline constexpr std::string_view byte_order_mark_note =
    "the file starts with a UTF-8 byte order mark, which templates read as text; save it without one";

// True when an error on that line is to be followed by the byte order mark's note.
bool after_byte_order_mark(std::uint64_t line_number, std::string_view line);

} // namespace tamro::messages
