// The names that the classes of a template declare for their own, and where the C++ of each
// class uses such names: its blocks (the member functions that its "%" lines open), its
// "$member" objects, and the chains of member accesses in its "%" lines and commands that may
// name them ("render()", "mark.render()", "parent.head()", "child.body()", "this->head()").
//
//   $class page : layout
//   $member badge mark              -> object "mark" of class "badge"
//   % void body() {                 -> block "body", head "void body()"
//   $call{mark.render(1)}           -> a use of "render" after {"mark"}
//   %   parent.head();              -> a use of "head" after {"parent"}
//   % }
//   $endclass
//
// The uses kept are those that can name a class's own: a bare name that the class declares, and
// a chain that starts at "this", "parent", "child" or one of the class's objects.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/client_positions.h"
#include "lsp/cpp_names.h"
#include "lsp/document_analysis.h"

namespace tamro::lsp {

// A name of the template and where it stands: its bytes, and its range as the client counts.
struct placed_name {
  std::string name;
  line_span span;
  nlohmann::json range;
};

// A block: a member function that a "%" line of the class opens, with its head ("void body()").
struct block_declaration {
  placed_name name;
  std::string head;
};

// A "$member" object: its name and its class.
struct object_declaration {
  placed_name name;
  class_reference class_name;
};

// A name in the class's C++ that may name a block or an object, after the names of its chain.
struct member_use {
  std::vector<std::string> chain;
  placed_name name;
};

// What one class directive's class declares and uses.
struct class_members {
  // Its parent clause, if it has one.
  std::optional<class_reference> parent;
  std::vector<block_declaration> blocks;
  std::vector<object_declaration> objects;
  std::vector<member_use> uses;

  // Whether the class declares a block or an object of the name.
  bool declares(const std::string& name) const;
};

// The members of each class of the document, in the order of its class directives (those of
// document_analysis::classes()), from the lines read before its error, if it has one.
std::vector<class_members> class_members_of(const document_analysis& analysis,
                                            const client_positions& positions);

} // namespace tamro::lsp
