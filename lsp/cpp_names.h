// The C++ heuristics of the language server: the names that C++ lines declare, read
// best effort from their text, and the class definitions that a class name means.
//
//   function_name_in("% void body(int x) {")    -> the bytes of "body"
//   opened_namespace(" namespace site {")       -> "site"
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tamro::lsp {

// A byte range within one line of the document (lines counted from 0).
struct line_span {
  std::size_t line = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
};

// A class directive and the namespace that the C++ lines around it open.
struct class_definition {
  std::string name;
  // Names joined by "::"; empty at file scope.
  std::string enclosing_namespace;
  line_span name_span;
};

// A class name used by a parent clause or a member directive.
struct class_reference {
  // As written, possibly qualified.
  std::string name;
  // The namespace in effect where it is written.
  std::string site_namespace;
  line_span span;
};

// True for the bytes of a C++ name: letters, digits, "_" and bytes from 0x80 on.
bool is_name_byte(char c);
// True for a blank or a tab.
bool is_blank(char c);
// The namespace name that C++ code opens with "namespace NAME {", when it opens one.
std::optional<std::string> opened_namespace(std::string_view code);

// The definitions that a reference most likely means: the class named by its last
// part, in the namespace that its qualification and its site point to when the
// candidates say so. Gives the indices of the best candidates.
std::vector<std::size_t> best_definitions(const class_reference& reference,
                                          const std::vector<class_definition>& candidates);

// The name of the member function whose head a C++ line holds, as a byte range of
// the line; nothing when no name can be found.
std::optional<std::pair<std::size_t, std::size_t>> function_name_in(std::string_view line);

} // namespace tamro::lsp
