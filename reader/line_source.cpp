// The line source: the lines of a template held in memory, or of a file read a
// block at a time, with the lines that cross a block's end joined in the caller's string.
#include <algorithm>
#include <cstring>
#include <utility>

#include "reader/reader.h"

namespace tamro {

line_source::line_source(std::string_view text) : rest(text), at_end_of_file(true) {}

line_source::line_source(std::FILE* source, std::size_t size)
    // Left uninitialised: the reads fill what is used of it.
    : file(source), block(new char[size]), block_size(size) {}

void line_source::read_block() {
  if (at_end_of_file) {
    rest = {};
    return;
  }
  const std::size_t size = std::fread(block.get(), 1, block_size, file);
  if (size < block_size) {
    at_end_of_file = true;
    read_failed = std::ferror(file) != 0;
  }
  rest = std::string_view(block.get(), size);
}

bool line_source::next_line(std::string_view& line) {
  if (finished) {
    return false;
  }
  joined.clear();
  bool joining = false;
  while (true) {
    const void* found = rest.empty() ? nullptr : std::memchr(rest.data(), '\n', rest.size());
    if (found) {
      const std::size_t size = static_cast<std::size_t>(static_cast<const char*>(found) - rest.data());
      line = rest.substr(0, size);
      rest.remove_prefix(size + 1);
      if (joining) {
        joined.append(line);
        line = joined;
      }
      return true;
    }
    if (at_end_of_file) {
      // The bytes after the last line end are the last line, empty when there are none.
      finished = true;
      line = rest;
      rest = {};
      if (joining) {
        joined.append(line);
        line = joined;
      }
      return !read_failed;
    }
    if (!rest.empty()) {
      make_room(rest.size());
      joined.append(rest);
      joining = true;
      rest = {};
    }
    read_block();
  }
}

std::string line_source::take_line(std::string_view line) {
  if (line.data() == joined.data() && line.size() == joined.size()) {
    return std::move(joined);
  }
  return std::string(line);
}

void line_source::make_room(std::size_t more) {
  const std::size_t needed = joined.size() + more;
  if (needed <= joined.capacity()) {
    return;
  }
  // A line longer than a block is likely to be long: room for the rest of the file is
  // taken at once, which costs address space, not memory, until it is filled.
  std::size_t room = std::max(needed, 2 * joined.capacity());
  if (joined.size() >= block_size) {
    room = std::max(room, needed + bytes_left());
  }
  joined.reserve(room);
}

std::size_t line_source::bytes_left() {
  const long here = std::ftell(file);
  if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) {
    return 0;
  }
  const long end = std::ftell(file);
  if (std::fseek(file, here, SEEK_SET) != 0) {
    // The position cannot be put back, so the rest of the file cannot be read.
    read_failed = true;
    at_end_of_file = true;
    return 0;
  }
  return end > here ? static_cast<std::size_t>(end - here) : 0;
}

} // namespace tamro
