// The fortunes page rendered with ctemplate: names hashed once, values not copied, the message
// escaped with :h (the same five characters, the same entities).
#include <ctemplate/template.h>

#include "fortunes_renderers.h"

namespace fortunes_bench {

namespace {

constexpr const char* template_key = "fortunes.tpl";

// The quoted names must match the markers in template_text, because ctemplate expands a marker
// with no value to nothing and reports no error.
const ctemplate::StaticTemplateString row_name = STS_INIT(row_name, "ROW");
const ctemplate::StaticTemplateString id_name = STS_INIT(id_name, "ID");
const ctemplate::StaticTemplateString message_name = STS_INIT(message_name, "MESSAGE");

// The ROW section is written once for each section dictionary added, so with no rows only the
// table's header row remains.
constexpr const char* template_text =
    "<!DOCTYPE "
    "html><html><head><title>Fortunes</title></head><body><table><tr><th>id</th><th>message</th></tr>"
    "{{#ROW}}<tr><td>{{ID}}</td><td>{{MESSAGE:h}}</td></tr>{{/ROW}}"
    "</table></body></html>";

} // namespace

struct ctemplate_renderer::loaded_template {
  ctemplate::TemplateCache cache;
};

ctemplate_renderer::ctemplate_renderer() : loaded(std::make_unique<loaded_template>()) {
  // The cache finds a template by key and strip mode together, so render must pass the same two.
  loaded->cache.StringToTemplateCache(template_key, template_text, ctemplate::DO_NOT_STRIP);
}

// Defaulted here, where loaded_template is complete, as unique_ptr needs to delete it.
ctemplate_renderer::~ctemplate_renderer() = default;

void ctemplate_renderer::render(const std::vector<fortunes::fortune>& rows, std::string& page) const {
  // Expansion appends to page, so old text has to go first.
  page.clear();
  ctemplate::TemplateDictionary dictionary("fortunes");
  for (const fortunes::fortune& row : rows) {
    ctemplate::TemplateDictionary* section = dictionary.AddSectionDictionary(row_name);
    section->SetIntValue(id_name, static_cast<long>(row.id));
    // The dictionary only points at the message bytes, so rows must stay unchanged until the
    // expansion below.
    section->SetValueWithoutCopy(message_name,
                                 ctemplate::TemplateString(row.message.data(), row.message.size()));
  }
  loaded->cache.ExpandWithData(template_key, ctemplate::DO_NOT_STRIP, &dictionary, nullptr, &page);
}

} // namespace fortunes_bench
