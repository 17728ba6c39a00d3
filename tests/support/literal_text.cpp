// The inside of a header's string literal, built one byte or character at a time, apart from the
// generator's escaping that it checks.
#include "tests/support/literal_text.h"

#include <cstddef>
#include <cstdint>

namespace tamro::test {

namespace {

// The number of bytes of the UTF-8 sequence at i when it decodes to a character, 0 otherwise: a
// decoder's view, beside the generator's table of byte ranges.
std::size_t decoded_length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(i);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead >= 0xF8 || i + length > text.size()) {
    return 0;
  }
  std::uint32_t code = lead & (0x7Fu >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      return 0;
    }
    code = code << 6 | (byte(i + k) & 0x3Fu);
  }
  const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  return code >= least[length] && code <= 0x10FFFF && !surrogate ? length : 0;
}

} // namespace

std::string literal_text(std::string_view text) {
  std::string escaped;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == 0 || byte >= 0x80) {
      if (const std::size_t length = byte == 0 ? 0 : decoded_length(text, i); length != 0) {
        escaped += text.substr(i, length);
        i += length - 1;
      } else {
        const char octal[] = {'\\', static_cast<char>('0' + (byte >> 6)),
                              static_cast<char>('0' + (byte >> 3 & 7)), static_cast<char>('0' + (byte & 7))};
        escaped.append(octal, 4);
      }
      continue;
    }
    switch (text[i]) {
    case '\n': escaped += "\\n"; break;
    case '\r': escaped += "\\r"; break;
    case '\\': escaped += "\\\\"; break;
    case '"': escaped += "\\\""; break;
    case '?': escaped += i > 0 && text[i - 1] == '?' ? "\\?" : "?"; break;
    default: escaped += text[i];
    }
  }
  return escaped;
}

} // namespace tamro::test
