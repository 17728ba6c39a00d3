// Runs of the HTML stage in memory for the tests: the serializer calls that the values of a member
// function's body get, or the error that stops the reading.
//
//   html_outcome("<a href=\"${a}\">${b}</a>")   gives  "escape_url(a) escape(b)"
//   html_outcome("<p ${a}>")                     gives  "line 4: Unsafe place for a value in HTML: a tag"
#pragma once

#include <string>
#include <vector>

#include "reader/reader.h"
#include "tests/support/memory_run.h"

namespace tamro::test {

// The body's lines stand in a member function whose first text line is line 4 of the template.
std::string in_member_function(const std::string& body);

// Collects the escape calls of the values as the reader hands the pieces on.
class call_collector final : public line_handler {
public:
  void text_line_begins(std::uint64_t, std::uint64_t, std::string_view) override {}
  void take_piece(const piece& found) override;
  void text_line_ends() override {}
  void cpp_line(std::uint64_t, std::uint64_t, std::string_view, std::string_view) override {}
  void class_begin_line(std::uint64_t, std::uint64_t, class_info&&) override {}
  void class_end_line(std::uint64_t, std::uint64_t) override {}
  void member_line(std::uint64_t, std::uint64_t, member_directive&&) override {}
  void blank_line(std::uint64_t, std::uint64_t) override {}

  std::string calls;
  std::vector<std::string> escapings;
};

// The escape calls of the body's values in order, as "escape_url(x) escape(y)", or "none"; for a
// template error "line N: MESSAGE". With calls_before_error, the calls before an error come first,
// then " / " and the error.
std::string html_outcome(const std::string& body, const run_options& options = run_options().with_html(),
                         bool calls_before_error = false);

// What a value after the text becomes, whatever the rest of the member function leaves open.
std::string value_after(const std::string& before);

struct html_case {
  const char* name;
  std::string body;
  std::string expected;
};

// Checks the outcome of each case's body.
void expect_outcomes(const std::vector<html_case>& cases);

} // namespace tamro::test
