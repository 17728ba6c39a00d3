// The C++ heuristics of the language server: the names that C++ lines declare,
// read best effort from their text, and the class definitions that a name means.
#include "lsp/cpp_names.h"

#include <algorithm>
#include <array>

namespace tamro::lsp {

namespace {

std::string_view strip_global(std::string_view name) {
  while (name.substr(0, 2) == "::") {
    name.remove_prefix(2);
  }
  return name;
}

bool ends_with_scope(std::string_view name, std::string_view scope) {
  if (scope.empty()) {
    return true;
  }
  if (name == scope) {
    return true;
  }
  return name.size() > scope.size() + 2 && name.substr(name.size() - scope.size()) == scope &&
         name.substr(name.size() - scope.size() - 2, 2) == "::";
}

} // namespace

bool is_name_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         byte >= 0x80;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::optional<std::string> opened_namespace(std::string_view code) {
  for (std::size_t at = code.find("namespace"); at != std::string_view::npos;
       at = code.find("namespace", at + 1)) {
    if (at > 0 && is_name_byte(code[at - 1])) {
      continue;
    }
    std::size_t i = at + 9;
    if (i < code.size() && is_name_byte(code[i])) {
      continue;
    }
    while (i < code.size() && is_blank(code[i])) {
      ++i;
    }
    const std::size_t name_begin = i;
    while (i < code.size() && (is_name_byte(code[i]) || code[i] == ':')) {
      ++i;
    }
    std::string name(code.substr(name_begin, i - name_begin));
    while (i < code.size() && is_blank(code[i])) {
      ++i;
    }
    if (i < code.size() && code[i] == '{') {
      return name;
    }
  }
  return std::nullopt;
}

std::vector<std::size_t> best_definitions(const class_reference& reference,
                                          const std::vector<class_definition>& candidates) {
  const bool global = reference.name.substr(0, 2) == "::";
  const std::string_view name = strip_global(reference.name);
  const std::size_t last_colon = name.rfind("::");
  const std::string_view last = last_colon == std::string_view::npos ? name : name.substr(last_colon + 2);
  const std::string_view qualifier =
      last_colon == std::string_view::npos ? std::string_view() : name.substr(0, last_colon);
  // The namespaces that lookup from the site would try, innermost first.
  std::vector<std::string> lookup;
  if (!global) {
    std::string scope = reference.site_namespace;
    while (true) {
      lookup.push_back(scope.empty()       ? std::string(qualifier)
                       : qualifier.empty() ? scope
                                           : scope + "::" + std::string(qualifier));
      if (scope.empty()) {
        break;
      }
      const std::size_t cut = scope.rfind("::");
      scope = cut == std::string::npos ? std::string() : scope.substr(0, cut);
    }
  } else {
    lookup.push_back(std::string(qualifier));
  }
  // Higher is better: found by lookup from the site (the inner the better), then a
  // namespace that ends with the qualifier, then the bare name anywhere.
  std::vector<std::size_t> best;
  std::size_t best_score = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const class_definition& candidate = candidates[i];
    if (candidate.name != last) {
      continue;
    }
    std::size_t score = 1;
    const auto found = std::find(lookup.begin(), lookup.end(), candidate.enclosing_namespace);
    if (found != lookup.end()) {
      score = 3 + static_cast<std::size_t>(lookup.end() - found);
    } else if (!qualifier.empty() && ends_with_scope(candidate.enclosing_namespace, qualifier)) {
      score = 2;
    }
    if (score > best_score) {
      best.clear();
      best_score = score;
    }
    if (score == best_score) {
      best.push_back(i);
    }
  }
  return best;
}

std::optional<std::pair<std::size_t, std::size_t>> function_name_in(std::string_view line) {
  static constexpr std::array<std::string_view, 9> not_names = {
      "if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "noexcept"};
  const std::size_t paren = line.find('(');
  if (paren == std::string_view::npos) {
    return std::nullopt;
  }
  // An operator's name runs up to the parenthesis of its parameters.
  for (std::size_t at = line.find("operator"); at != std::string_view::npos && at < paren;
       at = line.find("operator", at + 1)) {
    if (at > 0 && is_name_byte(line[at - 1])) {
      continue;
    }
    std::size_t begin = at;
    while (begin >= 2 && line[begin - 1] == ':' && line[begin - 2] == ':') {
      begin -= 2;
      while (begin > 0 && is_name_byte(line[begin - 1])) {
        --begin;
      }
    }
    std::size_t end = at + 8;
    while (end < line.size() && is_blank(line[end])) {
      ++end;
    }
    if (line.substr(end, 2) == "()") {
      end += 2;
    } else {
      end = paren;
    }
    while (end > at + 8 && is_blank(line[end - 1])) {
      --end;
    }
    return std::make_pair(begin, end);
  }
  std::size_t end = paren;
  while (end > 0 && is_blank(line[end - 1])) {
    --end;
  }
  std::size_t begin = end;
  while (begin > 0 && (is_name_byte(line[begin - 1]) || line[begin - 1] == ':' || line[begin - 1] == '~')) {
    --begin;
  }
  while (begin < end && line[begin] == ':') {
    ++begin;
  }
  const std::string_view name = line.substr(begin, end - begin);
  if (name.empty() || (name[0] >= '0' && name[0] <= '9') ||
      std::find(not_names.begin(), not_names.end(), name) != not_names.end()) {
    return std::nullopt;
  }
  return std::make_pair(begin, end);
}

} // namespace tamro::lsp
