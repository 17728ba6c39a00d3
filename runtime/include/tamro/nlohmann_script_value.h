// Values of nlohmann::json (any nlohmann::basic_json) as script values: include this header, and
// escape_script_value writes them as script_value.h writes the types it lists. The value is walked
// element by element, never dump()ed, so that its strings are escaped as script strings; a binary
// value becomes an array of its byte values. The runtime itself needs no JSON library: only this
// header includes <nlohmann/json.hpp>.
//
//   #include <tamro/nlohmann_script_value.h>
//   <script>const cart = ${data.cart};</script>       // data.cart an nlohmann::json
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "tamro/script_value.h"

namespace tamro {

template <typename JSON_T>
struct script_value_adapter<JSON_T, std::enable_if_t<nlohmann::detail::is_basic_json<JSON_T>::value>> {
  static void write(script_value_writer& writer, const JSON_T& value) {
    using type = nlohmann::json::value_t;
    switch (value.type()) {
    case type::null:
    case type::discarded: writer.write_null(); return;
    case type::boolean: writer.write_bool(value.template get<bool>()); return;
    case type::number_integer: writer.write_number(value.template get<std::int64_t>()); return;
    case type::number_unsigned: writer.write_number(value.template get<std::uint64_t>()); return;
    case type::number_float: writer.write_number(value.template get<double>()); return;
    case type::string:
      writer.write_string(value.template get_ref<const typename JSON_T::string_t&>());
      return;
    case type::array:
      writer.begin_array();
      for (const JSON_T& element : value) {
        write(writer, element);
      }
      writer.end_array();
      return;
    case type::object:
      writer.begin_object();
      for (auto member = value.begin(); member != value.end(); ++member) {
        writer.write_key(std::string_view(member.key()));
        write(writer, member.value());
      }
      writer.end_object();
      return;
    case type::binary:
      writer.begin_array();
      for (const std::uint8_t byte : value.get_binary()) {
        writer.write_number(byte);
      }
      writer.end_array();
      return;
    }
  }
};

} // namespace tamro
