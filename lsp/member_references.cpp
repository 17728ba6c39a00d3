// The family of the workspace's classes, and the uses of blocks and objects followed through it.
#include "lsp/member_references.h"

#include <algorithm>
#include <set>

namespace tamro::lsp {

namespace {

// Keeps the order in which values were first added, which a set would not.
void add_unique(std::vector<std::size_t>& to, std::size_t value) {
  if (std::find(to.begin(), to.end(), value) == to.end()) {
    to.push_back(value);
  }
}

// The end counts as inside, so that a cursor right behind the last letter still finds the name: a
// span of 11 to 15 takes column 15.
bool within(const line_span& span, std::size_t line, std::size_t column) {
  return span.line == line && span.begin <= column && column <= span.end;
}

} // namespace

// Resolves every parent clause and object once, into indexes into the classes. The candidates are
// in the same order as the classes, so what best_definitions gives back indexes both. The members
// of each class have to be set, as they are read unchecked.
class_family::class_family(std::vector<family_class> classes) : classes_(std::move(classes)) {
  std::vector<class_definition> candidates;
  candidates.reserve(classes_.size());
  for (const family_class& each : classes_) {
    candidates.push_back(each.definition);
  }
  parents.resize(classes_.size());
  children.resize(classes_.size());
  object_classes.resize(classes_.size());
  for (std::size_t i = 0; i < classes_.size(); ++i) {
    if (const std::optional<class_reference>& parent_clause = classes_[i].members->parent) {
      // Several definitions may fit a clause equally; each becomes a parent, and the class becomes
      // a child of each.
      for (std::size_t parent : best_definitions(*parent_clause, candidates)) {
        if (parent != i) {
          add_unique(parents[i], parent);
          add_unique(children[parent], i);
        }
      }
    }
    for (const object_declaration& object : classes_[i].members->objects) {
      // One entry for each object, even when no class was found for it, so that the entries stay
      // in step with the objects; reached() relies on the same index for both.
      object_classes[i].push_back(best_definitions(object.class_name, candidates));
      // An object's class has the class that holds it as its derived class.
      for (std::size_t held : object_classes[i].back()) {
        // This lets "child." in the held class lead to its holder: with "$member badge mark" in
        // page, "child.body()" in badge reaches page's "body".
        add_unique(children[held], i);
      }
    }
  }
}

// Searches the class itself, then its parents level by level. Classes on the same level that
// declare the name are all returned; with no declaration the result is empty.
std::vector<std::size_t> class_family::declaring(std::size_t klass, const std::string& name) const {
  std::vector<std::size_t> found;
  std::set<std::size_t> seen;
  std::vector<std::size_t> level{klass};
  // One level of parents at a time: the nearest declaration hides those above it.
  while (!level.empty() && found.empty()) {
    std::vector<std::size_t> next;
    for (std::size_t each : level) {
      // Ends the search when parents form a circle, and visits a class that is reached by two ways
      // only once.
      if (!seen.insert(each).second) {
        continue;
      }
      if (classes_[each].members->declares(name)) {
        add_unique(found, each);
      } else {
        next.insert(next.end(), parents[each].begin(), parents[each].end());
      }
    }
    level = std::move(next);
  }
  return found;
}

std::vector<std::size_t> class_family::reached(std::size_t klass, const member_use& use) const {
  const class_members& own = *classes_[klass].members;
  if (use.chain.empty()) {
    // A bare name: lookup in a class template does not search its dependent bases.
    return own.declares(use.name.name) ? std::vector<std::size_t>{klass} : std::vector<std::size_t>{};
  }
  // The classes that the chain's names lead to, one name at a time.
  std::vector<std::size_t> at;
  // Each step replaces the set of classes reached so far. For "child.mark.render" in layout,
  // "child" leads to page, "mark" to the class of page's object, badge, and "render" is then
  // looked up from badge.
  for (std::size_t n = 0; n < use.chain.size(); ++n) {
    const std::string& step = use.chain[n];
    std::vector<std::size_t> next;
    // Only the first name can be "this"; further along it is looked up like an object's name.
    if (n == 0 && step == "this") {
      next = {klass};
    } else if (step == "parent" || step == "child") {
      for (std::size_t each : n == 0 ? std::vector<std::size_t>{klass} : at) {
        const std::vector<std::size_t>& related = step == "parent" ? parents[each] : children[each];
        for (std::size_t other : related) {
          add_unique(next, other);
        }
      }
    } else {
      // An object: the class's own at the chain's start, else found up from each class reached.
      const std::vector<std::size_t> holders = n == 0 ? std::vector<std::size_t>{klass} : at;
      for (std::size_t each : holders) {
        // At the start of a chain an inherited object does not count, just as with a bare name.
        // After a step it does, and the nearest class declaring the name decides, even if it
        // declares a block and so gives no object.
        for (std::size_t holder : n == 0 ? std::vector<std::size_t>{each} : declaring(each, step)) {
          const std::vector<object_declaration>& objects = classes_[holder].members->objects;
          for (std::size_t o = 0; o < objects.size(); ++o) {
            if (objects[o].name.name == step) {
              for (std::size_t held : object_classes[holder][o]) {
                add_unique(next, held);
              }
            }
          }
        }
      }
    }
    at = std::move(next);
    // A name that leads nowhere ends the chain: the use then means nothing instead of being
    // matched by its last name alone.
    if (at.empty()) {
      return at;
    }
  }
  std::vector<std::size_t> found;
  for (std::size_t each : at) {
    // The last name is searched up through the parents, so "this->head()" in page finds the "head"
    // of layout when page has none.
    for (std::size_t declarer : declaring(each, use.name.name)) {
      add_unique(found, declarer);
    }
  }
  return found;
}

std::optional<member_meaning> class_family::meant_at(const std::string& uri, std::size_t line,
                                                     std::size_t column) const {
  // A declaration under the position means its own class alone; a use means all the classes it
  // reaches, which may be in other documents.
  for (std::size_t i = 0; i < classes_.size(); ++i) {
    if (classes_[i].uri != uri) {
      continue;
    }
    const class_members& members = *classes_[i].members;
    for (const block_declaration& block : members.blocks) {
      if (within(block.name.span, line, column)) {
        return member_meaning{block.name.name, {i}};
      }
    }
    for (const object_declaration& object : members.objects) {
      if (within(object.name.span, line, column)) {
        return member_meaning{object.name.name, {i}};
      }
    }
    for (const member_use& use : members.uses) {
      if (within(use.name.span, line, column)) {
        std::vector<std::size_t> reach = reached(i, use);
        // The position is on a name, but one that no known class declares, so nothing is offered
        // for it.
        if (reach.empty()) {
          return std::nullopt;
        }
        return member_meaning{use.name.name, std::move(reach)};
      }
    }
  }
  return std::nullopt;
}

// Adds the classes that share a use with those already meant. If "child.body()" in layout reaches
// both page and article, starting from page's "body" brings in article's too; renaming only one
// would break that call for the other.
member_meaning class_family::widened(member_meaning meant) const {
  // A class added late can make a use seen earlier count, so the uses are gone through again until
  // a round adds nothing. Classes are only ever added, each once, so this ends.
  for (bool grown = true; grown;) {
    grown = false;
    for (std::size_t i = 0; i < classes_.size(); ++i) {
      for (const member_use& use : classes_[i].members->uses) {
        if (use.name.name != meant.name) {
          continue;
        }
        const std::vector<std::size_t> reach = reached(i, use);
        const bool meets = std::any_of(reach.begin(), reach.end(), [&](std::size_t each) {
          return std::find(meant.classes.begin(), meant.classes.end(), each) != meant.classes.end();
        });
        for (std::size_t each : meets ? reach : std::vector<std::size_t>{}) {
          if (std::find(meant.classes.begin(), meant.classes.end(), each) == meant.classes.end()) {
            meant.classes.push_back(each);
            grown = true;
          }
        }
      }
    }
  }
  return meant;
}

std::vector<member_occurrence> class_family::occurrences(const member_meaning& meant) const {
  const auto is_meant = [&](std::size_t klass) {
    return std::find(meant.classes.begin(), meant.classes.end(), klass) != meant.classes.end();
  };
  std::vector<member_occurrence> found;
  for (std::size_t klass : meant.classes) {
    const class_members& members = *classes_[klass].members;
    // Declarations are collected before uses, so that the uses can be checked against them below.
    for (const block_declaration& block : members.blocks) {
      if (block.name.name == meant.name) {
        found.push_back(member_occurrence{classes_[klass].uri, block.name.range, true});
      }
    }
    for (const object_declaration& object : members.objects) {
      if (object.name.name == meant.name) {
        found.push_back(member_occurrence{classes_[klass].uri, object.name.range, true});
      }
    }
  }
  for (std::size_t i = 0; i < classes_.size(); ++i) {
    for (const member_use& use : classes_[i].members->uses) {
      if (use.name.name != meant.name) {
        continue;
      }
      // The uses of the whole family are tried, not just those in the meant classes, and one
      // counts as soon as a single class it reaches is meant.
      const std::vector<std::size_t> reach = reached(i, use);
      if (!std::any_of(reach.begin(), reach.end(), is_meant)) {
        continue;
      }
      // A block's head is a use of its own name too.
      const bool known = std::any_of(found.begin(), found.end(), [&](const member_occurrence& other) {
        return other.uri == classes_[i].uri && other.range == use.name.range;
      });
      if (!known) {
        found.push_back(member_occurrence{classes_[i].uri, use.name.range, false});
      }
    }
  }
  return found;
}

// The pointers lead into the members that the family's classes refer to and hold only as long as
// those do. A meant class that declares the name as an object adds nothing.
std::vector<const block_declaration*> class_family::blocks(const member_meaning& meant) const {
  std::vector<const block_declaration*> found;
  for (std::size_t klass : meant.classes) {
    for (const block_declaration& block : classes_[klass].members->blocks) {
      if (block.name.name == meant.name) {
        found.push_back(&block);
      }
    }
  }
  return found;
}

} // namespace tamro::lsp
