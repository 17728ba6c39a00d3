// The raw-value wrapper of the runtime; this consumer writes raw values through raw() alone.
#pragma once

namespace tamro {

// A value that escape() would write unchanged.
template <typename T> struct raw_type { const T& value; };

} // namespace tamro
