// The translation of one template: the choice between writing the header while the
// template is read and checking the whole template first, and where header bytes came from.
#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>

#include "generator/generator.h"
#include "generator/header_writer.h"
#include "html/html.h"

namespace tamro {

namespace {

// The bytes of a whole template, held once; the room it grows into is left
// uninitialised, since reading fills it.
class template_bytes {
public:
  explicit template_bytes(std::size_t first_capacity)
      : bytes(new char[first_capacity]), capacity(first_capacity) {}

  // Reads the rest of the file into it.
  void read(std::FILE* file) {
    while (true) {
      if (size == capacity) {
        grow();
      }
      const std::size_t wanted = capacity - size;
      const std::size_t got = std::fread(bytes.get() + size, 1, wanted, file);
      size += got;
      if (got < wanted) {
        return;
      }
    }
  }
  std::string_view text() const { return std::string_view(bytes.get(), size); }

private:
  void grow() {
    std::unique_ptr<char[]> larger(new char[2 * capacity]);
    std::memcpy(larger.get(), bytes.get(), size);
    bytes = std::move(larger);
    capacity *= 2;
  }

  std::unique_ptr<char[]> bytes;
  std::size_t capacity;
  std::size_t size = 0;
};

// The whole file, read once, so that checking it and writing its header see the same bytes.
template_bytes read_whole(const template_input& input) {
  // A file of known size fits in one block of its size, with a byte to spare so that the
  // end is found without growing it; whatever else there is (a pipe, a file that grew)
  // grows as it comes.
  template_bytes whole(input.size > 0 ? static_cast<std::size_t>(input.size) + 1 : 1 << 16);
  whole.read(input.file);
  if (std::ferror(input.file)) {
    throw read_error();
  }
  return whole;
}

// Reads the template of the source and writes its header as the lines come.
void write_header(const translation_options& options, line_source& source, const header_output& output) {
  header_writer writer(options, output.stream, output.map, output.projection);
  writer.write_prologue();
  read_template(options, source, writer);
  writer.write_epilogue();
}

// Reads the file in blocks and writes the header as the lines come, in one pass.
void translate_file_in_one_pass(const translation_options& options, const template_input& input,
                                const header_output& output) {
  line_source source(input.file, input.block_size);
  try {
    write_header(options, source, output);
  } catch (const parse_error&) {
    // A template cut short by a read error is not what the user wrote.
    if (source.failed()) {
      throw read_error();
    }
    throw;
  }
  if (source.failed()) {
    throw read_error();
  }
}

// Checks the whole template, then writes its header from the same bytes.
void translate_text_in_two_passes(const translation_options& options, std::string_view text,
                                  const header_output& output) {
  {
    line_source source(text);
    check_template(options, source);
  }
  line_source source(text);
  write_header(options, source, output);
}

} // namespace

void translate(const translation_options& options, const template_input& input, const header_output& output) {
  if (output.hidden_until_complete) {
    if (input.file) {
      translate_file_in_one_pass(options, input, output);
    } else {
      line_source source(input.text);
      write_header(options, source, output);
    }
  } else if (input.file) {
    const template_bytes whole = read_whole(input);
    translate_text_in_two_passes(options, whole.text(), output);
  } else {
    translate_text_in_two_passes(options, input.text, output);
  }
}

std::optional<source_map::place> source_map::locate(std::uint64_t offset) const {
  // The last copied piece that begins at or before the offset, if the offset lies in it.
  const auto after =
      std::upper_bound(pieces.begin(), pieces.end(), offset,
                       [](std::uint64_t at, const copied_piece& p) { return at < p.header_offset; });
  if (after != pieces.begin()) {
    const copied_piece& p = *std::prev(after);
    if (offset < p.header_offset + p.size) {
      return place{p.line, p.column + static_cast<std::size_t>(offset - p.header_offset), true};
    }
  }
  // The line ranges come in header order; empty ones hold no byte.
  const auto line = std::upper_bound(lines.begin(), lines.end(), offset,
                                     [](std::uint64_t at, const line_range& r) { return at < r.end; });
  if (line != lines.end() && line->begin <= offset) {
    return place{static_cast<std::uint64_t>(line - lines.begin()) + 1, 0, false};
  }
  return std::nullopt;
}

std::optional<std::uint64_t> source_map::offset_of(std::uint64_t line, std::size_t column) const {
  if (line == 0 || line > lines.size()) {
    return std::nullopt;
  }
  // The pieces of a line lie among the header bytes that the line produced, in header order.
  const line_range& range = lines[static_cast<std::size_t>(line) - 1];
  auto piece = std::lower_bound(pieces.begin(), pieces.end(), range.begin,
                                [](const copied_piece& p, std::uint64_t at) { return p.header_offset < at; });
  std::optional<std::uint64_t> at_end;
  for (; piece != pieces.end() && piece->header_offset < range.end; ++piece) {
    if (piece->line != line || column < piece->column || column > piece->column + piece->size) {
      continue;
    }
    const std::uint64_t offset = piece->header_offset + (column - piece->column);
    if (column < piece->column + piece->size) {
      return offset;
    }
    // The end of one piece may be the start of the next, which then holds the place.
    at_end = offset;
  }
  return at_end;
}

const source_map::copied_piece* source_map::piece_of(std::uint64_t begin, std::uint64_t end) const {
  if (end < begin) {
    return nullptr;
  }
  // The last piece that begins at or before the range.
  const auto after =
      std::upper_bound(pieces.begin(), pieces.end(), begin,
                       [](std::uint64_t at, const copied_piece& p) { return at < p.header_offset; });
  if (after == pieces.begin()) {
    return nullptr;
  }
  const copied_piece& p = *std::prev(after);
  return end <= p.header_offset + p.size ? &p : nullptr;
}

} // namespace tamro
