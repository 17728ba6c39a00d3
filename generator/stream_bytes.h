// Copying bytes into an output stream's buffer, inline: a header is made of
// millions of short pieces, and for most of them the copy is the whole work.
//
//   put_bytes(out, "#line ", 6);   // six bytes into out's put area, or through sputn
#pragma once

#include <cstddef>
#include <cstring>
#include <ostream>
#include <streambuf>

namespace tamro {

// Reaches the put area of any stream buffer. The pointer to a protected member,
// named through a derived class, applies to every std::streambuf.
struct put_area : std::streambuf {
  static char* next(std::streambuf& buffer) { return (buffer.*&put_area::pptr)(); }
  static char* end(std::streambuf& buffer) { return (buffer.*&put_area::epptr)(); }
  static void advance(std::streambuf& buffer, int count) { (buffer.*&put_area::pbump)(count); }
};

// Puts bytes into the stream's buffer: copied straight into its put area when
// they fit, handed to sputn when they do not. As with ostream::write, nothing
// more goes to the file of a stream that has failed (what fills the put area
// then is never flushed), and a short write marks the stream bad. The buffer
// is the stream's own, passed by a caller that writes many pieces.
inline void put_bytes(std::ostream& out, std::streambuf& buffer, const char* data, std::size_t size) {
  char* const next = put_area::next(buffer);
  // The room is tested before the pointer is used: a buffer without a put area has both null.
  if (size <= static_cast<std::size_t>(put_area::end(buffer) - next) && size <= 1u << 30) {
    if (size != 0) {
      std::memcpy(next, data, size);
      put_area::advance(buffer, static_cast<int>(size));
    }
    return;
  }
  if (!out.good()) {
    return;
  }
  if (buffer.sputn(data, static_cast<std::streamsize>(size)) != static_cast<std::streamsize>(size)) {
    out.setstate(std::ios::badbit);
  }
}

// The same for a single piece.
inline void put_bytes(std::ostream& out, const char* data, std::size_t size) {
  put_bytes(out, *out.rdbuf(), data, size);
}

} // namespace tamro
