// Renders the farewell template.
#include "pages.h"
#include "string_serializer.h"
#include "templates/mail/farewell.h"

// Renders into a local serializer, then hands back the text it has accumulated.
std::string render_farewell(const std::vector<std::string>& names) {
  string_serializer out;
  consumer::farewell(names, out).render();
  return out.rendered;
}
