// Instantiates the HTML escaping and the escapings of script strings and URLs on each kind of block the
// build has, so that a strict warning set sees all of it: .ci/stages/40-rendering compiles this file
// with every warning an error.
#include <cstddef>
#include <string_view>

#include <tamro/html_context_escape.h>
#include <tamro/html_escape.h>
#include <tamro/url_escape.h>

char* escape_in_words(const char* text, std::size_t size, char* to);
char* escape_in_words(const char* text, std::size_t size, char* to) {
  return tamro::escape_html<tamro::word_blocks>(text, size, to);
}

char* escape_in_widest_blocks(const char* text, std::size_t size, char* to);
char* escape_in_widest_blocks(const char* text, std::size_t size, char* to) {
  return tamro::escape_html(text, size, to);
}

char* escape_script_in_words(const char* text, std::size_t size, char* to);
char* escape_script_in_words(const char* text, std::size_t size, char* to) {
  return tamro::escape_script_string<tamro::word_blocks>(text, size, to);
}

char* escape_script_in_widest_blocks(const char* text, std::size_t size, char* to);
char* escape_script_in_widest_blocks(const char* text, std::size_t size, char* to) {
  return tamro::escape_script_string(text, size, to);
}

bool url_is_safe(const char* url, std::size_t size);
bool url_is_safe(const char* url, std::size_t size) {
  return tamro::is_safe_url(std::string_view(url, size));
}

char* escape_url_parts_in_words(const char* text, std::size_t size, char* to);
char* escape_url_parts_in_words(const char* text, std::size_t size, char* to) {
  return tamro::escape_url_path<tamro::word_blocks>(
      text, size, true, tamro::escape_url_component<tamro::word_blocks>(text, size, to));
}

char* escape_url_parts_in_widest_blocks(const char* text, std::size_t size, char* to);
char* escape_url_parts_in_widest_blocks(const char* text, std::size_t size, char* to) {
  return tamro::escape_url_path(text, size, false, tamro::escape_url_component(text, size, to));
}
