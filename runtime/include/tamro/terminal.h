// The end of every class chain: the object that a generated root class calls its child.
//
// A generator object makes its class template with tamro::terminal_t as the most derived class and
// binds the class's `child` reference to tamro::terminal, so the object must be non-const.
#pragma once

// Generated code checks $call{} expressions with std::is_same without including <type_traits>.
#include <type_traits>

namespace tamro {

// The type of the terminal: it has no blocks, so a root class that calls one through `child` does not
// compile unless it is rendered through a class that derives from it.
struct terminal_t {};

// The one terminal that every generator object binds `child` to.
inline terminal_t terminal;

} // namespace tamro
