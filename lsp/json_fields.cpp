// Reading the fields of the protocol's JSON messages.
#include "lsp/json_fields.h"

#include <utility>

namespace tamro::lsp {

using nlohmann::json;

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
  string_member(object, name);
  return std::move(const_cast<json&>(object)[name].get_ref<std::string&>());
}

std::uint64_t index_member(const json& object, const char* name) {
  const json& value = member(object, name);
  if (!value.is_number_integer() || value.get<std::int64_t>() < 0) {
    throw invalid_params(std::string("Missing position: ") + name);
  }
  return value.get<std::uint64_t>();
}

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

} // namespace tamro::lsp
