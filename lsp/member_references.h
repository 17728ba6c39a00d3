// The references of blocks and "$member" objects across templates: the classes of the open
// documents and of the workspace's files as one family, in which a use's chain is followed as
// C++ lookup would follow it in the generated classes:
//
//   a bare name ("body()")        the class's own block or object (the bases are dependent)
//   "this->head"                  the class's, else its parents', nearest first
//   "parent.head"                 the parent's, else its parents'
//   "child.body"                  that of each class that derives from the class or holds it
//                                 as a "$member" (its derived class there), else their parents'
//   "mark.render"                 that of the class of the object "mark", else its parents'
//
//   class_family family(classes);
//   family.meant_at(uri, 6, 12)   -> "head" of the classes {layout}, for "parent.head()" in page
//   family.occurrences(meant)     -> the head of layout and every use that reaches it
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/cpp_names.h"
#include "lsp/member_names.h"

namespace tamro::lsp {

// A class of the family: its document, its class directive, and its parent clause and members.
struct family_class {
  std::string uri;
  class_definition definition;
  // Held by whoever made the family, for as long as it is used.
  const class_members* members = nullptr;
};

// A place that names a block or an object: its declaration, or a use that means it.
struct member_occurrence {
  std::string uri;
  nlohmann::json range;
  bool declaration = false;
};

// The member of a name that a place means, in one class or, through "child." or a class that
// several derive from, in several.
struct member_meaning {
  std::string name;
  std::vector<std::size_t> classes;
};

class class_family {
public:
  explicit class_family(std::vector<family_class> classes);

  const std::vector<family_class>& classes() const { return classes_; }
  // The member that the name at the byte column of the document's line means: a block's or an
  // object's declaration there, or a use there that reaches one; nothing otherwise.
  std::optional<member_meaning> meant_at(const std::string& uri, std::size_t line, std::size_t column) const;
  // The member meant, widened to every class that a use reaching it reaches as well, so that a
  // rename keeps each use working ("child.body()" of a layout renames the body of each page).
  member_meaning widened(member_meaning meant) const;
  // The declarations and the uses of the member in every class.
  std::vector<member_occurrence> occurrences(const member_meaning& meant) const;
  // The blocks of the member, for the signatures of a call.
  std::vector<const block_declaration*> blocks(const member_meaning& meant) const;

private:
  // The classes, nearest first up from the class, that declare the name: the class itself, or
  // the first of its parents' lines that does.
  std::vector<std::size_t> declaring(std::size_t klass, const std::string& name) const;
  // The classes whose member of its name a use in the class reaches.
  std::vector<std::size_t> reached(std::size_t klass, const member_use& use) const;

  std::vector<family_class> classes_;
  // By class: the classes its parent clause means, those that derive from it or hold it as an
  // object, and the classes of each of its objects.
  std::vector<std::vector<std::size_t>> parents;
  std::vector<std::vector<std::size_t>> children;
  std::vector<std::vector<std::vector<std::size_t>>> object_classes;
};

} // namespace tamro::lsp
