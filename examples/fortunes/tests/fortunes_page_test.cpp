// Tests of the fortunes page: the added row and the byte order of the rows, and the rendered page
// compared whole, with escaped messages and UTF-8 passed through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fortunes_page.h"

namespace {

std::string ids_of(const std::vector<fortunes::fortune>& rows) {
  std::string ids;
  for (const fortunes::fortune& row : rows) {
    ids += std::to_string(row.id) + " ";
  }
  return ids;
}

TEST(fortunes_page, rows_get_the_added_row_and_are_sorted_by_message_bytes) {
  const std::vector<fortunes::fortune> sorted = fortunes::page_rows({
      {1, "b"},
      {2, "\xe3\x83\x95"}, // UTF-8 sorts after every ASCII byte
      {3, "B"},            // capitals before small letters, whatever the locale
      {4, "<script>"},
      {5, "Additional"}, // a prefix before the longer message
      {6, ""},
  });
  EXPECT_EQ("6 4 5 0 3 1 2 ", ids_of(sorted));
  EXPECT_EQ("Additional fortune added at request time.", sorted[3].message);
  EXPECT_EQ("0 ", ids_of(fortunes::page_rows({})));
}

TEST(fortunes_page, page_is_one_line_with_every_row_escaped_in_order) {
  std::string page = "left from an earlier page";
  fortunes::render_fortunes_page(
      {{11, "<script>alert(\"x\");</script>"}, {7, "Tom's & \xe2\x80\x94 \xe3\x83\x95"}}, page);
  EXPECT_EQ("<!DOCTYPE "
            "html><html><head><title>Fortunes</title></head><body><table><tr><th>id</th><th>message</th></tr>"
            "<tr><td>11</td><td>&lt;script&gt;alert(&quot;x&quot;);&lt;/script&gt;</td></tr>"
            "<tr><td>7</td><td>Tom&#39;s &amp; \xe2\x80\x94 \xe3\x83\x95</td></tr>"
            "</table></body></html>",
            page);
  fortunes::render_fortunes_page({}, page);
  EXPECT_EQ("<!DOCTYPE "
            "html><html><head><title>Fortunes</title></head><body><table><tr><th>id</th><th>message</th></tr>"
            "</table></body></html>",
            page);
}

} // namespace
