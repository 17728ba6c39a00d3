// The ways to render the benchmark page into a string: the header that tamro2cpp generates from
// page.tpl and hand-written code making the same serializer calls, each with the example runtime's
// serializer and with the benchmark's appending one, and a ctemplate template.
#pragma once

#include <memory>
#include <string>

#include "page_data.h"

namespace bench_page {

// Renders through the generated class templates; appends to out.
void render_generated(const page_data& data, std::string& out);

// Renders through hand-written calls on the same serializer; appends to out.
void render_by_hand(const page_data& data, std::string& out);

// The same two with the benchmark's appending serializer instead of the example runtime's.
void render_generated_appending(const page_data& data, std::string& out);
void render_by_hand_appending(const page_data& data, std::string& out);

// Renders an equivalent ctemplate template, the dictionary filled on each call.
class ctemplate_renderer {
public:
  ctemplate_renderer();
  ~ctemplate_renderer();
  // Fills the dictionary from the data and expands the template; appends to out.
  void render(const page_data& data, std::string& out) const;

private:
  struct loaded_template;
  std::unique_ptr<loaded_template> loaded;
};

} // namespace bench_page
