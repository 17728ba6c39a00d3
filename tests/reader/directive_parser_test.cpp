// Tests of the class and member directive parsers, with every message they give.
#include <gtest/gtest.h>

#include "reader/line_parsers.h"
#include "tests/support/line_description.h"
#include "tests/support/reader_state.h"

namespace tamro {
namespace {

using test::in_class;
using test::without_class;

// The states a directive is parsed in, all at depth 2.
constexpr reader_state no_class = without_class(2);
// The second argument is the depth at which the open class began, one above the directive's own
// depth of 2.
constexpr reader_state class_at_depth_one = in_class(2, 1);
// Depth 0 must not be mistaken for "no class": the cases expect this state to refuse $class and
// accept $member just as depth 1 does.
constexpr reader_state class_at_depth_zero = in_class(2, 0);

// One row of a table: the directive is parsed in the state, and the outcome, success or failure,
// is compared as a single string. The name only labels a failure.
struct directive_case {
  const char* name;
  reader_state state;
  std::string directive;
  std::string expected;
};

// Runs a directive parser in a state; gives its result, or "error: MESSAGE".
template <typename parse>
std::string parse_in(const reader_state& state, const std::string& directive, parse parser) {
  // Turning the exception into text lets one table hold good and bad input. Only parse_error is
  // caught; any other exception leaves the helper and fails the test.
  try {
    return parser(state, directive);
  } catch (const parse_error& error) {
    return std::string("error: ") + error.message();
  }
}

// Shows both names quoted, so that stray bytes become visible: a carriage return kept in the name
// appears as \r, and the two bytes of an accented letter as \xC3\xA9. A class without a parent
// shows parent "".
std::string parse_class(const reader_state& state, const std::string& directive) {
  return parse_in(state, directive, [](const reader_state& in, const std::string& text) {
    const class_words info = parse_class_directive(in, text);
    return "name " + test::quote(info.name) + " parent " + test::quote(info.parent_name);
  });
}

// The counterpart of parse_class for $member. It needs a state with an open class, where
// parse_class needs one without.
std::string parse_member(const reader_state& state, const std::string& directive) {
  return parse_in(state, directive, [](const reader_state& in, const std::string& text) {
    const member_words info = find_member_words(in, text);
    return "class " + test::quote(info.class_name) + " name " + test::quote(info.name);
  });
}

TEST(parse_class_directive, reads_the_class_and_parent_names) {
  // Only spaces and tabs end a word, so a colon or carriage return joined to a name stays in it.
  // "$class page: layout" therefore gives the name "page:" and then fails at "layout", where a
  // separate colon was due. The rows also fix the order of the checks: the open class is refused
  // first, even for a bare "$class", then come the name, the colon, the parent and whatever trails
  // it.
  const std::vector<directive_case> cases = {
      {"a class name", no_class, "$class page", R"(name "page" parent "")"},
      {"no blank is needed after the keyword", no_class, "$classpage", R"(name "page" parent "")"},
      {"any blanks may stand before the name", no_class, "$class \t page", R"(name "page" parent "")"},
      {"trailing blanks after the name", no_class, "$class page \t ", R"(name "page" parent "")"},
      {"a parent after a colon", no_class, "$class page : layout", R"(name "page" parent "layout")"},
      {"no blank is needed after the colon", no_class, "$class page :layout",
       R"(name "page" parent "layout")"},
      {"tabs separate like spaces", no_class, "$class\tpage\t:\tlayout\t", R"(name "page" parent "layout")"},
      {"a qualified parent is taken whole", no_class, "$class page : ::ns::layout",
       R"(name "page" parent "::ns::layout")"},
      {"a colon right after the name belongs to the name", no_class,
       "$class page:", R"(name "page:" parent "")"},
      {"a colon inside the name belongs to the name", no_class, "$class ns::page",
       R"(name "ns::page" parent "")"},
      {"a carriage return after the name belongs to the name", no_class, "$class page\r",
       R"(name "page\r" parent "")"},
      {"a carriage return after the parent belongs to the parent", no_class, "$class page : layout\r",
       R"(name "page" parent "layout\r")"},
      {"the name is taken byte for byte", no_class, "$class P\"a\\g\xC3\xA9",
       R"(name "P\"a\\g\xC3\xA9" parent "")"},
      {"a class at depth 0 counts as open", class_at_depth_zero, "$class page",
       "error: Cannot open new class here, did you forget to call $endclass?"},
      {"a class open at depth 1 refuses a new one", class_at_depth_one, "$class page",
       "error: Cannot open new class here, did you forget to call $endclass?"},
      {"the open class is refused before the name is looked at", class_at_depth_one, "$class",
       "error: Cannot open new class here, did you forget to call $endclass?"},
      {"the keyword alone", no_class, "$class", "error: Could not find class name"},
      {"the keyword and blanks", no_class, "$class \t ", "error: Could not find class name"},
      {"a second word without a colon", no_class, "$class page layout",
       "error: Unexpected character after class name, did you forget a ':'?"},
      {"a word after a colon joined to the name", no_class, "$class page: layout",
       "error: Unexpected character after class name, did you forget a ':'?"},
      {"a carriage return after a trailing blank is a word", no_class, "$class page \r",
       "error: Unexpected character after class name, did you forget a ':'?"},
      {"a colon with nothing after it", no_class, "$class page :", "error: Could not find parent class name"},
      {"a colon with only blanks after it", no_class, "$class page : \t",
       "error: Could not find parent class name"},
      {"two words after the colon", no_class, "$class page : layout extra",
       "error: Unexpected trailing characters after parent class name"},
      {"a carriage return after the parent and a blank", no_class, "$class page : layout \r",
       "error: Unexpected trailing characters after parent class name"},
      {"a second colon after the parent and a blank", no_class, "$class page : layout : base",
       "error: Unexpected trailing characters after parent class name"},
  };
  for (const directive_case& c : cases) {
    SCOPED_TRACE(c.name);
    // EXPECT rather than ASSERT, so one failing row does not hide the results of the rows after
    // it.
    EXPECT_EQ(parse_class(c.state, c.directive), c.expected);
  }
}

// The clause is the rest of a $class directive after the class name, so it may be empty or start
// with blanks. Nothing or only blanks means no parent and gives an empty name, while a colon
// promises a parent and fails without one.
TEST(parse_parent_clause, reads_an_optional_parent) {
  // The state is filled in only because the row type has it; parse_parent_clause takes none.
  const std::vector<directive_case> cases = {
      {"nothing", no_class, "", R"("")"},
      {"only blanks", no_class, " \t", R"("")"},
      {"a colon at the first position", no_class, ":layout", R"("layout")"},
      {"a parent with trailing blanks", no_class, " : layout  ", R"("layout")"},
      {"a lone colon", no_class, " :", "error: Could not find parent class name"},
      {"a word instead of a colon", no_class, " layout",
       "error: Unexpected character after class name, did you forget a ':'?"},
  };
  for (const directive_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string result;
    // parse_in passes a state to its parser, so the same "error: " form is built here by hand.
    try {
      result = test::quote(parse_parent_clause(c.directive));
    } catch (const parse_error& error) {
      result = std::string("error: ") + error.message();
    }
    EXPECT_EQ(result, c.expected);
  }
}

TEST(find_member_words, reads_the_class_name_and_the_member_name) {
  // Exactly two words are wanted, and a carriage return counts as part of a word. So "badge \r"
  // has the member name "\r", "badge\r" is a class name with no member name, and "badge top \r"
  // has one word too many. The missing class is reported before the arguments are read, as the
  // bare "$member" without an open class shows.
  const std::vector<directive_case> cases = {
      {"a class name and a member name", class_at_depth_one, "$member badge top",
       R"(class "badge" name "top")"},
      {"no blank is needed after the keyword", class_at_depth_one, "$memberbadge top",
       R"(class "badge" name "top")"},
      {"tabs and runs of blanks separate", class_at_depth_one, "$member\t badge \t\ttop\t ",
       R"(class "badge" name "top")"},
      {"a qualified class name is taken whole", class_at_depth_one, "$member ::ns::badge top",
       R"(class "::ns::badge" name "top")"},
      {"a carriage return after the member name belongs to it", class_at_depth_one, "$member badge top\r",
       R"(class "badge" name "top\r")"},
      {"a carriage return after a blank is the member name", class_at_depth_one, "$member badge \r",
       R"(class "badge" name "\r")"},
      {"a class at depth 0 counts as open", class_at_depth_zero, "$member badge top",
       R"(class "badge" name "top")"},
      {"no class open", no_class, "$member badge top",
       "error: Cannot add a member here, did you forget to call $class?"},
      {"no class open is refused before the arguments are looked at", no_class, "$member",
       "error: Cannot add a member here, did you forget to call $class?"},
      {"the keyword alone", class_at_depth_one, "$member", "error: Could not find member class name"},
      {"the keyword and blanks", class_at_depth_one, "$member \t", "error: Could not find member class name"},
      {"a class name without a member name", class_at_depth_one, "$member badge",
       "error: Could not find member name"},
      {"a class name and blanks", class_at_depth_one, "$member badge \t",
       "error: Could not find member name"},
      {"a carriage return joined to the class name is no separator", class_at_depth_one, "$member badge\r",
       "error: Could not find member name"},
      {"three words", class_at_depth_one, "$member badge top extra",
       "error: unexpected characters after member declaration"},
      {"a carriage return after the member name and a blank", class_at_depth_one, "$member badge top \r",
       "error: unexpected characters after member declaration"},
  };
  for (const directive_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_member(c.state, c.directive), c.expected);
  }
}

TEST(is_cpp_name, takes_names_and_refuses_keywords_and_other_bytes) {
  // Each text has two answers because "::" is allowed only in a qualified name. A plain name is
  // good in both forms, so no row is true and then false.
  struct name_case {
    std::string name;
    bool as_name;
    bool as_qualified_name;
  };
  // Keywords are refused as whole parts only: "classes" and "new_" pass, while "::ns::int" fails
  // for its last part. One leading "::" is allowed, but each "::" needs a name after it, which
  // rules out "a::", "::" and "a::::b". Bytes from 0x80 up count as letters without a check that
  // they form valid UTF-8, since a lone "\x80" passes.
  const std::vector<name_case> cases = {
      {"page", true, true},        {"_page2", true, true},      {"Page_Layout", true, true},
      {"caf\xC3\xA9", true, true}, {"\x80", true, true},        {"classes", true, true},
      {"new_", true, true},        {"", false, false},          {"2page", false, false},
      {"my-box", false, false},    {"page<int>", false, false}, {"page\r", false, false},
      {"class", false, false},     {"char8_t", false, false},   {"xor_eq", false, false},
      {"a::b::c", false, true},    {"::a", false, true},        {"a::", false, false},
      {"::", false, false},        {"a::::b", false, false},    {"a:b", false, false},
      {"::ns::int", false, false}, {"::::a", false, false},
  };
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second argument says whether a qualified name is acceptable.
    EXPECT_EQ(is_cpp_name(c.name, false), c.as_name);
    EXPECT_EQ(is_cpp_name(c.name, true), c.as_qualified_name);
  }
}

