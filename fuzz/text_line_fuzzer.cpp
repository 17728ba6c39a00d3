// Feeds arbitrary bytes to the text-line parser alone. The first byte picks
// the brace depth and the open class's depth; the rest is the line's text.
//
// The pieces of a parsed line, runs of text joined, must keep the segment rules (no
// empty text segment, trim_right only last, each command's position on its closing
// byte, balanced bodies), and writing its segments back as template text must parse
// to the same segments again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "reader/line_parsers.h"

namespace {

using tamro::segment_kind;
using tamro::fuzz::require;

// The opening of a command of this kind, as written in a template.
std::string_view opening_of(segment_kind kind) {
  switch (kind) {
  case segment_kind::escape: return "${";
  case segment_kind::raw: return "$raw{";
  case segment_kind::call: return "$call{";
  case segment_kind::trim_right: return "$|";
  default: return "";
  }
}

// One piece of the line with its text kept; adjacent runs of text joined into one.
struct segment {
  std::uint64_t position = 0;
  segment_kind kind = segment_kind::text;
  std::string text;
};

struct parsed_line {
  std::vector<segment> segments;
};

// Collects the pieces of a line, joining runs of literal text.
class segment_collector final : public tamro::piece_receiver {
public:
  explicit segment_collector(parsed_line& collected) : line(collected) {}
  void take_piece(const tamro::piece& found) override {
    if (found.kind == segment_kind::text && !line.segments.empty() &&
        line.segments.back().kind == segment_kind::text) {
      line.segments.back().text.append(found.text);
    } else {
      line.segments.push_back(segment{found.position, found.kind, std::string(found.text)});
    }
  }

private:
  parsed_line& line;
};

parsed_line parse_text_line(const tamro::reader_state& state, std::string_view text) {
  parsed_line line;
  segment_collector collect(line);
  tamro::parse_text_pieces(state, text, 0, collect);
  return line;
}

bool has_balanced_braces(std::string_view body) {
  std::uint64_t depth = 0;
  for (char c : body) {
    if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (depth == 0) {
        return false;
      }
      --depth;
    }
  }
  return depth == 0;
}

void check_segments(const parsed_line& line, std::string_view text) {
  std::uint64_t previous_end = 0;
  bool after_command = false;
  for (std::size_t i = 0; i < line.segments.size(); ++i) {
    const segment& s = line.segments[i];
    if (s.kind == segment_kind::text) {
      require(!s.text.empty(), "no empty text segment");
      require(i == 0 || line.segments[i - 1].kind != segment_kind::text,
              "two text segments are never adjacent");
      continue;
    }
    const std::string_view opening = opening_of(s.kind);
    require(s.position < text.size(), "a command's position lies in the text");
    require(!after_command || s.position > previous_end, "commands come in the order of the text");
    if (s.kind == segment_kind::trim_right) {
      require(i + 1 == line.segments.size(), "trim_right is only last");
      require(s.position == text.size() - 1 && text.substr(text.size() - 2) == "$|",
              "trim_right is the last two bytes");
      require(s.text.empty(), "trim_right has no text");
    } else {
      require(text[s.position] == '}', "a body ends at its closing brace");
      const std::size_t body_start = s.position - s.text.size();
      require(body_start >= opening.size() && text.substr(body_start, s.text.size()) == s.text,
              "a body is the text before its closing brace");
      require(text.substr(body_start - opening.size(), opening.size()) == opening,
              "a body follows its opening");
      require(has_balanced_braces(s.text), "a body's braces balance");
    }
    previous_end = s.position;
    after_command = true;
  }
}

// Writes segments back as template text, with "$" in literal text doubled.
std::string write_back(const parsed_line& line) {
  std::string text;
  for (const segment& s : line.segments) {
    if (s.kind == segment_kind::text) {
      for (char c : s.text) {
        text += c == '$' ? "$$" : std::string(1, c);
      }
    } else {
      text.append(opening_of(s.kind));
      if (s.kind != segment_kind::trim_right) {
        text.append(s.text).append("}");
      }
    }
  }
  return text;
}

bool same_segments(const parsed_line& a, const parsed_line& b) {
  if (a.segments.size() != b.segments.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.segments.size(); ++i) {
    if (a.segments[i].kind != b.segments[i].kind || a.segments[i].text != b.segments[i].text) {
      return false;
    }
  }
  return true;
}

bool is_text_line_message(std::string_view message, std::string_view text) {
  return tamro::fuzz::is_unknown_command_in(message, text) ||
         tamro::messages::is_one_of(message, tamro::messages::text_line_messages);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  tamro::reader_state context;
  context.curly_level = data[0] & 3;
  context.class_curly_level = (data[0] >> 2) & 3;
  context.class_open = (data[0] & 16) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool inside_body = context.curly_level > context.class_curly_level;
  parsed_line line;
  try {
    line = parse_text_line(context, text);
  } catch (const tamro::parse_error& error) {
    const std::string_view message = error.message();
    require(inside_body || message == "Unexpected text outside of member function",
            "text outside a member function body is refused first");
    require(is_text_line_message(message, text), "the error message is a text-line message");
    const std::string_view named = error.named();
    require(error.names_bytes() && named.data() >= text.data() &&
                named.data() + named.size() <= text.data() + text.size(),
            "the error names bytes of the text");
    return 0;
  }
  require(inside_body, "text is accepted only inside a member function body");
  require(!text.empty() || line.segments.empty(), "an empty text gives no segments");
  check_segments(line, text);
  const std::string written = write_back(line);
  require(same_segments(parse_text_line(context, written), line), "written-back text parses the same");
  return 0;
}
