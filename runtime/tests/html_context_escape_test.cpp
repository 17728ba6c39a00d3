// Tests of the HTML serializer's escape_url, escape_script_string and the escapings of a URL's parts:
// which URLs pass and what replaces the others, what each byte of a script string, a URL component and
// a path becomes, and the same bytes into a string in place and through an output stream, whose pieces
// must not split U+2028 or U+2029.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include <tamro/html_serializer.h>

#include "escaped_one_by_one.h"

namespace {

using namespace std::string_literals;

// Renders with the same calls into a string in place and into a stream, and checks that both give the
// expected bytes.
template <typename WRITE_T> void expect_both_ways(const std::string& expected, WRITE_T write) {
  std::string in_place;
  {
    // The inner scope destroys this serializer before the comparison: a serializer in place leaves
    // the string complete once it is finished or destroyed, so comparing inside the braces could
    // see unfinished text.
    auto in_place_serializer = tamro::make_html_serializer(tamro::in_place_string{in_place});
    write(in_place_serializer);
  }
  EXPECT_EQ(expected, in_place) << "into a string in place";
  std::ostringstream into_stream;
  auto stream_serializer = tamro::make_html_serializer(into_stream);
  // The callable runs a second time here, so it must write the same bytes on both runs, and it
  // takes its serializer as auto& because the two have different types. This serializer is still
  // alive when the stream is read below, so the text must have reached the stream without the help
  // of a destructor.
  write(stream_serializer);
  EXPECT_EQ(expected, into_stream.str()) << "into a stream";
}

// What escaping for a script string must write, one byte at a time.
std::string script_escaped_one_by_one(std::string_view text) {
  std::string escaped;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The byte is taken as unsigned because char may be signed: 0xe2 would then be negative, the
    // comparison with 0xe2 would fail, and high bytes would count as below 0x20.
    const auto byte = static_cast<unsigned char>(text[i]);
    // The test on i + 2 comes first so that the two reads after it stay inside the text. In
    // "a\xE2\x80" the 0xE2 is at index 1 and 1 + 2 < 3 is false, so both bytes fall through to the
    // last branch and are copied.
    if (byte == 0xe2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[i + 2]) == 0xa8 ||
         static_cast<unsigned char>(text[i + 2]) == 0xa9)) {
      escaped += static_cast<unsigned char>(text[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
      // Together with the loop's own ++i this passes over the three bytes of the separator.
      i += 2;
    } else if (byte == '\\') {
      escaped += "\\\\";
    } else if (byte < 0x20 || byte == 0x7f ||
               std::string_view("'\"`<>&${}/").find(text[i]) != std::string_view::npos) {
      constexpr char hex[] = "0123456789abcdef";
      escaped += "\\u00"s + hex[byte >> 4] + hex[byte & 0xf];
    } else {
      escaped += text[i];
    }
  }
  return escaped;
}

