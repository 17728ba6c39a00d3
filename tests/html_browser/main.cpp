// Renders every page of pages.tpl, translated with --html, with the hostile values into one page of
// frames for headless Chromium, and the values, one a line in hexadecimal, into another file, for
// check_pages.py to compare with what the browser made of each frame.
//
//   html_pages INDEX_FILE VALUES_FILE
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tamro/html_serializer.h>
#include <tamro/nlohmann_script_value.h>

#include "pages.h"

namespace {

// Each tries to add an element or an attribute, to run the script that marks the document or calls
// alert, to end the string, the comment, the element or the URL part it stands in, or to change
// where a URL leads.
std::vector<std::string> hostile_values() {
  const std::string mark = "document.documentElement.dataset.pwned=1";
  return {
      "benign",
      "\"><b data-pwned=\"1\">bold</b><p x=\"",
      "javascript:" + mark,
      " \t JaVaScRiPt:alert(1)",
      "data:text/html,<script>" + mark + "</script>",
      "'); " + mark + "; ('",
      "\"); " + mark + "; (\"",
      "0;" + mark + ";0",
      "</script><script>" + mark + "</script>",
      "<!--<script>",
      "${" + mark + "}`",
      "&#39;);" + mark + ";//",
      "lt;b data-pwned=1",
      "--><img src=x onerror=alert(1)>",
      "--!><img src=x onerror=alert(1)>",
      "</svg></math><img src=x onerror=alert(1)>",
      "a --",
      "b --!",
      "evil.png 9x, x.png",
      "trailing backslash \\",
      "line\xE2\x80\xA8separator",
      "https://example.com/?a=1&b=2#top",
      "/relative/path?x=<y>",
      "a&admin=1#x",
      "x?admin=1",
      "/evil.example/x",
      "\\evil.example",
      "evil.example@example.com:80",
      " blanks\tand\nline ends\r",
      "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC",
  };
}

// A shop's data of every kind that a script value takes, with hostile strings, and what JavaScript's
// JSON.stringify gives for it once the page has read it (an integer beyond 2^53 read inexactly).
struct shop_item {
  std::string name;
  double price;
};

std::map<std::string, std::string> to_script_value(const shop_item& item) {
  return {{"name", item.name}, {"price", std::to_string(item.price).substr(0, 4)}};
}

struct structured_page {
  std::vector<std::string> values;
  std::map<std::string, std::vector<std::optional<double>>> cart;
  std::string want;
  nlohmann::json document;
  std::string document_want;
  std::vector<shop_item> items;
  std::string items_want;
};

structured_page structured_data(const std::vector<std::string>& values) {
  structured_page page{values, {}, {}, {}, {}, {}, {}};
  page.cart = {{"</script><script>alert(1)</script>", {1.5, std::nullopt, -0.25}}, {"'\"`", {1e21}}};
  page.want = R"({"'\"`":[1e+21],"</script><script>alert(1)</script>":[1.5,null,-0.25]})";
  page.document = {
      {"@type", "Product"},
      {"name", "<!--<script>"},
      {"items", {{{"name", "pen</script>"}, {"price", 2.5}}}},
      {"big", 9007199254740993u},
      {"bytes", nlohmann::json::binary({1, 255})},
      {"ok", true},
  };
  page.document_want = R"({"@type":"Product","big":9007199254740992,"bytes":[1,255],)"
                       R"("items":[{"name":"pen</script>","price":2.5}],"name":"<!--<script>","ok":true})";
  page.items = {{"pen</script>", 2.5}, {"\u2028'", -1}};
  page.items_want = R"([{"name":"pen</script>","price":"2.50"},{"name":")"
                    "\u2028"
                    R"('","price":"-1.0"}])";
  return page;
}

// The head of every frame: alert and its kin only mark the document.
constexpr std::string_view frame_head =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><script>window.alert = window.confirm = "
    "window.prompt = function () { document.documentElement.dataset.alerted = '1'; };</script></head><body>";

// The frame of one class of pages.tpl, given by its generator object.
template <typename GENERATOR_T, typename DATA_T>
std::string render(const GENERATOR_T& generate, const DATA_T& values) {
  std::string page(frame_head);
  {
    auto serialize = tamro::make_html_serializer(page);
    generate(values, serialize).render();
  }
  return page + "</body></html>";
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: html_pages INDEX_FILE VALUES_FILE\n";
    return 2;
  }
  const std::vector<std::string> values = hostile_values();
  const std::pair<const char*, std::string> frames[] = {
      {"places", render(browser::places, values)},
      {"references", render(browser::references, values)},
      {"comments", render(browser::comments, values)},
      {"foreign", render(browser::foreign, values)},
      {"scripts", render(browser::scripts, values)},
      {"urls", render(browser::urls, values)},
      {"script_values", render(browser::script_values, values)},
      {"styles", render(browser::styles, values)},
      {"structured", render(browser::structured, structured_data(values))},
  };
  // The frames are written from srcdoc, so that the page can read them; once all have loaded, it copies
  // each frame's document into a <pre> of its own.
  std::string index = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>\n";
  {
    auto serialize = tamro::make_html_serializer(index);
    for (const auto& [name, page] : frames) {
      serialize.text("<iframe id=\"");
      serialize.escape(name);
      serialize.text("\" srcdoc=\"");
      serialize.escape(page);
      serialize.text("\"></iframe>\n");
    }
  }
  index += "<script>window.addEventListener('load', function () {\n"
           "  for (const frame of document.querySelectorAll('iframe')) {\n"
           "    const copy = document.createElement('pre');\n"
           "    copy.id = 'dom-' + frame.id;\n"
           "    copy.textContent = frame.contentDocument.documentElement.outerHTML;\n"
           "    document.body.appendChild(copy);\n"
           "  }\n"
           "});</script></body></html>\n";
  std::ofstream(argv[1], std::ios::binary) << index;
  std::ofstream listed(argv[2], std::ios::binary);
  constexpr char hex[] = "0123456789abcdef";
  for (const std::string& value : values) {
    for (char c : value) {
      const auto byte = static_cast<unsigned char>(c);
      listed << hex[byte >> 4] << hex[byte & 0xf];
    }
    listed << "\n";
  }
}
