// The fortunes page rendered by hand (two ways) and by ctemplate, for the benchmark against the generated
// templates of examples/fortunes (fortunes::render_fortunes_page). Each replaces the text of the
// string it is given, whose room it reuses.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fortune.h"

namespace fortunes_bench {

// The same serializer calls as the generated templates make, written by hand in one function.
void render_by_hand(const std::vector<fortunes::fortune>& rows, std::string& page);

// The page as a careful programmer writes it for speed on the same serializer's output: the room
// checked once per row, the id and the escaped message written straight into it.
void render_by_hand_tuned(const std::vector<fortunes::fortune>& rows, std::string& page);

// ctemplate, with the template loaded and parsed once.
class ctemplate_renderer {
public:
  ctemplate_renderer();
  ~ctemplate_renderer();
  void render(const std::vector<fortunes::fortune>& rows, std::string& page) const;

private:
  struct loaded_template;
  std::unique_ptr<loaded_template> loaded;
};

} // namespace fortunes_bench
