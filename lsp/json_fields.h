// Reading the fields of the protocol's JSON messages, for the files of the language
// server: a field that is missing or of another type is an error of the request.
//
//   string_member(params, "uri")        -> the URI, or invalid_params "Missing string: uri"
//   flag_setting(settings, "strict")    -> from {"tamro": {"strict": b}}, {"tamro.strict": b} or {"strict":
//   b}
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tamro::lsp {

// A request's parameters that are not what the method takes.
struct invalid_params : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The member of an object, or null when the value is no object or has no such member.
const nlohmann::json& member(const nlohmann::json& object, const char* name);
// A member that must be a string; throws invalid_params.
const std::string& string_member(const nlohmann::json& object, const char* name);
// A string member moved out of a message. Messages are parsed into values of the
// server's own that nothing reads once they are handled, so that a document's text
// is taken over rather than copied.
std::string take_string(const nlohmann::json& object, const char* name);
// A member that must be an integer from 0 to 2^31 - 1, as the protocol's positions are; throws
// invalid_params.
std::size_t index_member(const nlohmann::json& object, const char* name);
// A setting from a settings object, given as {"tamro": {"strict": false}},
// {"tamro.strict": false} or, in the initialization options, {"strict": false}.
std::optional<bool> flag_setting(const nlohmann::json& settings, const char* name);
// A string setting, named with dots ("clangd.path"), given nested or dotted in the same ways.
std::optional<std::string> string_setting(const nlohmann::json& settings, const std::string& name);
// A list setting of strings, given in the same ways; members of other types are left out.
std::optional<std::vector<std::string>> string_list_setting(const nlohmann::json& settings,
                                                            const std::string& name);
// An object setting of string values, given in the same ways; members of other types are left out.
std::optional<std::map<std::string, std::string>> string_map_setting(const nlohmann::json& settings,
                                                                     const std::string& name);

} // namespace tamro::lsp
