// Line starts, column conversions and file URIs.
#include "lsp/text_positions.h"

#include <algorithm>
#include <cctype>

namespace tamro::lsp {

namespace {

// The length of the UTF-8 sequence that starts at i, or 1 for a byte that starts none.
std::size_t sequence_length(std::string_view text, std::size_t i) {
  // The cast keeps bytes from 0x80 up positive where char is signed, so the comparisons below
  // work. 0x80 to 0xc1 and 0xf5 to 0xff cannot lead a sequence and fall to the last 1.
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t length = lead < 0x80                   ? 1
                       : lead >= 0xc2 && lead < 0xe0 ? 2
                       : lead >= 0xe0 && lead < 0xf0 ? 3
                       : lead >= 0xf0 && lead < 0xf5 ? 4
                                                     : 1;
  // A sequence cut off by the end of the text counts as single bytes. This also keeps the loop
  // below within the text.
  if (i + length > text.size()) {
    return 1;
  }
  // Every following byte must have the form 10xxxxxx. Otherwise the lead stands alone, and the
  // caller goes on at the very next byte.
  for (std::size_t k = 1; k < length; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) {
      return 1;
    }
  }
  return length;
}

// UTF-16 units of the sequence: two for the four-byte ones, outside the basic plane.
std::uint32_t units_of(std::size_t length, position_encoding encoding) {
  if (encoding == position_encoding::utf8) {
    return static_cast<std::uint32_t>(length);
  }
  return length == 4 ? 2 : 1;
}

bool is_drive_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int hex_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

} // namespace

// Keeps a view, not a copy: the text must outlive the index and stay unchanged.
line_index::line_index(std::string_view indexed) : text(indexed) {
  starts.push_back(0);
  for (std::size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', i + 1)) {
    if (count % stride == 0) {
      starts.push_back(i + 1);
    }
    ++count;
  }
  starts.shrink_to_fit();
}

std::string_view line_index::line(std::size_t index) const {
  if (index >= count) {
    return {};
  }
  std::size_t begin = starts[index / stride];
  for (std::size_t skip = index % stride; skip > 0; --skip) {
    begin = text.find('\n', begin) + 1;
  }
  // The last line has no "\n"; find then gives npos, and min turns it into the end of the text.
  const std::size_t end = std::min(text.find('\n', begin), text.size());
  return text.substr(begin, end - begin);
}

// Goes character by character, so an offset inside a character gives the column after it, and an
// offset past the end gives the column of the line's end.
std::uint32_t column_of(std::string_view line, std::size_t byte_offset, position_encoding encoding) {
  std::uint32_t column = 0;
  std::size_t i = 0;
  while (i < line.size() && i < byte_offset) {
    const std::size_t length = sequence_length(line, i);
    column += units_of(length, encoding);
    i += length;
  }
  return column;
}

std::size_t byte_offset_of(std::string_view line, std::uint64_t column, position_encoding encoding) {
  std::uint64_t units = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    const std::size_t length = sequence_length(line, i);
    units += units_of(length, encoding);
    // Stops before the character that would pass the column, so a column between the two units of
    // a four-byte character gives that character's first byte: column 1 is reached with units at
    // 2, and i stays 0.
    if (units > column) {
      break;
    }
    i += length;
  }
  return i;
}

