// Instantiates the HTML escaping on each kind of block the build has, so that a strict warning set
// sees all of it: .ci/stages/40-rendering compiles this file with every warning an error.
#include <cstddef>

#include <tamro/html_escape.h>

char* escape_in_words(const char* text, std::size_t size, char* to);
char* escape_in_words(const char* text, std::size_t size, char* to) {
  return tamro::escape_html<tamro::word_blocks>(text, size, to);
}

char* escape_in_widest_blocks(const char* text, std::size_t size, char* to);
char* escape_in_widest_blocks(const char* text, std::size_t size, char* to) {
  return tamro::escape_html(text, size, to);
}
