// Tests of the class begin, member and class end emitters and of the alias names of member classes.
#include <functional>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "generator/header_writer.h"
#include "tests/support/header_text.h"
#include "tests/support/memory_run.h"

namespace tamro {
namespace {

using test::run_options;

// The two option sets differ in line directives alone. Where the first gives "#line N", the second
// gives an empty line, so both headers have the same number of lines.
const run_options with_directives = run_options();
const run_options without_directives = run_options().without_line_directives();

// One row of a table for expect_emitted: the options to build the writer with, the emitter calls
// to make and the exact text they must give.
struct emitter_case {
  const char* name;
  run_options options;
  // The class that the lines are written in, opened first; none when empty.
  std::string open_class;
  std::function<void(header_writer&)> emit;
  std::string expected;
};

// What the header writer writes for the lines that emit hands it, after the class directive.
void expect_emitted(const std::vector<emitter_case>& cases) {
  // Each row gets its own stream and writer, so no class name or alias carries over from one row
  // to the next.
  for (const emitter_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream output;
    header_writer writer(c.options, output);
    // A row with an empty open_class makes no class_begin_line call, so its emit runs on a writer
    // that has not opened a class yet.
    if (!c.open_class.empty()) {
      // Opening the class gives the writer the name that member_line and class_end_line later put
      // into their text; neither of them takes it as an argument.
      writer.class_begin_line(1, 0, class_info{c.open_class, ""});
      // Drops the class template text but not the writer's state, so the comparison sees just what
      // emit writes.
      output.str("");
    }
    c.emit(writer);
    EXPECT_EQ(output.str(), c.expected);
  }
}

TEST(class_begin_line, opens_the_class_template) {
  const std::string page_class_begin = R"(template<typename DERIVED_T, typename DATA_T, typename SERIALIZER_T>
#line 5
struct page_t
{
  DERIVED_T& child;
  using _data_t = DATA_T;
  const _data_t& data;
  using _serializer_t = SERIALIZER_T;
  _serializer_t& _serialize;

  page_t(DERIVED_T& derived, const DATA_T& data_, SERIALIZER_T& serialize):
    child(derived),
    data(data_),
    _serialize(serialize)
  {}
#line 6
)";
  expect_emitted({
      {"a class without a parent", with_directives, "",
       [](header_writer& w) {
         w.class_begin_line(5, 0, class_info{"page", ""});
       },
       page_class_begin},
      {"a class with a parent", with_directives, "",
       [](header_writer& w) {
         // The second field names the parent. ns::layout becomes the base
         // ns::layout_t<page_t<...>, DATA_T, SERIALIZER_T>, which the constructor initializes
         // first with *this as its derived object. Inside the struct, page_t without arguments
         // means the current instantiation, so _parent_t can use the short form.
         w.class_begin_line(5, 0, class_info{"page", "ns::layout"});
       },
       R"(template<typename DERIVED_T, typename DATA_T, typename SERIALIZER_T>
#line 5
struct page_t
#line 5
  : public ns::layout_t<page_t<DERIVED_T, DATA_T, SERIALIZER_T>, DATA_T, SERIALIZER_T>
{
  using _parent_t = ns::layout_t<page_t, DATA_T, SERIALIZER_T>;
  _parent_t& parent;
  DERIVED_T& child;
  using _data_t = DATA_T;
  const _data_t& data;
  using _serializer_t = SERIALIZER_T;
  _serializer_t& _serialize;

  page_t(DERIVED_T& derived, const DATA_T& data_, SERIALIZER_T& serialize):
    _parent_t{*this, data_, serialize},
    parent(*this),
    child(derived),
    data(data_),
    _serialize(serialize)
  {}
#line 6
)"},
      {"without line directives the output ends with an empty line", without_directives, "",
       [](header_writer& w) {
         w.class_begin_line(5, 0, class_info{"page", ""});
       },
       test::without_line_directives(page_class_begin)},
      {"names are escaped wherever they are written", without_directives, "",
       [](header_writer& w) {
         // The expected text is a raw string, so its backslashes are the bytes written: a"b gives
         // a\"b and c\d gives c\\d in the struct name, the base clause, _parent_t and the
         // constructor.
         w.class_begin_line(5, 0, class_info{"a\"b", "c\\d"});
       },
       R"(template<typename DERIVED_T, typename DATA_T, typename SERIALIZER_T>

struct a\"b_t

  : public c\\d_t<a\"b_t<DERIVED_T, DATA_T, SERIALIZER_T>, DATA_T, SERIALIZER_T>
{
  using _parent_t = c\\d_t<a\"b_t, DATA_T, SERIALIZER_T>;
  _parent_t& parent;
  DERIVED_T& child;
  using _data_t = DATA_T;
  const _data_t& data;
  using _serializer_t = SERIALIZER_T;
  _serializer_t& _serialize;

  a\"b_t(DERIVED_T& derived, const DATA_T& data_, SERIALIZER_T& serialize):
    _parent_t{*this, data_, serialize},
    parent(*this),
    child(derived),
    data(data_),
    _serialize(serialize)
  {}

)"},
  });
}

// A member directive's arguments that view the given names during the call, as those of a template
// read in blocks do.
member_directive directive_of(std::string_view class_name, std::string_view name) {
  member_directive directive;
  directive.class_name = class_name;
  directive.name = name;
  return directive;
}

TEST(member_line, declares_the_alias_and_the_member_object) {
  const std::string badge_member = "using badge_t_alias = badge_t<page_t, _data_t, _serializer_t>;"
                                   "badge_t_alias top = badge_t_alias{*this, data, _serialize};\n#line 8\n";
  // The enclosing class gives the first template argument, page_t for "page". In the qualified
  // case the alias drops the leading "::" and turns the inner one into "_", while the type keeps
  // ::ns::badge_t as given. In the last case q"\w is written as q\"\\w both in the type and in the
  // alias.
  expect_emitted({
      {"a member with line directives", with_directives, "page",
       [](header_writer& w) { w.member_line(7, 0, directive_of("badge", "top")); }, badge_member},
      {"a member without line directives ends with an empty line", without_directives, "page",
       [](header_writer& w) { w.member_line(7, 0, directive_of("badge", "top")); },
       test::without_line_directives(badge_member)},
      {"a qualified class name is written as given after the alias", without_directives, "page",
       [](header_writer& w) { w.member_line(7, 0, directive_of("::ns::badge", "top")); },
       "using ns_badge_t_alias = ::ns::badge_t<page_t, _data_t, _serializer_t>;"
       "ns_badge_t_alias top = ns_badge_t_alias{*this, data, _serialize};\n\n"},
      {"names are escaped, the alias name included", without_directives, "p\"g",
       [](header_writer& w) { w.member_line(7, 0, directive_of("q\"\\w", "t\\p")); },
       "using q\\\"\\\\w_t_alias = q\\\"\\\\w_t<p\\\"g_t, _data_t, _serializer_t>;"
       "q\\\"\\\\w_t_alias t\\\\p = q\\\"\\\\w_t_alias{*this, data, _serialize};\n\n"},
  });
}

TEST(member_line, declares_each_alias_once_per_class) {
  // Only what the members write is compared; the class template text is checked above.
  std::ostringstream output;
  // Both calls of members_of share this writer, so the second call shows that opening a class
  // makes the writer forget the aliases of the class before it.
  header_writer writer(without_directives, output);
  const auto members_of = [&](const class_info& info, std::initializer_list<member_info> members) {
    // The earlier class is not closed with class_end_line first, so it is class_begin_line by
    // itself that has to start the aliases afresh.
    writer.class_begin_line(1, 0, class_info(info));
    output.str("");
    std::uint64_t n = 2;
    for (const member_info& member : members) {
      writer.member_line(n++, 0, directive_of(member.class_name, member.name));
    }
    return output.str();
  };
  // Aliases are remembered by the class name as written, not by the alias name: ns::w and ::ns::w
  // each write a using for ns_w_t_alias. Member c finds ns::w remembered although another class
  // came between, and gets just its object.
  EXPECT_EQ(members_of({"page", ""}, {{"ns::w", "a"}, {"::ns::w", "b"}, {"ns::w", "c"}, {"w", "d"}}),
            "using ns_w_t_alias = ns::w_t<page_t, _data_t, _serializer_t>;"
            "ns_w_t_alias a = ns_w_t_alias{*this, data, _serialize};\n\n"
            "using ns_w_t_alias = ::ns::w_t<page_t, _data_t, _serializer_t>;"
            "ns_w_t_alias b = ns_w_t_alias{*this, data, _serialize};\n\n"
            "ns_w_t_alias c = ns_w_t_alias{*this, data, _serialize};\n\n"
            "using w_t_alias = w_t<page_t, _data_t, _serializer_t>;"
            "w_t_alias d = w_t_alias{*this, data, _serialize};\n\n");
  // A new class declares its aliases again.
  EXPECT_EQ(members_of({"other", ""}, {{"w", "e"}, {"w", "f"}}),
            "using w_t_alias = w_t<other_t, _data_t, _serializer_t>;"
            "w_t_alias e = w_t_alias{*this, data, _serialize};\n\n"
            "w_t_alias f = w_t_alias{*this, data, _serialize};\n\n");
}

TEST(member_line, declares_each_alias_once_per_class_through_the_reader) {
  // Here the members come from template text through the whole translation, not from direct calls
  // on a writer.
  const std::string header = test::translate(
      "$class a\n$member w x\n$member w y\n$endclass\n$class b\n$member w z\n$endclass", without_directives);
  std::string members;
  std::istringstream lines(header);
  for (std::string line; std::getline(lines, line);) {
    // Alias and object stand on one line, so this filter keeps each member's output whole and
    // drops the class text around it.
    if (line.find("_t_alias") != std::string::npos) {
      members += line + "\n";
    }
  }
  // Member y reuses the alias that x declared; z is in class b and declares it again, now with b_t
  // as the first argument.
  EXPECT_EQ(members, "using w_t_alias = w_t<a_t, _data_t, _serializer_t>;"
                     "w_t_alias x = w_t_alias{*this, data, _serialize};\n"
                     "w_t_alias y = w_t_alias{*this, data, _serialize};\n"
                     "using w_t_alias = w_t<b_t, _data_t, _serializer_t>;"
                     "w_t_alias z = w_t_alias{*this, data, _serialize};\n");
}

TEST(class_end_line, closes_the_class_and_writes_its_generator) {
  const std::string page_class_end = R"(#line 9
};

struct page_generator
{
  #line 9
  template<typename DATA_T, typename SERIALIZER_T>
  auto operator()(const DATA_T& data, SERIALIZER_T& serialize) const
    -> page_t<tamro::terminal_t, DATA_T, SERIALIZER_T>
  {
    return {tamro::terminal, data, serialize};
  }
};
constexpr auto page = page_generator{};

#line 10
)";
  // The large line number is 2^64 - 2, so the number after it, 18446744073709551615, is the
  // greatest that 64 unsigned bits hold and does not wrap to 0.
  expect_emitted({
      {"with line directives", with_directives, "page", [](header_writer& w) { w.class_end_line(9, 0); },
       page_class_end},
      {"without line directives", without_directives, "page",
       [](header_writer& w) { w.class_end_line(9, 0); }, test::without_line_directives(page_class_end)},
      {"an empty class name leaves every name place empty", without_directives, "",
       [](header_writer& w) { w.class_end_line(1, 0); },
       "\n};\n\nstruct _generator\n{\n  \n  template<typename DATA_T, typename SERIALIZER_T>\n"
       "  auto operator()(const DATA_T& data, SERIALIZER_T& serialize) const\n"
       "    -> _t<tamro::terminal_t, DATA_T, SERIALIZER_T>\n  {\n"
       "    return {tamro::terminal, data, serialize};\n  }\n};\nconstexpr auto  = _generator{};\n\n\n"},
      {"a name is escaped wherever it is written", without_directives, "a\\b",
       [](header_writer& w) { w.class_end_line(1, 0); },
       "\n};\n\nstruct a\\\\b_generator\n{\n  \n  template<typename DATA_T, typename SERIALIZER_T>\n"
       "  auto operator()(const DATA_T& data, SERIALIZER_T& serialize) const\n"
       "    -> a\\\\b_t<tamro::terminal_t, DATA_T, SERIALIZER_T>\n  {\n"
       "    return {tamro::terminal, data, serialize};\n  }\n};\n"
       "constexpr auto a\\\\b = a\\\\b_generator{};\n\n\n"},
      {"large line numbers are plain decimal", with_directives, "p",
       [](header_writer& w) { w.class_end_line(18446744073709551614u, 0); },
       "#line 18446744073709551614\n};\n\nstruct p_generator\n{\n  #line 18446744073709551614\n"
       "  template<typename DATA_T, typename SERIALIZER_T>\n"
       "  auto operator()(const DATA_T& data, SERIALIZER_T& serialize) const\n"
       "    -> p_t<tamro::terminal_t, DATA_T, SERIALIZER_T>\n  {\n"
       "    return {tamro::terminal, data, serialize};\n  }\n};\nconstexpr auto p = p_generator{};\n\n"
       "#line 18446744073709551615\n"},
  });
}

// A "::" at the very start is dropped and one further on becomes "_"; a colon left without a
// partner stays.
TEST(make_alias_name, rewrites_the_double_colons_of_a_member_class_name) {
  struct alias_case {
    std::string class_name;
    std::string expected;
  };
  // Pairs are taken from the left: "a:::b" gives "a_" and then the odd colon, and "::::item" loses
  // both pairs because the second is at the start once the first is gone. In ":a::b" the single
  // colon stays, so the pair after it is not at the start. The quote stays bare here, since
  // escaping is done when the line is written.
  const std::vector<alias_case> cases = {
      {"item", "item_t_alias"},
      {"ns::item", "ns_item_t_alias"},
      {"::ns::item", "ns_item_t_alias"},
      {"::::item", "item_t_alias"},
      {"a::::b", "a__b_t_alias"},
      {"a:::b", "a_:b_t_alias"},
      {":::a", ":a_t_alias"},
      {"a::", "a__t_alias"},
      {"::", "_t_alias"},
      {"a:b", "a:b_t_alias"},
      {"", "_t_alias"},
      {":", ":_t_alias"},
      {"a::b::c", "a_b_c_t_alias"},
      {":a::b", ":a_b_t_alias"},
      {"a\"b", "a\"b_t_alias"},
  };
  for (const alias_case& c : cases) {
    SCOPED_TRACE(c.class_name);
    EXPECT_EQ(make_alias_name(c.class_name), c.expected);
  }
}

// The alias name by the plain rule: rewrite the first "::" from the start, again and again.
std::string alias_by_repeated_rewrite(std::string name) {
  // Each search begins at the front again, so a pair that moves to index 0 after an erase is
  // dropped as well. Every step takes two colons away and adds none, so the loop ends.
  for (std::size_t at = name.find("::"); at != std::string::npos; at = name.find("::")) {
    if (at == 0) {
      name.erase(0, 2);
    } else {
      name.replace(at, 2, "_");
    }
  }
  return name + "_t_alias";
}

TEST(make_alias_name, agrees_with_the_repeated_rewrite) {
  // Every string of up to 10 bytes made of colons and one letter.
  for (std::size_t length = 0; length <= 10; ++length) {
    // Each number below 2^length stands for one name, which makes 2047 names over all lengths, the
    // empty one included.
    for (std::size_t bits = 0; bits < (std::size_t{1} << length); ++bits) {
      std::string name;
      for (std::size_t i = 0; i < length; ++i) {
        // Bit i chooses character i, lowest bit first: length 3 with bits 4 gives "::a".
        name += (bits >> i) & 1 ? 'a' : ':';
      }
      SCOPED_TRACE(name);
      // The assertion stops the test at the first difference, and the trace names the input that
      // caused it.
      ASSERT_EQ(make_alias_name(name), alias_by_repeated_rewrite(name));
    }
  }
  // Longer random strings, mostly colons, with a fixed seed.
  std::mt19937 random(20261231);
  // Five of the eight characters are colons, so runs of them are common. The "_" mixes underscores
  // of the name with those the rewrite puts in.
  const std::string alphabet = ":::::ab_";
  // Both bounds are inclusive, hence the minus one. The standard fixes the numbers of mt19937 but
  // not how a distribution uses them, so the names can differ between standard libraries.
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<std::size_t> length(0, 40);
  for (int round = 0; round < 5000; ++round) {
    // The spaces just set the length; the loop below overwrites each one.
    std::string name(length(random), ' ');
    for (char& c : name) {
      c = alphabet[pick(random)];
    }
    SCOPED_TRACE(name);
    ASSERT_EQ(make_alias_name(name), alias_by_repeated_rewrite(name));
  }
}

// The expected names are written out here, because the repeated rewrite moves the rest of the
// string for each pair and would be very slow at this size.
TEST(make_alias_name, handles_a_million_colons) {
  const std::string even(1000000, ':');
  // All 500000 pairs are dropped one after another at the start. With one colon more, the odd one
  // is left over.
  EXPECT_EQ(make_alias_name(even), "_t_alias");
  EXPECT_EQ(make_alias_name(even + ":"), ":_t_alias");
  // After the "a" no pair is at the start, so each of the 500000 becomes one underscore. In the
  // next check the odd colon stays before the b.
  EXPECT_EQ(make_alias_name("a" + even), "a" + std::string(500000, '_') + "_t_alias");
  EXPECT_EQ(make_alias_name("a" + even + ":b"), "a" + std::string(500000, '_') + ":b_t_alias");
}

} // namespace
} // namespace tamro
