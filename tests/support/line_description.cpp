// Prints what the reader hands on in the compact form that the tests compare against.
#include "tests/support/line_description.h"

#include <cstdio>

namespace tamro::test {

namespace {

// A kind without a case, such as segment_kind::code, falls out of the switch and is shown by its
// number.
std::string describe_piece_kind(segment_kind kind) {
  switch (kind) {
  case segment_kind::text: return "text";
  case segment_kind::trim_right: return "trim_right";
  case segment_kind::escape: return "escape";
  case segment_kind::raw: return "raw";
  case segment_kind::call: return "call";
  }
  return "segment_kind(" + std::to_string(static_cast<std::uint32_t>(kind)) + ")";
}

} // namespace

std::string quote(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    // Where char is signed, a byte such as 0xE9 would be negative, so the range test and %02X use
    // the unsigned value.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
    case '\n': quoted += "\\n"; break;
    case '\r': quoted += "\\r"; break;
    case '\t': quoted += "\\t"; break;
    case '\\': quoted += "\\\\"; break;
    case '"': quoted += "\\\""; break;
    default:
      if (byte < 0x20 || byte >= 0x7F) {
        // Room for a backslash, x, two hex digits and the terminating null.
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", byte);
        quoted += hex;
      } else {
        quoted += c;
      }
    }
  }
  return quoted + "\"";
}

std::string describe_piece(const piece& found) {
  std::string description = "[" + describe_piece_kind(found.kind);
  if (found.position != 0) {
    description += "@" + std::to_string(found.position);
  }
  // A trim_right without text prints as [trim_right], while other kinds show even an empty text as
  // "".
  if (found.kind != segment_kind::trim_right || !found.text.empty()) {
    description += " " + quote(found.text);
  }
  return description + "]";
}

void piece_description::take_piece(const piece& found) {
  if (found.kind == segment_kind::text) {
    // An empty piece of text shows only where it stands alone.
    if (!in_run && (!found.text.empty() || described.empty())) {
      in_run = true;
      run.clear();
    }
    run.append(found.text);
    return;
  }
  // Another kind of piece ends the run, so "Hel" and "lo" before an escape give one [text
  // "Hello"]. The joined piece has position 0 and shows no "@N".
  if (in_run) {
    described += describe_piece(piece{0, segment_kind::text, run});
    in_run = false;
  }
  described += describe_piece(found);
}

// Adds the open run to the result without closing it, so more pieces can still follow.
std::string piece_description::text() const {
  return in_run ? described + describe_piece(piece{0, segment_kind::text, run}) : described;
}

void line_description::begin(std::uint64_t n, std::string_view kind, std::uint64_t depth) {
  number = n;
  // Taken before anything is appended, so that last_line can cut the description from here.
  last_begin = described.size();
  described.append(kind).append("@").append(std::to_string(depth));
}

void line_description::text_line_begins(std::uint64_t n, std::uint64_t depth, std::string_view) {
  begin(n, "text", depth);
  // One object serves every text line, so the pieces of the line before must be dropped.
  pieces = piece_description();
}

void line_description::take_piece(const piece& found) { pieces.take_piece(found); }

// The pieces are joined only here, because a run of text may stay open until the line ends.
void line_description::text_line_ends() { described += " " + pieces.text() + "\n"; }

void line_description::cpp_line(std::uint64_t n, std::uint64_t depth, std::string_view blanks,
                                std::string_view rest) {
  begin(n, "cpp", depth);
  described += " [code " + quote(std::string(blanks).append(rest)) + "]\n";
}

void line_description::class_begin_line(std::uint64_t n, std::uint64_t depth, class_info&& info) {
  begin(n, "class_begin", depth);
  described += " class " + quote(info.name);
  if (!info.parent_name.empty()) {
    described += " : " + quote(info.parent_name);
  }
  described += "\n";
}

void line_description::class_end_line(std::uint64_t n, std::uint64_t depth) {
  begin(n, "class_end", depth);
  described += "\n";
}

void line_description::member_line(std::uint64_t n, std::uint64_t depth, member_directive&& info) {
  begin(n, "member", depth);
  described += " member " + quote(info.class_name) + " " + quote(info.name) + "\n";
}

void line_description::blank_line(std::uint64_t n, std::uint64_t depth) {
  begin(n, "none", depth);
  described += "\n";
}

// Gives an empty string before the first line. The line end is checked for because a text line has
// none until text_line_ends.
std::string line_description::last_line() const {
  std::string line = described.substr(last_begin);
  if (!line.empty() && line.back() == '\n') {
    line.pop_back();
  }
  return line;
}

} // namespace tamro::test
