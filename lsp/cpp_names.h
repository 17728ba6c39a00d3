// The C++ heuristics of the language server: the names that C++ lines declare, read
// best effort from their text, and the class definitions that a class name means.
//
//   function_name_in("% void body(int x) {")    -> the bytes of "body"
//   opened_namespace(" namespace site {")       -> "site"
//   chained_names(" parent.mark.render(1);")    -> "parent", "mark" after {"parent"}, "render"
//                                                   after {"parent", "mark"}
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

// The parameters of a function's head, as byte ranges of it: "int a" and "int b" of
// "void f(int a, int b)"; none for "void f()".
std::vector<std::pair<std::size_t, std::size_t>> parameters_of(std::string_view head);
// Where the call around a byte column of C++ code opens: the index of its "(" and the number of
// commas between it and the column, outside nested brackets; nothing outside a call.
struct open_call {
  std::size_t parenthesis = 0;
  std::size_t commas = 0;
};
std::optional<open_call> call_around(std::string_view code, std::size_t column);

// A name of a chain of member accesses in C++ code, with the names before it in the chain: in
// "parent.mark.render(1)", "render" comes after {"parent", "mark"}. Its bytes are [begin, end).
struct chained_name {
  std::vector<std::string> before;
  std::size_t begin = 0;
  std::size_t end = 0;
};
// The names of the chains of member accesses ("a.b", "a->b") in C++ code, in order, each chain's
// first name with nothing before it; string and character literals and comments are skipped, and
// so are the chains that a qualified name ("site::x.y") or a call's result ("f().y") begins.
std::vector<chained_name> chained_names(std::string_view code);

} // namespace tamro::lsp