// These functions work on a directive that is still incomplete, where the parsers above would
// throw. They give the byte offset at which the name being typed begins, or nullopt when the end
// of the text is not in that name.
TEST(directives_being_typed, tell_where_a_parent_or_a_members_class_is_written) {
  const struct {
    const char* name;
    std::string directive;
    // Counted from the "$". In "$class home : la" the colon is at 12 and the blank at 13, so the
    // parent begins at 14. With nothing typed yet the offset equals the length of the text, as 13
    // does for "$class home :". A blank after the parent ends it and gives nullopt.
    std::optional<std::size_t> parent;
  } parents[] = {
      {"a parent being typed", "$class home : la", 14},
      {"right after the colon", "$class home :", 13},
      {"after the colon and a blank", "$class home : ", 14},
      {"the colon joined to the parent", "$class home :la", 13},
      {"no colon yet", "$class home ", std::nullopt},
      {"still in the class name", "$class home", std::nullopt},
      {"a colon joined to the name belongs to it", "$class home: ", std::nullopt},
      {"past the parent", "$class home : layout ", std::nullopt},
      {"the keyword alone", "$class", std::nullopt},
  };
  for (const auto& test : parents) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(parent_name_begin(test.directive), test.parent);
  }
  const struct {
    const char* name;
    std::string directive;
    // "$member" fills offsets 0 to 6 and the blank is at 7, so the class begins at 8, or at 10
    // after three blanks. The bare keyword gives nullopt, although find_member_words needs no
    // blank after it.
    std::optional<std::size_t> class_name;
  } members[] = {
      {"after the keyword and a blank", "$member ", 8},
      {"a class being typed", "$member site::", 8},
      {"after several blanks", "$member \t it", 10},
      {"past the class, at its name", "$member item ", std::nullopt},
      {"the keyword alone", "$member", std::nullopt},
  };
  for (const auto& test : members) {
    SCOPED_TRACE(test.name);
    // Both sides are optionals, so offset 0 and "no place" could not be confused.
    EXPECT_EQ(member_class_begin(test.directive), test.class_name);
  }
}

} // namespace
} // namespace tamro