// The rows come in pairs around one rule: a colon counts as the end of a scheme unless "/", "?" or
// "#" stands before it, so "a/b:c" passes and ":x", with an empty scheme, does not. The row with
// \x1a guards against folding case by setting the bit 0x20 in all bytes, which would turn 0x1a
// into 0x3a, the colon, and make "http\x1a" look like "http:".
TEST(escape_url, writes_urls_without_a_scheme_or_with_a_safe_one_escaped_and_replaces_the_rest) {
  struct row {
    const char* name;
    std::string url;
    std::string expected;
  };
  const row rows[] = {
      {"a path", "/posts/1?a=1&b=2", "/posts/1?a=1&amp;b=2"},
      {"a relative path", "a/b:c", "a/b:c"},
      {"a query with a colon", "?x=a:b", "?x=a:b"},
      {"a fragment with a colon", "#a:b", "#a:b"},
      {"an empty URL", "", ""},
      {"http", "http://example.com/\"x\"", "http://example.com/&quot;x&quot;"},
      {"https in capitals", "HTTPS://example.com", "HTTPS://example.com"},
      {"mail", "mailto:a@example.com", "mailto:a@example.com"},
      {"telephone", "Tel:+1", "Tel:+1"},
      {"a script URL", "javascript:alert(1)", "about:invalid#tamro"},
      {"a script URL in mixed case", "JaVaScRiPt:alert(1)", "about:invalid#tamro"},
      {"a script URL after blanks and controls", " \t\x01\njavascript:alert(1)", "about:invalid#tamro"},
      {"a tab inside the scheme", "java\tscript:alert(1)", "about:invalid#tamro"},
      {"a data URL", "data:text/html,<b>", "about:invalid#tamro"},
      {"a scheme that only begins like a safe one", "https-evil:x", "about:invalid#tamro"},
      {"a colon alone", ":x", "about:invalid#tamro"},
      {"a safe URL after blanks keeps them", "  /a", "  /a"},
      {"a control where a safe scheme's colon would stand", "http\x1ajavascript:alert(1)",
       "about:invalid#tamro"},
      {"a colon first in a long URL", ":javascript:alert(1)", "about:invalid#tamro"},
      {"a safe scheme in capitals with its colon", "MAILTO:a@example.com", "MAILTO:a@example.com"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    expect_both_ways(r.expected, [&](auto& serialize) { serialize.escape_url(r.url); });
  }
}

// Whether a URL is safe, worked out the plainest way: the scheme is the bytes before the first ":",
// unless a "/", "?" or "#" comes first, after the leading blanks and controls.
bool safe_by_plain_scan(std::string_view url) {
  std::size_t first = 0;
  // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
  // skipped like blanks.
  while (first < url.size() && static_cast<unsigned char>(url[first]) <= 0x20) {
    ++first;
  }
  const std::size_t end = url.find_first_of(":/?#", first);
  // No delimiter at all also means safe, which covers the empty URL and one of nothing but blanks,
  // where first equals the size and the search finds nothing.
  if (end == std::string_view::npos || url[end] != ':') {
    return true;
  }
  std::string scheme(url.substr(first, end - first));
  for (char& c : scheme) {
    // Just the letters A to Z are folded, so a control inside the scheme stays and makes the
    // comparison below fail: "java\tscript" equals none of the four names. For ":x" the scheme is
    // empty and fails in the same way.
    c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

TEST(escape_url, tells_safe_urls_as_a_plain_scan_of_the_scheme_does) {
  // The pieces are chosen to join into near misses: "http" and "s" make a safe scheme in two
  // parts, "\x1a" can stand where the colon belongs, and "\x01" or a blank can come before the
  // scheme or inside it.
  const std::string_view pieces[] = {"http",       "https", "HTTPS", "mailto", "MailTo", "tel",
                                     "javascript", "s",     ":",     "/",      "?",      "#",
                                     " ",          "\x01",  "\x1a",  "a",      "x:"};
  // The standard fixes the sequence of std::mt19937 for a seed, so each run tries the same URLs
  // and a failure can be repeated.
  std::mt19937 random(11);
  for (int round = 0; round < 20000; ++round) {
    std::string url;
    // Zero to five pieces; zero gives the empty URL.
    const std::size_t count = random() % 6;
    for (std::size_t piece = 0; piece < count; ++piece) {
      url += pieces[random() % std::size(pieces)];
    }
    ASSERT_EQ(safe_by_plain_scan(url), tamro::is_safe_url(url)) << url;
  }
}

TEST(escape_url, converts_values_as_escape_does) {
  expect_both_ways("42 -7 c true about:invalid#tamro javascript:x", [](auto& serialize) {
    serialize.escape_url(42);
    serialize.text(" ");
    serialize.escape_url(-7L);
    serialize.text(" ");
    serialize.escape_url('c');
    serialize.text(" ");
    serialize.escape_url(true);
    serialize.text(" ");
    serialize.escape_url(std::string_view("vbscript:x"));
    serialize.text(" ");
    // A raw value skips the check of the scheme as well as the escaping, so this URL comes out as
    // it is, while the std::string_view with a script scheme just before it is replaced.
    serialize.escape_url(tamro::raw("javascript:x"));
  });
}

TEST(escape_script_string, writes_every_byte_that_could_end_or_change_a_string_as_an_escape) {
  struct row {
    const char* name;
    std::string text;
    std::string expected;
  };
  // Two literals need care when rows are edited. The one with \x00 has the s suffix, since a plain
  // literal converted to std::string would end at the zero byte. The one with the separators is
  // split after \xA8, because a hex escape takes all the hex digits that follow and would swallow
  // the "b".
  const row rows[] = {
      {"plain text", "Hello, world", "Hello, world"},
      {"quotes of every kind", "'\"`", "\\u0027\\u0022\\u0060"},
      {"a backslash", "a\\b", "a\\\\b"},
      {"an end tag", "</script>", "\\u003c\\u002fscript\\u003e"},
      {"a template literal's code", "${x}", "\\u0024\\u007bx\\u007d"},
      {"an ampersand", "&amp;", "\\u0026amp;"},
      {"line ends", "a\nb\r\x00"s, "a\\u000ab\\u000d\\u0000"},
      {"delete", "\x7f", "\\u007f"},
      {"line and paragraph separators",
       "a\xE2\x80\xA8"
       "b\xE2\x80\xA9",
       "a\\u2028b\\u2029"},
      {"other characters of E2", "\xE2\x82\xAC \xE2\x80\x99", "\xE2\x82\xAC \xE2\x80\x99"},
      {"an E2 at the end", "a\xE2\x80", "a\xE2\x80"},
      {"high bytes", "caf\xC3\xA9", "caf\xC3\xA9"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    expect_both_ways(r.expected, [&](auto& serialize) { serialize.escape_script_string(r.text); });
  }
}

TEST(escape_script_string, writes_each_byte_value_as_one_at_a_time_would) {
  std::string every_byte;
  // The counter is an int because an unsigned char would wrap from 255 to 0 and never reach 256.
  for (int byte = 0; byte < 256; ++byte) {
    every_byte += static_cast<char>(byte);
  }
  // The 0xE2 inside every_byte is followed by 0xE3 and must be copied, so the separator put
  // between the two runs is the one place where 0xE2 begins an escape. It stands between 0xff and
  // 0x00.
  const std::string text = every_byte + "\xE2\x80\xA8" + every_byte;
  expect_both_ways(script_escaped_one_by_one(text),
                   [&](auto& serialize) { serialize.escape_script_string(text); });
}

// The escapings of the places, each in the blocks of a kind, with the room they need.
struct script_string_in {
  // This struct and the two after it share one shape, a static room and an escape templated on the
  // kind of blocks, which is what escaped_in_blocks calls; a further escaping to be tested needs
  // the same two members.
  static std::size_t room(std::size_t size) { return tamro::script_string_escape_room(size); }
  template <typename BLOCKS_T> static char* escape(const char* text, std::size_t size, char* to) {
    return tamro::escape_script_string<BLOCKS_T>(text, size, to);
  }
};
struct url_component_in {
  static std::size_t room(std::size_t size) { return tamro::url_component_room(size); }
  template <typename BLOCKS_T> static char* escape(const char* text, std::size_t size, char* to) {
    return tamro::escape_url_component<BLOCKS_T>(text, size, to);
  }
};
// The flag is a template parameter so that escape keeps the three arguments of the other structs;
// escape_url_path itself takes it at run time.
template <bool SLASH_FIRST> struct url_path_in {
  static std::size_t room(std::size_t size) { return tamro::url_path_room(size); }
  template <typename BLOCKS_T> static char* escape(const char* text, std::size_t size, char* to) {
    return tamro::escape_url_path<BLOCKS_T>(text, size, SLASH_FIRST, to);
  }
};

// Escapes a copy of the text held in memory of its exact size into room of exactly the size asked for,
// in blocks of one kind.
template <typename ESCAPING_T, typename BLOCKS_T> std::string escaped_in_blocks(std::string_view text) {
  // The copy has no terminating zero or spare bytes behind it, so a block that reads past the text
  // leaves the allocation, where a memory checker can notice it. An empty text is fine, as new
  // char[0] gives a valid pointer.
  const std::unique_ptr<char[]> source(new char[text.size()]);
  text.copy(source.get(), text.size());
  // The buffer is exactly what the room function promises, so a room that is too small shows up as
  // a write outside the allocation and is not hidden by slack.
  const std::unique_ptr<char[]> room(new char[ESCAPING_T::room(text.size())]);
  // The string is built from the start of the room and the end pointer that escape returns, so a
  // wrong end gives a wrong length and fails the comparison. The word template is needed because
  // escape is a member template of a dependent type.
  return std::string(room.get(),
                     ESCAPING_T::template escape<BLOCKS_T>(source.get(), text.size(), room.get()));
}

// The text escaped in the blocks of every kind that the build and the processor have, which must agree.
template <typename ESCAPING_T = script_string_in> std::string escaped_every_way(std::string_view text) {
  // The word blocks need no test of the processor and serve as the reference for the other kinds.
  // Their result is what the function returns, and callers compare it with the expectation made
  // one byte at a time, so agreement among the kinds is not enough to pass.
  const std::string escaped = escaped_in_blocks<ESCAPING_T, tamro::word_blocks>(text);
#if defined(TAMRO_HAS_SSE2)
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ(escaped, (escaped_in_blocks<ESCAPING_T, tamro::sse2_blocks>(text))) << "SSE2";
#endif
#if defined(TAMRO_HAS_X86_BLOCKS)
  // Code for a kind that the processor lacks would stop the test with an illegal instruction, so
  // the kinds are asked for at run time. The comparisons below rely on the enumerators being
  // ordered from narrow to wide: a processor that reports avx2 runs the SSSE3 and AVX2 checks and
  // leaves out AVX-512.
  const tamro::escape_block_kind widest = tamro::processor_escape_blocks();
  if (widest >= tamro::escape_block_kind::ssse3) {
    EXPECT_EQ(escaped, (escaped_in_blocks<ESCAPING_T, tamro::ssse3_blocks>(text))) << "SSSE3";
  }
  if (widest >= tamro::escape_block_kind::avx2) {
    EXPECT_EQ(escaped, (escaped_in_blocks<ESCAPING_T, tamro::avx2_blocks>(text))) << "AVX2";
  }
  if (widest >= tamro::escape_block_kind::avx512) {
    EXPECT_EQ(escaped, (escaped_in_blocks<ESCAPING_T, tamro::avx512_blocks>(text))) << "AVX-512";
  }
#endif
  return escaped;
}

TEST(escape_script_string, escapes_at_every_place_of_the_blocks_of_every_kind) {
  const std::string specials = "\\'\"`<>&${}/\x01\x1f\x7f";
  // Sizes up to 130 go two bytes past two blocks of 64, so the special byte meets full blocks,
  // their edges and the short rests after them.
  for (std::size_t size = 0; size <= 130; ++size) {
    for (std::size_t at = 0; at < size; ++at) {
      for (const char special : specials) {
        std::string text(size, 'y');
        text[at] = special;
        SCOPED_TRACE(text);
        EXPECT_EQ(escaped_every_way(text), script_escaped_one_by_one(text));
      }
    }
  }
  // A separator at every place, also where it runs on from one block into the next, of texts that take
  // every way through the blocks up to four of the widest.
  for (const std::size_t size :
       {1u, 2u, 15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 65u, 127u, 128u, 129u, 255u, 256u, 257u, 300u}) {
    for (std::size_t at = 0; at < size; ++at) {
      for (const char* separator : {"\xE2\x80\xA8", "\xE2\x80\xA9"}) {
        std::string separated(size, 'z');
        // One byte is replaced by three, so the text grows to size + 2. With size 16 and at 15 the
        // separator lies at 15, 16 and 17, its first byte in one block of 16 and the others in the
        // next; with at equal to size - 1 it ends the text.
        separated.replace(at, 1, separator);
        EXPECT_EQ(escaped_every_way(separated), script_escaped_one_by_one(separated)) << size << " at " << at;
        // The same with a byte to escape just before and just after it.
        separated.insert(at + 3, 1, '<');
        // The byte behind the separator has to go in before this one: inserting here first would
        // move the separator up by one, and at + 3 would then fall inside it.
        separated.insert(at, 1, '\'');
        EXPECT_EQ(escaped_every_way(separated), script_escaped_one_by_one(separated)) << size << " at " << at;
      }
    }
  }
  // Texts of separators, the other characters that begin with 0xE2, parts of them, bytes to escape
  // and letters.
  const std::string_view pieces[] = {"\xE2\x80\xA8", "\xE2\x80\xA9",
                                     "\xE2\x80\x99", "\xE2\x82\xAC",
                                     "\xE2",         "\xE2\x80",
                                     "\x80\xA8",     "a",
                                     "bc",           "<",
                                     "\\",           "\x1f"};
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    std::string text;
    // The size is a lower bound: whole pieces are added until it is reached, so a text can run up
    // to two bytes over it.
    const std::size_t size = random() % 700;
    while (text.size() < size) {
      // Neighbouring pieces can also form a separator, as "\xE2" followed by "\x80\xA8" does, and
      // it must be escaped like a whole one; "\xE2\x80" followed by "\x80\xA8" must be copied.
      text += pieces[random() % std::size(pieces)];
    }
    SCOPED_TRACE(text);
    EXPECT_EQ(escaped_every_way(text), script_escaped_one_by_one(text));
  }
}

TEST(escape_script_string, keeps_separators_whole_across_the_pieces_of_a_stream) {
  // The separator starts at each offset from 505 to 515. A piece that ended at offset 512 would
  // cut it after two bytes when before is 510 and after one byte when it is 511; the offsets
  // around these check that nothing changes when it fits.
  for (std::size_t before = 505; before <= 515; ++before) {
    SCOPED_TRACE(before);
    const std::string text =
        std::string(before, 'a') + "\xE2\x80\xA8" + "'" + std::string(600, 'b') + "\xE2\x80\xA9";
    expect_both_ways(script_escaped_one_by_one(text),
                     [&](auto& serialize) { serialize.escape_script_string(text); });
  }
}

TEST(escape_script_string, converts_values_as_escape_does) {
  expect_both_ways("42 c false \\u003c <b>", [](auto& serialize) {
    serialize.escape_script_string(42u);
    serialize.text(" ");
    serialize.escape_script_string('c');
    serialize.text(" ");
    serialize.escape_script_string(false);
    serialize.text(" ");
    serialize.escape_script_string(std::string("<"));
    serialize.text(" ");
    serialize.escape_script_string(tamro::raw(std::string_view("<b>")));
  });
}

} // namespace

TEST(escape_url_component, keeps_the_unreserved_bytes_and_percent_encodes_every_other) {
  struct row {
    const char* name;
    std::string value;
    std::string expected;
  };
  // The percent sign is encoded too, so a value that is already percent-encoded gets encoded a
  // second time, unlike in a path. Quotes and angle brackets turn into "%XX", which leaves nothing
  // for HTML escaping to change.
  const row rows[] = {
      {"letters, digits and the four marks", "AZaz09-._~", "AZaz09-._~"},
      {"a value that would add a parameter and a fragment", "a&admin=1#x", "a%26admin%3D1%23x"},
      {"the bytes that end an attribute or a tag", "\"'<>", "%22%27%3C%3E"},
      {"a slash, a question mark, a colon and an at sign", "/?:@", "%2F%3F%3A%40"},
      {"blanks and controls", " \t\n\x01\x7f", "%20%09%0A%01%7F"},
      {"a percent sign", "100%", "100%25"},
      {"UTF-8", "\xC3\xA9", "%C3%A9"},
      {"an empty value", "", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    expect_both_ways(r.expected, [&](auto& serialize) { serialize.escape_url_component(r.value); });
  }
}

TEST(escape_url_path, html_escapes_and_percent_encodes_what_would_end_the_path_or_name_a_host) {
  struct row {
    const char* name;
    std::string value;
    std::string path;
    std::string after_slash;
  };
  // The last two columns differ in one row, the one with a leading slash: after a "/" in the
  // template, "/evil.example/x" would give "//evil.example/x", which names a host. A leading
  // backslash needs no such case, since it is encoded in both columns.
  const row rows[] = {
      {"a plain segment", "a-b.c", "a-b.c", "a-b.c"},
      {"slashes inside", "a/b/c", "a/b/c", "a/b/c"},
      {"a query and a fragment", "x?admin=1#top", "x%3Fadmin=1%23top", "x%3Fadmin=1%23top"},
      {"a backslash and blanks", "a\\b c\td\ne\ff\rg", "a%5Cb%20c%09d%0Ae%0Cf%0Dg",
       "a%5Cb%20c%09d%0Ae%0Cf%0Dg"},
      {"the five HTML bytes", "<\"&'>", "&lt;&quot;&amp;&#39;&gt;", "&lt;&quot;&amp;&#39;&gt;"},
      {"a leading slash, which would name a host", "/evil.example/x", "/evil.example/x", "%2Fevil.example/x"},
      {"a leading backslash", "\\evil.example", "%5Cevil.example", "%5Cevil.example"},
      {"percent signs stay", "%2e%2e", "%2e%2e", "%2e%2e"},
      {"an empty value", "", "", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    expect_both_ways(r.path, [&](auto& serialize) { serialize.escape_url_path(r.value); });
    expect_both_ways(r.after_slash, [&](auto& serialize) { serialize.escape_url_path_after_slash(r.value); });
  }
}

TEST(escape_url_path, encodes_only_the_first_slash_of_a_value_longer_than_a_piece_of_a_stream) {
  // The second slash stands at offset 1501, far beyond the first piece, so the special treatment
  // of a leading slash must be tied to the start of the value and not to the start of a piece.
  const std::string value = "/" + std::string(1500, 'a') + "/b?";
  expect_both_ways("%2F" + std::string(1500, 'a') + "/b%3F",
                   [&](auto& serialize) { serialize.escape_url_path_after_slash(value); });
  expect_both_ways(std::string(700, 'x') + "%2F",
                   [](auto& serialize) { serialize.escape_url_component(std::string(700, 'x') + "/"); });
}

// What the URL escapings must write, one byte at a time.
std::string percent_encoded(unsigned char byte) {
  constexpr char hex[] = "0123456789ABCDEF";
  // The braces make a std::string of three characters: 0x2f gives '%', '2' and 'F'.
  return {'%', hex[byte >> 4], hex[byte & 0xf]};
}

std::string url_component_one_by_one(std::string_view value) {
  std::string escaped;
  for (const char c : value) {
    // The set of kept bytes comes from the library's own is_url_unreserved, so this checks how
    // bytes are found and written, not which ones belong to the set; the literal rows of the test
    // above are what would notice a change to the set.
    escaped +=
        tamro::is_url_unreserved(c) ? std::string(1, c) : percent_encoded(static_cast<unsigned char>(c));
  }
  return escaped;
}

std::string url_path_one_by_one(std::string_view value, bool slash_first) {
  std::string escaped;
  for (std::size_t at = 0; at < value.size(); ++at) {
    const char c = value[at];
    // The slash counts at index 0 alone, so "//a" gives "%2F/a". The bytes encoded here and the
    // five HTML bytes do not overlap, so it makes no difference which of the two is asked first.
    const bool encoded = tamro::is_url_path_special(c) || (slash_first && at == 0 && c == '/');
    escaped += encoded ? percent_encoded(static_cast<unsigned char>(c))
                       : runtime_tests::escaped_one_by_one(std::string(1, c));
  }
  return escaped;
}

TEST(escape_url_component, writes_every_byte_as_one_at_a_time_would_in_the_blocks_of_every_kind) {
  std::string every_byte;
  for (int byte = 0; byte < 256; ++byte) {
    every_byte += static_cast<char>(byte);
  }
  std::mt19937 random(13);
  // The step grows with the size: by one up to 16, by two up to 32, by three from there, and so
  // on, which tries all the short sizes and keeps the number of long ones small.
  for (std::size_t size = 0; size <= 300; size += 1 + size / 16) {
    for (int round = 0; round < 8; ++round) {
      std::string value(size, 'a');
      for (char& c : value) {
        // Mostly kept bytes, as real values are, with any byte among them.
        c = random() % 4 == 0 ? every_byte[random() % every_byte.size()] : "aZ09-._~"[random() % 8];
      }
      SCOPED_TRACE(value);
      EXPECT_EQ(url_component_one_by_one(value), escaped_every_way<url_component_in>(value));
      EXPECT_EQ(url_path_one_by_one(value, false), escaped_every_way<url_path_in<false>>(value));
      // The slash is put in front because a random value seldom begins with one; a slash that the
      // value itself starts with is then second and must stay.
      EXPECT_EQ(url_path_one_by_one("/" + value, true), escaped_every_way<url_path_in<true>>("/" + value));
    }
  }
  EXPECT_EQ(url_component_one_by_one(every_byte), escaped_every_way<url_component_in>(every_byte));
  // The slash is byte 47 of this text and not its first, so it must stay even though the flag is
  // set.
  EXPECT_EQ(url_path_one_by_one(every_byte, true), escaped_every_way<url_path_in<true>>(every_byte));
}

TEST(escape_url_component, converts_values_as_escape_does) {
  expect_both_ways("42 -7 c true a/b", [](auto& serialize) {
    serialize.escape_url_component(42);
    serialize.text(" ");
    serialize.escape_url_path(-7L);
    serialize.text(" ");
    serialize.escape_url_component('c');
    serialize.text(" ");
    serialize.escape_url_path_after_slash(true);
    serialize.text(" ");
    // Raw keeps the slash, which this escaping would otherwise write as %2F.
    serialize.escape_url_component(tamro::raw("a/b"));
  });
}

TEST(escape_css, writes_values_strings_and_urls_of_css) {
  struct row {
    const char* name;
    std::string value;
    std::string as_value;
    std::string as_string;
    std::string as_url;
  };
  // The blank after a hex escape belongs to it: without it CSS would read "\23fff" as one longer
  // escape. As a plain value, text with a byte that is not allowed is replaced as a whole, not
  // escaped. As a URL, "red; background: url(x)" has a colon after an unknown scheme, so the
  // replacement URL appears, itself escaped for CSS, while "'</style>" has no scheme and is
  // escaped like a string.
  const row rows[] = {
      {"a length", "12px", "12px", "12px", "12px"},
      {"a colour and a list", "#fff, 10% a_b-c", "#fff, 10% a_b-c",
       "\\23 fff\\2c \\20 10\\25 \\20 a\\5f b\\2d c", "\\23 fff\\2c \\20 10\\25 \\20 a\\5f b\\2d c"},
      {"a declaration's end", "red; background: url(x)", "tamro-unsafe-value",
       "red\\3b \\20 background\\3a \\20 url\\28 x\\29 ", "about\\3a invalid\\23 tamro"},
      {"a quote and a tag's end", "'</style>", "tamro-unsafe-value", "\\27 \\3c \\2f style\\3e ",
       "\\27 \\3c \\2f style\\3e "},
      {"a control and a backslash", "\n\\", "tamro-unsafe-value", "\\a \\5c ", "\\a \\5c "},
      {"UTF-8", "\xC3\xA9t\xC3\xA9", "tamro-unsafe-value", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
      {"a script URL", "javascript:alert(1)", "tamro-unsafe-value", "javascript\\3a alert\\28 1\\29 ",
       "about\\3a invalid\\23 tamro"},
      {"an empty value", "", "", "", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    expect_both_ways(r.as_value, [&](auto& serialize) { serialize.escape_css_value(r.value); });
    expect_both_ways(r.as_string, [&](auto& serialize) { serialize.escape_css_string(r.value); });
    expect_both_ways(r.as_url, [&](auto& serialize) { serialize.escape_css_url(r.value); });
  }
  const std::string long_value(1000, 'a');
  // The byte that spoils the value is its last, at offset 1000, and still none of the letters
  // before it may appear, so the whole value has to be judged before anything is written to the
  // stream.
  expect_both_ways("tamro-unsafe-value",
                   [&](auto& serialize) { serialize.escape_css_value(long_value + ";"); });
}

TEST(escape_html_comment, writes_dashes_and_bangs_so_that_no_value_ends_a_comment) {
  // HTML does not decode character references inside a comment, so "&#45;" stays as text there and
  // cannot act as a dash of the closing "-->" or "--!>".
  expect_both_ways("&#45;&#45;&#33;&gt; a&lt;b &#45;&#45;&gt;",
                   [](auto& serialize) { serialize.escape_html_comment(std::string("--!> a<b -->")); });
}

TEST(escape_srcset_url, percent_encodes_whitespace_and_commas_and_replaces_unsafe_urls) {
  // In a srcset a comma separates the candidates and whitespace separates a URL from its
  // descriptor; left as they are, they would let this value add a second image, "evil.png 2x".
  expect_both_ways("/a%20b.png%2C%20evil.png%202x", [](auto& serialize) {
    serialize.escape_srcset_url(std::string("/a b.png, evil.png 2x"));
  });
  expect_both_ways("about:invalid#tamro",
                   [](auto& serialize) { serialize.escape_srcset_url(std::string("javascript:x")); });
  // Both escapings meet here: the ampersand becomes an HTML entity, the tab and the line feed
  // become "%09" and "%0A".
  expect_both_ways("a&amp;b%09%0A",
                   [](auto& serialize) { serialize.escape_srcset_url(std::string("a&b\t\n")); });
}
