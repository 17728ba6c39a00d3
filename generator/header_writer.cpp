// The header writer: the prologue, the walk over the lines and the escaping of
// string literals.
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <utility>

#include "generator/generator.h"
#include "generator/stream_bytes.h"

namespace tamro {

namespace {

// The letter after the backslash for each byte that a string literal cannot hold as
// itself; 0 for every byte that is copied. "?" is marked '?' here and escaped only
// after another "?".
constexpr std::array<char, 256> escape_letters = [] {
  std::array<char, 256> letters{};
  letters['\n'] = 'n';
  letters['\r'] = 'r';
  letters['\\'] = '\\';
  letters['"'] = '"';
  letters['?'] = '?';
  return letters;
}();

constexpr std::uint64_t every_byte(unsigned char c) { return 0x0101010101010101u * c; }

// True when one of the eight bytes of the word may need an escape: a word at a time
// skips the long runs of plain text between them.
inline bool may_need_escape(std::uint64_t word) {
  const auto holds = [word](unsigned char c) {
    const std::uint64_t x = word ^ every_byte(c);
    return (x - every_byte(1)) & ~x & every_byte(0x80);
  };
  return (holds('\n') | holds('\r') | holds('\\') | holds('"') | holds('?')) != 0;
}

} // namespace

namespace {

// Writes the bytes from p to stop, escaped, to out; gives the end of what it wrote.
char* escape_bytes(char* out, std::string_view text, const char* p, const char* const stop) {
  for (; p != stop; ++p) {
    const char letter = escape_letters[static_cast<unsigned char>(*p)];
    if (letter == 0 || (letter == '?' && (p == text.data() || p[-1] != '?'))) {
      *out++ = *p;
      continue;
    }
    *out++ = '\\';
    *out++ = letter;
  }
  return out;
}

// Writes the escaped text to a place with room for twice its size; gives the end of what it wrote.
char* escape_into(char* out, std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if (!may_need_escape(word)) {
      std::memcpy(out, p, sizeof word);
      out += sizeof word;
    } else {
      // A word that holds a byte to escape goes a byte at a time, once.
      out = escape_bytes(out, text, p, p + sizeof word);
    }
    p += sizeof word;
  }
  if (p != end && text.size() >= 8) {
    // The last word of the text, which overlaps bytes already written: when none of it
    // needs an escape, those were written as themselves, and writing it again over them
    // adds the last bytes.
    const auto left = static_cast<std::size_t>(end - p);
    std::uint64_t word;
    std::memcpy(&word, end - sizeof word, sizeof word);
    if (!may_need_escape(word)) {
      std::memcpy(out - (sizeof word - left), end - sizeof word, sizeof word);
      return out + left;
    }
  }
  return escape_bytes(out, text, p, end);
}

} // namespace

void write_escaped(std::ostream& out, std::string_view text) { write_escaped(out, *out.rdbuf(), text); }

void write_escaped(std::ostream& out, std::streambuf& buffer, std::string_view text) {
  // Straight into the stream's buffer when even an escape of every byte would fit.
  char* const next = put_area::next(buffer);
  if (text.size() <= (1u << 29) &&
      2 * text.size() <= static_cast<std::size_t>(put_area::end(buffer) - next)) {
    put_area::advance(buffer, static_cast<int>(escape_into(next, text) - next));
    return;
  }
  // Unescaped runs go out in one write each.
  const char* run = text.data();
  const char* const end = run + text.size();
  const char* p = run;
  while (p != end) {
    if (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      if (!may_need_escape(word)) {
        p += 8;
        continue;
      }
    }
    const char letter = escape_letters[static_cast<unsigned char>(*p)];
    // A "?" right after another could start a trigraph ("??/" is a backslash where
    // trigraphs are on), so it is written as "\?", which means "?" everywhere.
    if (letter == 0 || (letter == '?' && (p == text.data() || p[-1] != '?'))) {
      ++p;
      continue;
    }
    const char escape[] = {'\\', letter};
    put_bytes(out, buffer, run, static_cast<std::size_t>(p - run));
    put_bytes(out, buffer, escape, 2);
    run = ++p;
  }
  put_bytes(out, buffer, run, static_cast<std::size_t>(end - run));
}

void write_header(parse_context& context, const template_lines& lines) {
  header_writer writer(context);
  writer.write_prologue();
  std::uint64_t n = 1;
  for (const template_line& line : lines) {
    writer.write_line(n++, line);
  }
  writer.write_epilogue();
}

void write_header(parse_context& context, line_source& source) {
  header_writer writer(context);
  writer.write_prologue();
  read_lines(context, source, writer);
  writer.write_epilogue();
}

void header_writer::cpp_line(std::uint64_t, std::string_view blanks, std::string_view rest, std::uint64_t) {
  end_waiting_text_line(false);
  write(blanks);
  write(rest);
  write("\n");
}

void header_writer::member_line(std::uint64_t n, member_info&& info, std::uint64_t) {
  end_waiting_text_line(false);
  write_member(n, current_class.name, std::move(info));
}

void header_writer::other_line(std::uint64_t n, const template_line& line) {
  end_waiting_text_line(false);
  write_line(n, line);
}

void header_writer::write_epilogue() {
  end_waiting_text_line(false);
  write("\n");
}

void header_writer::write_line(std::uint64_t n, const template_line& line) {
  switch (line.kind) {
  case line_kind::none: write("\n"); break;
  case line_kind::cpp:
    write(line.segments.front().text);
    write("\n");
    break;
  case line_kind::text: write_text_line(line); break;
  case line_kind::class_begin:
    current_class = line.class_info();
    write_class_begin(n, current_class);
    break;
  case line_kind::class_end: write_class_end(n, current_class.name); break;
  case line_kind::member: write_member(n, current_class.name, line.member_info()); break;
  }
}

header_writer::header_writer(parse_context& context)
    : context(context), out(context.output), buffer(*context.output.rdbuf()) {}

void header_writer::write_line_directive(std::uint64_t n) {
  if (context.line_directives) {
    char digits[32] = "#line ";
    const std::to_chars_result end = std::to_chars(digits + 6, digits + sizeof digits, n);
    write(std::string_view(digits, static_cast<std::size_t>(end.ptr - digits)));
  }
}

void header_writer::write_prologue() {
  write("// generated by tamro2cpp\n#pragma once\n");
  if (context.report_exceptions) {
    write("#include <exception>\n");
  }
  write("#include <tamro/raw_type.h>\n#include <tamro/terminal.h>\n\n");
  if (context.line_directives) {
    write("#line 1 \"");
    write_escaped(context.filename);
    write("\"\n");
  }
}

} // namespace tamro
