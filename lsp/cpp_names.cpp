// The C++ heuristics of the language server: the names that C++ lines declare,
// read best effort from their text, and the class definitions that a name means.
#include "lsp/cpp_names.h"

#include <algorithm>
#include <array>

namespace tamro::lsp {

namespace {

// Loops rather than testing once, so that repeated leading "::" go too; "::app::page" becomes
// "app::page".
std::string_view strip_global(std::string_view name) {
  while (name.substr(0, 2) == "::") {
    name.remove_prefix(2);
  }
  return name;
}

// Matches whole components only: "my::app" ends with "app", but "myapp" does not. An empty scope
// fits every name.
bool ends_with_scope(std::string_view name, std::string_view scope) {
  if (scope.empty()) {
    return true;
  }
  if (name == scope) {
    return true;
  }
  // The size test comes first because the subtractions below are unsigned and would wrap for a
  // name shorter than "::" and the scope.
  return name.size() > scope.size() + 2 && name.substr(name.size() - scope.size()) == scope &&
         name.substr(name.size() - scope.size() - 2, 2) == "::";
}

// Bytes from 0x80 up count as a start too, since is_name_byte takes them; only digits are shut
// out.
bool is_name_start(char c) { return is_name_byte(c) && !(c >= '0' && c <= '9'); }

// The index past a string or character literal that opens at i with the quote q.
std::size_t past_literal(std::string_view code, std::size_t i, char q) {
  for (++i; i < code.size(); ++i) {
    // The byte after a backslash is skipped unseen, so an escaped quote does not end the literal.
    // A literal left open runs to the end of the code.
    if (code[i] == '\\') {
      ++i;
    } else if (code[i] == q) {
      return i + 1;
    }
  }
  return code.size();
}

// The index past a raw string literal whose quote is at i: R"delimiter( ... )delimiter".
std::size_t past_raw_string(std::string_view code, std::size_t i) {
  const std::size_t open = code.find('(', i);
  if (open == std::string_view::npos) {
    return code.size();
  }
  // For R"x(a)x" the delimiter is "x" and the search is for )x" as a whole, so quotes and
  // parentheses inside the string do not end it.
  const std::string closing = ")" + std::string(code.substr(i + 1, open - i - 1)) + "\"";
  const std::size_t close = code.find(closing, open);
  return close == std::string_view::npos ? code.size() : close + closing.size();
}

// The index of the first byte from i on that is no blank.
std::size_t skip_blanks(std::string_view code, std::size_t i) {
  while (i < code.size() && is_blank(code[i])) {
    ++i;
  }
  return i;
}

// The index past a member access operator at i ("." or "->", not "..." nor ".5"), or i.
std::size_t past_access(std::string_view code, std::size_t i) {
  // Callers tell "no operator here" by getting i back unchanged. An index past the end of the code
  // would make substr throw; one equal to it is fine.
  if (code.substr(i, 2) == "->") {
    return i + 2;
  }
  if (i < code.size() && code[i] == '.' && code.substr(i, 3) != "..." &&
      !(i + 1 < code.size() && code[i + 1] >= '0' && code[i + 1] <= '9')) {
    return i + 1;
  }
  return i;
}

} // namespace

bool is_name_byte(char c) {
  // Where char is signed, a byte of a multi-byte UTF-8 character is negative and would fail the
  // comparison with 0x80 without the cast. Taking all such bytes keeps a non-ASCII name in one
  // piece.
  const auto byte = static_cast<unsigned char>(c);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         byte >= 0x80;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Only a "namespace" followed by an optional name and "{" counts, so "using namespace std;" and an
// alias are passed over. An unnamed namespace gives an empty string, which is not the same as
// nothing. "namespace a::b {" gives "a::b" in one piece.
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

// Returns indexes into the candidates, in their order: all those that tie for the best score, or
// none when no candidate has the name's last component.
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
      // With the site in "a::b" and the name "c::D", the list becomes "a::b::c", "a::c", "c". The
      // empty scope is pushed as well before the loop ends, so the global namespace is the last
      // one tried.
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
      // Three namespaces in the list score 6, 5 and 4 from the innermost out. The lowest is 4, so
      // a lookup match beats the 2 of a matching ending and the 1 of a bare name.
      score = 3 + static_cast<std::size_t>(lookup.end() - found);
    } else if (!qualifier.empty() && ends_with_scope(candidate.enclosing_namespace, qualifier)) {
      score = 2;
    }
    // Scores start at 1 and best_score at 0, so the first candidate with the right name gets in. A
    // better one later throws out those gathered before it.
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

// Gives the byte range of the name before the first parenthesis, qualifiers included: "void
// page::title(int x)" gives 5 to 16, which is "page::title". Keywords that take a parenthesis are
// refused.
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
    // Steps back over one qualifier per round, so that "a::b::operator==" is taken from its "a".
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
    // The first parenthesis of a call operator belongs to its name. In "int operator()(int x)" the
    // name runs from 4 to 14, past the "()", where stopping at the first parenthesis would cut it
    // to "operator".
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
  // The backward walk takes single colons as well, so leading ones are dropped here: "::f(" leaves
  // "f".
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

// Gives the trimmed byte range of each parameter of the first parenthesis: "f(int a, int b)" gives
// 2 to 7 and 9 to 14. When the list is not closed, the piece after the last comma is left out.
std::vector<std::pair<std::size_t, std::size_t>> parameters_of(std::string_view head) {
  std::vector<std::pair<std::size_t, std::size_t>> found;
  const std::size_t open = head.find('(');
  if (open == std::string_view::npos) {
    return found;
  }
  const auto add = [&](std::size_t begin, std::size_t end) {
    begin = skip_blanks(head, begin);
    while (end > begin && is_blank(head[end - 1])) {
      --end;
    }
    // An empty piece adds nothing, so "f()" and "f( )" have no parameters.
    if (end > begin) {
      found.emplace_back(begin, end);
    }
  };
  std::size_t depth = 0;
  std::size_t begin = open + 1;
  for (std::size_t i = begin; i < head.size(); ++i) {
    const char c = head[i];
    // Angle brackets count as nesting, so the comma in "std::map<int, int> m" does not split the
    // parameter.
    if (c == '(' || c == '<' || c == '[' || c == '{') {
      ++depth;
    } else if ((c == ')' || c == '>' || c == ']' || c == '}') && depth > 0) {
      --depth;
    } else if (c == ')') {
      add(begin, i);
      break;
    } else if (c == ',' && depth == 0) {
      add(begin, i);
      begin = i + 1;
    }
  }
  return found;
}

// Walks back from the column to the nearest parenthesis still open there and counts the commas at
// its own level. At the end of "f(a, g(b, c), " the result is the parenthesis at 1 with 2 commas,
// so the third argument is being typed; the comma inside "g(...)" lies at depth 1 and is not
// counted.
std::optional<open_call> call_around(std::string_view code, std::size_t column) {
  std::size_t depth = 0;
  std::size_t commas = 0;
  // i stays one past the byte looked at, so the unsigned index can stop at 0 without wrapping. A
  // column past the end is cut to the end.
  for (std::size_t i = std::min(column, code.size()); i > 0; --i) {
    const char c = code[i - 1];
    if (c == ')' || c == ']' || c == '}') {
      ++depth;
    } else if ((c == '(' || c == '[' || c == '{') && depth > 0) {
      --depth;
    } else if (c == '(') {
      return open_call{i - 1, commas};
    } else if (c == '[' || c == '{' || c == ';') {
      return std::nullopt;
    } else if (c == ',' && depth == 0) {
      ++commas;
    }
  }
  return std::nullopt;
}

// Reports each name with the names it is reached through: "a.b->c" gives "a" with none, "b" with
// "a", and "c" with "a" and "b". Keywords are reported like other names, as nothing here tells
// them apart.
std::vector<chained_name> chained_names(std::string_view code) {
  std::vector<chained_name> found;
  // The last byte that is no blank before the current one, or 0 at the start.
  char before = 0;
  bool after_scope = false;
  std::size_t i = 0;
  while (i < code.size()) {
    const char c = code[i];
    if (is_blank(c)) {
      ++i;
      continue;
    }
    if (code.substr(i, 2) == "//") {
      break;
    }
    if (code.substr(i, 2) == "/*") {
      const std::size_t close = code.find("*/", i + 2);
      i = close == std::string_view::npos ? code.size() : close + 2;
      continue;
    }
    if (c == '"' || c == '\'') {
      i = past_literal(code, i, c);
      before = c;
      continue;
    }
    if (c >= '0' && c <= '9') {
      // A number, with its suffix, exponent and digit separators.
      while (i < code.size() && (is_name_byte(code[i]) || code[i] == '.' || code[i] == '\'')) {
        ++i;
      }
      before = '0';
      continue;
    }
    if (!is_name_start(c)) {
      after_scope = code.substr(i, 2) == "::";
      const std::size_t access = past_access(code, i);
      if (access > i || after_scope) {
        // A chain that follows a call's result, an element or a qualifier is not one to follow.
        i = access > i ? access : i + 2;
        // A qualifier is marked like a member access, so the chain that comes next is read past
        // but not reported. In "f().x" that drops "x", whose object has no name to follow.
        before = '.';
        continue;
      }
      before = c;
      ++i;
      continue;
    }
    // A chain of names: the first, then each after "." or "->".
    const bool followed = before == '.' || after_scope;
    std::vector<std::string> chain;
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    std::size_t at = i;
    for (;;) {
      std::size_t end = at;
      while (end < code.size() && is_name_byte(code[end])) {
        ++end;
      }
      const std::string_view name = code.substr(at, end - at);
      // The prefix has to be caught before the outer loop reaches the quote: past_literal would
      // stop at the first quote inside a raw string and read the rest as code.
      if (code.substr(end, 1) == "\"" &&
          (name == "R" || name == "LR" || name == "uR" || name == "UR" || name == "u8R")) {
        i = past_raw_string(code, end);
        chain.clear();
        break;
      }
      chain.emplace_back(name);
      spans.emplace_back(at, end);
      i = end;
      const std::size_t next = skip_blanks(code, end);
      if (code.substr(next, 2) == "::") {
        // A qualified name: nothing of this chain is a member access to follow.
        chain.clear();
        // Leaves the "::" to the outer loop, which marks the name after it as following a
        // qualifier. For "std::x.y" nothing is reported.
        i = next;
        break;
      }
      const std::size_t access = past_access(code, next);
      const std::size_t name_begin = skip_blanks(code, access);
      // An operator with no name after it, as in "child." while typing, ends the chain but keeps
      // the names already read.
      if (access == next || name_begin >= code.size() || !is_name_start(code[name_begin])) {
        break;
      }
      at = name_begin;
    }
    after_scope = false;
    // Any value but '.' would do. It clears the mark of an earlier access, so that the next
    // separate name starts a chain of its own.
    before = 'a';
    if (followed) {
      continue;
    }
    // spans runs parallel to chain. Where chain was cleared above, the loop does not run and the
    // spans left over are not read.
    for (std::size_t n = 0; n < chain.size(); ++n) {
      found.push_back(chained_name{
          std::vector<std::string>(chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>(n)),
          spans[n].first, spans[n].second});
    }
  }
  return found;
}

} // namespace tamro::lsp