std::string file_path_of(std::string_view uri, path_style style) {
  constexpr std::string_view scheme = "file://";
  if (uri.substr(0, scheme.size()) != scheme) {
    return std::string(uri);
  }
  std::string_view rest = uri.substr(scheme.size());
  // "file://localhost/x" names the same file as "file:///x".
  if (rest.substr(0, 9) == "localhost") {
    rest.remove_prefix(9);
  }
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // A "%" without two hex digits after it is kept as it stands. "%c3" gives 12 * 16 + 3 = 195,
    // one byte; a longer character comes together from several escapes.
    if (rest[i] == '%' && i + 2 < rest.size()) {
      const int high = hex_value(rest[i + 1]);
      const int low = hex_value(rest[i + 2]);
      if (high >= 0 && low >= 0) {
        path.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    path.push_back(rest[i]);
  }
  if (style == path_style::posix) {
    return path;
  }
  // "/C:/x" is the drive C:; a path without a leading "/" names a server's share.
  if (path.size() >= 3 && path[0] == '/' && is_drive_letter(path[1]) && path[2] == ':' &&
      (path.size() == 3 || path[3] == '/')) {
    // Escapes are decoded by now, so "/c%3A/x" arrives here as "/c:/x" and becomes "C:/x".
    path.erase(0, 1);
    path[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    // "C:" alone would mean the current folder of the drive; with the separator it is the drive's
    // root.
    if (path.size() == 2) {
      path.push_back('/');
    }
  } else if (!path.empty() && path[0] != '/') {
    path.insert(0, "//");
  }
  // Comes last, since the tests above look for "/".
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::string file_uri_of(std::string_view path, path_style style) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string uri = "file://";
  std::string normal(path);
  if (style == path_style::windows) {
    // Both separators are accepted, and the tests below need to know only "/".
    std::replace(normal.begin(), normal.end(), '\\', '/');
    if (normal.substr(0, 2) == "//") {
      // A share: the server's name is the URI's authority.
      normal.erase(0, 2);
      const std::size_t end = normal.find('/');
      // With no "/" after the server's name, end is npos: the whole rest is appended here and then
      // erased.
      uri.append(normal, 0, end);
      normal.erase(0, end == std::string::npos ? normal.size() : end);
    } else if (normal.size() >= 2 && is_drive_letter(normal[0]) && normal[1] == ':') {
      // The drive is written here so that its colon stays plain; the loop below would turn it into
      // "%3A".
      uri += '/';
      uri += normal[0];
      uri += ':';
      normal.erase(0, 2);
    }
  }
  for (char c : normal) {
    // Unsigned, so that the shift gives an index from 0 to 15 for bytes from 0x80 up: 0xc3 becomes
    // "%C3".
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') || c == '/' || c == '-' || c == '.' || c == '_' ||
                       c == '~';
    if (plain) {
      uri.push_back(c);
    } else {
      uri.push_back('%');
      uri.push_back(digits[byte >> 4]);
      uri.push_back(digits[byte & 15]);
    }
  }
  return uri;
}

namespace {

bool continues_sequence(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// The line and column of a byte offset of the text.
std::pair<std::uint64_t, std::uint64_t> position_of(std::string_view text, std::size_t offset,
                                                    position_encoding encoding) {
  const std::string_view before = text.substr(0, offset);
  const std::size_t line_start = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
  const auto lines = static_cast<std::uint64_t>(std::count(before.begin(), before.end(), '\n'));
  // Without a further "\n" the length is far too large, and substr cuts it to what is left of the
  // text.
  const std::string_view line = text.substr(line_start, text.find('\n', line_start) - line_start);
  return {lines, column_of(line, offset - line_start, encoding)};
}

} // namespace

// Both positions are places in the old text. Equal texts give an empty range at their end and no
// new bytes.
text_replacement replacement_between(std::string_view before, std::string_view after,
                                     position_encoding encoding) {
  const std::size_t shorter = std::min(before.size(), after.size());
  std::size_t prefix = 0;
  while (prefix < shorter && before[prefix] == after[prefix]) {
    ++prefix;
  }
  // A position inside a character cannot be given in UTF-16 units: the cut goes before it.
  while (prefix > 0 && ((prefix < before.size() && continues_sequence(before[prefix])) ||
                        (prefix < after.size() && continues_sequence(after[prefix])))) {
    --prefix;
  }
  std::size_t suffix = 0;
  // The suffix may not reach into the prefix, or the range would end before it starts. For "aa"
  // and "aaa" the prefix takes 2, leaving 0 for the suffix: "a" is inserted at column 2.
  while (suffix < shorter - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
    ++suffix;
  }
  // The suffix must start at the first byte of a character in both texts, so it gives up
  // continuation bytes until it does.
  while (suffix > 0 && (continues_sequence(before[before.size() - suffix]) ||
                        continues_sequence(after[after.size() - suffix]))) {
    --suffix;
  }
  const auto start = position_of(before, prefix, encoding);
  const auto end = position_of(before, before.size() - suffix, encoding);
  return text_replacement{start.first, start.second, end.first, end.second,
                          std::string(after.substr(prefix, after.size() - suffix - prefix))};
}

bool same_file_uri(std::string_view one, std::string_view other, path_style style) {
  if (one == other) {
    return true;
  }
  constexpr std::string_view scheme = "file:";
  // URIs of other schemes are the same only when their texts are, as the first test found; nothing
  // in them is decoded.
  if (one.substr(0, scheme.size()) != scheme || other.substr(0, scheme.size()) != scheme) {
    return false;
  }
  const std::string first = file_path_of(one, style);
  const std::string second = file_path_of(other, style);
  if (style == path_style::posix) {
    return first == second;
  }
  // The sizes are compared first because this form of std::equal reads as many bytes of second as
  // first has. Case is folded byte by byte.
  return first.size() == second.size() &&
         std::equal(first.begin(), first.end(), second.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

} // namespace tamro::lsp
