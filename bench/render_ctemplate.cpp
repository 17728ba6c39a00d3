// Renders the benchmark page with ctemplate, from a template equivalent to page.tpl.
#include <ctemplate/template.h>

#include "renderers.h"

namespace bench_page {

namespace {

constexpr const char* template_key = "bench_page.tpl";

// Names are escaped with :h, which turns the same five characters into the same entities as the
// serializer's escape (and blanks out control characters, which the data does not hold).
constexpr const char* template_text =
    "<!DOCTYPE html>\n"
    "<html>\n"
    "<head><title>{{TITLE:h}}</title></head>\n"
    "<body>\n"
    "<h1>{{TITLE:h}}</h1>\n"
    "<ul>\n"
    "{{#ITEM}}  <li>{{NAME:h}}: {{HTML}} <span class=\"badge\">{{COUNT}}</span></li>\n"
    "{{/ITEM}}</ul>\n"
    "</body>\n"
    "</html>\n";

} // namespace

struct ctemplate_renderer::loaded_template {
  ctemplate::TemplateCache cache;
};

ctemplate_renderer::ctemplate_renderer() : loaded(std::make_unique<loaded_template>()) {
  loaded->cache.StringToTemplateCache(template_key, template_text, ctemplate::DO_NOT_STRIP);
}

ctemplate_renderer::~ctemplate_renderer() = default;

void ctemplate_renderer::render(const page_data& data, std::string& out) const {
  ctemplate::TemplateDictionary dictionary("page");
  dictionary.SetValue("TITLE", data.title);
  for (const auto& entry : data.items) {
    ctemplate::TemplateDictionary* row = dictionary.AddSectionDictionary("ITEM");
    row->SetValue("NAME", entry.name);
    row->SetValue("HTML", entry.html);
    row->SetIntValue("COUNT", entry.count);
  }
  loaded->cache.ExpandWithData(template_key, ctemplate::DO_NOT_STRIP, &dictionary, nullptr, &out);
}

} // namespace bench_page
