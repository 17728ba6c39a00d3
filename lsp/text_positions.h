// Positions in a document: the protocol counts lines from 0 and columns in
// UTF-16 code units (or bytes, when the client agrees to UTF-8); the template
// reader counts lines from 1 and sees bytes.
//
//   line_index index("a\nb\n");        // three lines: "a", "b" and an empty one
//   index.line(1)                      -> "b"
//   column_of("\xc3\xa9x", 2, utf16)    -> 1 (the two bytes of U+00E9 are one unit)
//   file_path_of("file:///a%20b/t.tpl") -> "/a b/t.tpl" ("A:\\b\\t.tpl" for file:///a:/b/t.tpl on Windows)
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tamro::lsp {

enum class position_encoding { utf16, utf8 };

// Where the lines of a text start. Lines end at "\n" only, as the reader's do,
// so a final "\n" is followed by one more, empty, line. The start of every
// sixteenth line is kept, so that the index of a text of empty lines stays
// smaller than the text; a line is found from the kept start before it.
class line_index {
public:
  explicit line_index(std::string_view text);

  std::size_t size() const { return count; }
  // The line without its "\n"; empty past the end.
  std::string_view line(std::size_t index) const;

private:
  static constexpr std::size_t stride = 16;

  std::string_view text;
  std::size_t count = 1;
  // The starts of lines 0, 16, 32 and so on.
  std::vector<std::size_t> starts;
};

// The column, in the encoding's units, of the byte offset within the line.
// Bytes that do not form UTF-8 count one unit each.
std::uint32_t column_of(std::string_view line, std::size_t byte_offset, position_encoding encoding);
// The byte offset within the line of a column; the line's length past its end.
std::size_t byte_offset_of(std::string_view line, std::uint64_t column, position_encoding encoding);

// The one replacement that turns a text into another: the range of the old text between the
// two texts' common prefix and suffix (lines from 0, columns in the encoding's units, never
// inside a UTF-8 sequence) and the new bytes that take its place.
struct text_replacement {
  std::uint64_t start_line = 0;
  std::uint64_t start_column = 0;
  std::uint64_t end_line = 0;
  std::uint64_t end_column = 0;
  std::string text;
};
text_replacement replacement_between(std::string_view before, std::string_view after,
                                     position_encoding encoding);

// How local paths are written: "/x/y.tpl", or "C:\x\y.tpl" and "\\server\share\y.tpl".
enum class path_style { posix, windows };
#ifdef _WIN32
inline constexpr path_style native_path_style = path_style::windows;
#else
inline constexpr path_style native_path_style = path_style::posix;
#endif

// The local path of a "file:" URI, percent escapes decoded; other URIs are given back unchanged.
// In the Windows style "file:///c%3A/x/y.tpl" is "C:\x\y.tpl": the drive letter in capitals,
// whatever its case in the URI, and "file://server/share/y.tpl" is "\\server\share\y.tpl".
std::string file_path_of(std::string_view uri, path_style style = native_path_style);
// The "file:" URI of an absolute local path.
std::string file_uri_of(std::string_view path, path_style style = native_path_style);
// Whether two URIs name the same file: the same text, or "file:" URIs of the same local path,
// which on Windows is compared without regard to case ("file:///C:/x" and "file:///c%3A/X").
bool same_file_uri(std::string_view one, std::string_view other, path_style style = native_path_style);

// The path of a UTF-8 file name, and the UTF-8 name of a path. From C++20 on, UTF-8 strings of
// the library are of char8_t.
inline std::filesystem::path path_of_name(const std::string& name) {
#ifdef __cpp_lib_char8_t
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
#else
  return std::filesystem::u8path(name);
#endif
}
inline std::string name_of_path(const std::filesystem::path& path) {
#ifdef __cpp_lib_char8_t
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
#else
  return path.u8string();
#endif
}

} // namespace tamro::lsp
