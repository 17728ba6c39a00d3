// Renders the benchmark page with ctemplate, from a template equivalent to page.tpl.
#include <ctemplate/template.h>

#include <string>

#include "renderers.h"

namespace bench_page {

namespace {

constexpr const char* template_key = "bench_page.tpl";

// Names hashed once, at start-up, as ctemplate advises for names used again and again.
const ctemplate::StaticTemplateString title_name = STS_INIT(title_name, "TITLE");
const ctemplate::StaticTemplateString item_name = STS_INIT(item_name, "ITEM");
const ctemplate::StaticTemplateString name_name = STS_INIT(name_name, "NAME");
const ctemplate::StaticTemplateString html_name = STS_INIT(html_name, "HTML");
const ctemplate::StaticTemplateString count_name = STS_INIT(count_name, "COUNT");

// A view of a string for ctemplate, whose length it need not measure.
ctemplate::TemplateString view_of(const std::string& value) { return {value.data(), value.size()}; }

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
  // The data outlives the dictionary, so the values need not be copied into it.
  ctemplate::TemplateDictionary dictionary("page");
  dictionary.SetValueWithoutCopy(title_name, view_of(data.title));
  for (const auto& entry : data.items) {
    ctemplate::TemplateDictionary* row = dictionary.AddSectionDictionary(item_name);
    row->SetValueWithoutCopy(name_name, view_of(entry.name));
    row->SetValueWithoutCopy(html_name, view_of(entry.html));
    row->SetIntValue(count_name, entry.count);
  }
  loaded->cache.ExpandWithData(template_key, ctemplate::DO_NOT_STRIP, &dictionary, nullptr, &out);
}

} // namespace bench_page
