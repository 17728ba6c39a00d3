// Runs of the HTML stage in memory for the tests.
#include "tests/html/html_outcome.h"

#include <gtest/gtest.h>

#include "html/html.h"

namespace tamro::test {

std::string in_member_function(const std::string& body) {
  return "% namespace site {\n$class page\n% void render() {\n" + body + "\n% }\n$endclass\n% }\n";
}

void call_collector::take_piece(const piece& found) {
  if (found.kind == segment_kind::escape) {
    calls +=
        (calls.empty() ? "" : " ") + std::string(found.serializer_call) + "(" + std::string(found.text) + ")";
    escapings.emplace_back(found.serializer_call);
  }
}

std::string html_outcome(const std::string& body, const run_options& options, bool calls_before_error) {
  const std::string text = in_member_function(body);
  line_source source(text);
  // Declared outside the try block so that the calls collected before a parse error are still
  // there for the handler.
  call_collector collect;
  try {
    read_template(options, source, collect);
    return collect.calls.empty() ? "none" : collect.calls;
  } catch (const parse_error& error) {
    const std::string failure = "line " + std::to_string(error.line_number()) + ": " + error.message();
    return calls_before_error && !collect.calls.empty() ? collect.calls + " / " + failure : failure;
  }
}

std::string value_after(const std::string& before) {
  const std::string outcome = html_outcome(before + "${x}", run_options().with_html(), true);
  // Fits text without a line break: with one, the closing error names a later line and stays in
  // the result.
  const std::size_t rest = outcome.find(" / line 5: HTML left open");
  return rest == std::string::npos ? outcome : outcome.substr(0, rest);
}

void expect_outcomes(const std::vector<html_case>& cases) {
  for (const html_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(html_outcome(c.body), c.expected);
  }
}

} // namespace tamro::test
