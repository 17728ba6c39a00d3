// One row of the Fortune table.
#pragma once

#include <cstdint>
#include <string>

namespace fortunes {

struct fortune {
  std::int64_t id;
  std::string message;
};

} // namespace fortunes
