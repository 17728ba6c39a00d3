// The ways to render the benchmark page into a string: the header that tamro2cpp generates from
// page.tpl and hand-written code making the same serializer calls, each with the example runtime's
// serializer and with the benchmark's buffered one, and a ctemplate template.
#pragma once

#include <memory>
#include <string>

#include "page_data.h"

namespace bench_page {

// Renders through the generated class templates; appends to out.
void render_generated(const page_data& data, std::string& out);

// Renders through hand-written classes that hold the same serializer by reference, as the generated
// classes do, making the same calls; appends to out.
void render_by_hand(const page_data& data, std::string& out);

// Renders through one hand-written function making the same calls on a local serializer.
void render_by_hand_local(const page_data& data, std::string& out);

// The same three with the benchmark's buffered serializer instead of the example runtime's.
void render_generated_buffered(const page_data& data, std::string& out);
void render_by_hand_buffered(const page_data& data, std::string& out);
void render_by_hand_local_buffered(const page_data& data, std::string& out);

// Renders an equivalent ctemplate template, loaded once, the dictionary filled on each call.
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
