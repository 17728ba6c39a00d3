// The end of a chain of template classes: what the root class's child refers to.
#pragma once
#include <type_traits>

namespace tamro {

// Stands for "no further derived class".
struct terminal_t {};

// The object that the generated code binds the root class's child to.
inline terminal_t terminal;

} // namespace tamro
