// Minimal stand-in for the runtime's terminal header: only what generated code names.
#pragma once

#include <type_traits>

namespace tamro {
struct terminal_t {};
inline terminal_t terminal;
} // namespace tamro
