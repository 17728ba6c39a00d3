// The ways to render the benchmark page into a string: the header that tamro2cpp generates from
// page.tpl and hand-written code making the same serializer calls, each with the example runtime's
// serializer writing into the string in place and appending to it, and a ctemplate template.
#pragma once

#include <memory>
#include <string>

#include "page_data.h"

namespace bench_page {

// Renders through the generated class templates with the serializer that writes into out in place,
// after the text out holds.
void render_generated(const page_data& data, std::string& out);

// Renders through hand-written classes that hold the same serializer by reference, as the generated
// classes do, making the same calls; writes into out in place.
void render_by_hand(const page_data& data, std::string& out);

// Renders through one hand-written function making the same calls on a local serializer; writes into
// out in place.
void render_by_hand_local(const page_data& data, std::string& out);

// The same three with the serializer that appends each piece to out.
void render_generated_appending(const page_data& data, std::string& out);
void render_by_hand_appending(const page_data& data, std::string& out);
void render_by_hand_local_appending(const page_data& data, std::string& out);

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
