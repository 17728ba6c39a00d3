// Renders the page of hostile values translated with --html into a file, and the values, one a line,
// into another, for check_dom.py to compare with what the browser made of the page.
//
//   html_page PAGE_FILE VALUES_FILE
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <tamro/html_serializer.h>

#include "page.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: html_page PAGE_FILE VALUES_FILE\n";
    return 2;
  }
  // Each tries to add an element or an attribute, or to run the script that marks the document.
  const std::string mark = "document.documentElement.dataset.pwned=1";
  const std::vector<std::string> values = {
      "\"><b data-pwned=\"1\">bold</b><p x=\"",
      "javascript:" + mark,
      " \t JaVaScRiPt:" + mark,
      "data:text/html,<script>" + mark + "</script>",
      "'); " + mark + "; ('",
      "\"); " + mark + "; (\"",
      "</script><script>" + mark + "</script>",
      "<!--<script>",
      "${" + mark + "}`",
      "&#39;);" + mark + ";//",
      "trailing backslash \\",
      "line\xE2\x80\xA8separator",
      "https://example.com/?a=1&b=2#top",
      "/relative/path?x=<y>",
  };
  std::string page;
  {
    auto serialize = tamro::make_html_serializer(tamro::in_place_string{page});
    browser::page(values, serialize).render();
  }
  std::ofstream(argv[1], std::ios::binary) << page;
  std::ofstream listed(argv[2], std::ios::binary);
  for (const std::string& value : values) {
    listed << value << "\n";
  }
}
