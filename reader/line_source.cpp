// The line source: the lines of a template held in memory, or of a file read a
// block at a time, with the lines that cross a block's end joined in the caller's string.
#include <cstring>

#include "reader/reader.h"

namespace tamro {

line_source::line_source(std::string_view text) : rest(text), at_end_of_file(true) {}

line_source::line_source(std::FILE* file, std::size_t block_size)
    // Left uninitialised: the reads fill what is used of it.
    : file(file), block(new char[block_size]), block_size(block_size) {}

bool line_source::read_block() {
  if (at_end_of_file) {
    return false;
  }
  const std::size_t size = std::fread(block.get(), 1, block_size, file);
  if (size < block_size) {
    at_end_of_file = true;
    read_failed = std::ferror(file) != 0;
  }
  rest = std::string_view(block.get(), size);
  return size > 0;
}

bool line_source::next_line(std::string& line) {
  if (finished) {
    return false;
  }
  line.clear();
  while (true) {
    const void* found = rest.empty() ? nullptr : std::memchr(rest.data(), '\n', rest.size());
    if (found) {
      const std::size_t size = static_cast<std::size_t>(static_cast<const char*>(found) - rest.data());
      line.append(rest.data(), size);
      rest.remove_prefix(size + 1);
      return true;
    }
    if (!rest.empty()) {
      line.append(rest.data(), rest.size());
      rest = {};
    }
    if (!read_block()) {
      // The bytes after the last line end are the last line, empty when there are none.
      finished = true;
      return !read_failed;
    }
  }
}

} // namespace tamro
