// Reading the fields of the protocol's JSON messages.
#include "lsp/json_fields.h"

#include <utility>

namespace tamro::lsp {

using nlohmann::json;

// Looks up values in parsed JSON and checks their types, reporting a bad request field by throwing
// and an unusable setting by an empty optional. The lookups all go through this function, which
// answers a missing member with one shared null instead of failing, so calls can be chained
// through absent levels. The references it returns point into the caller's JSON or at that null,
// so the JSON must outlive them.
const json& member(const json& object, const char* name) {
  static const json missing;
  if (!object.is_object()) {
    return missing;
  }
  const auto found = object.find(name);
  return found == object.end() ? missing : *found;
}

const std::string& string_member(const json& object, const char* name) {
  const json& value = member(object, name);
  if (!value.is_string()) {
    throw invalid_params(std::string("Missing string: ") + name);
  }
  return value.get_ref<const std::string&>();
}

std::string take_string(const json& object, const char* name) {
  // Called only for its check: without it, the non-const [] below would add a missing member as
  // null, and the error would not be invalid_params.
  string_member(object, name);
  return std::move(const_cast<json&>(object)[name].get_ref<std::string&>());
}

std::size_t index_member(const json& object, const char* name) {
  const json& value = member(object, name);
  // Fractions such as 1.0 are refused here too, since they are not stored as integers. 3000000000
  // passes this test and is refused by the next.
  if (!value.is_number_integer() || value.get<std::int64_t>() < 0) {
    throw invalid_params(std::string("Missing position: ") + name);
  }
  // The protocol's unsigned integers end at 2^31 - 1, which a size fits on every machine.
  if (value.get<std::uint64_t>() > 0x7fffffffu) {
    throw invalid_params(std::string("Position out of range: ") + name);
  }
  return value.get<std::size_t>();
}

// A value of another type does not end the search: {"tamro": {"strict": "yes"}, "strict": true}
// gives true.
std::optional<bool> flag_setting(const json& settings, const char* name) {
  const json& nested = member(member(settings, "tamro"), name);
  if (nested.is_boolean()) {
    return nested.get<bool>();
  }
  const json& dotted = member(settings, (std::string("tamro.") + name).c_str());
  if (dotted.is_boolean()) {
    return dotted.get<bool>();
  }
  const json& plain = member(settings, name);
  if (plain.is_boolean()) {
    return plain.get<bool>();
  }
  return std::nullopt;
}

namespace {

// The value at a dotted name: each part a member of the one before, or the whole name one member.
const json& dotted_member(const json& object, const std::string& name) {
  const json& whole = member(object, name.c_str());
  if (!whole.is_null()) {
    return whole;
  }
  const json* value = &object;
  std::size_t start = 0;
  // For "clangd.path" the loop steps into "clangd" and leaves "path" for the last lookup. A
  // missing part turns the value into null, which the later lookups pass along.
  for (std::size_t dot; (dot = name.find('.', start)) != std::string::npos; start = dot + 1) {
    value = &member(*value, name.substr(start, dot - start).c_str());
  }
  return member(*value, name.substr(start).c_str());
}

// The first of the ways a setting may be given that holds a value of the wanted type.
template <typename wanted>
const json* setting_value(const json& settings, const std::string& name, wanted is_wanted) {
  // The order is the precedence: nested under "tamro", then prefixed, then plain.
  for (const json* value : {&dotted_member(member(settings, "tamro"), name),
                            &dotted_member(settings, "tamro." + name), &dotted_member(settings, name)}) {
    if (is_wanted(*value)) {
      return value;
    }
  }
  return nullptr;
}

} // namespace

std::optional<std::string> string_setting(const json& settings, const std::string& name) {
  const json* value = setting_value(settings, name, [](const json& v) { return v.is_string(); });
  return value ? std::optional<std::string>(value->get<std::string>()) : std::nullopt;
}

std::optional<std::vector<std::string>> string_list_setting(const json& settings, const std::string& name) {
  const json* value = setting_value(settings, name, [](const json& v) { return v.is_array(); });
  if (!value) {
    return std::nullopt;
  }
  // An array without strings gives an empty list, not nullopt, so a caller can tell an emptied
  // setting from an absent one.
  std::vector<std::string> strings;
  for (const json& entry : *value) {
    if (entry.is_string()) {
      strings.push_back(entry.get<std::string>());
    }
  }
  return strings;
}

std::optional<std::map<std::string, std::string>> string_map_setting(const json& settings,
                                                                     const std::string& name) {
  const json* value = setting_value(settings, name, [](const json& v) { return v.is_object(); });
  if (!value) {
    return std::nullopt;
  }
  std::map<std::string, std::string> strings;
  for (const auto& [key, entry] : value->items()) {
    if (entry.is_string()) {
      strings.emplace(key, entry.get<std::string>());
    }
  }
  return strings;
}

} // namespace tamro::lsp
