// The C++ that clangd sees for a template: the editor's projection of its header,
// written by the tool's own writer with the data and serializer types bound, as a
// document beside the template that never touches the disk.
//
//   % // tamro: data site::post          (before the first class: every class's data type)
//   % // tamro: serializer site::out     (the serializer type of the file's classes)
//   $class page
//   % // tamro: data site::page_data     (inside a class: that class's own data type)
//
//   project_template(analysis, "file:///w/page.tpl")
//     -> uri "file:///w/page.tpl.h", the text clangd opens, and its source map
//   project_template(analysis, "file:///w/page.tpl", settings, "/w/build/tamro2cpp/app/page.h")
//     -> the same in the place of the header that the build writes, with the types of the settings
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "generator/generator.h"
#include "lsp/document_analysis.h"
#include "lsp/text_positions.h"

namespace tamro::lsp {

// The serializer type of the classes whose template names none: the runtime's HTML
// serializer over a string.
inline constexpr const char* default_serializer_type = "tamro::html_serializer<tamro::in_place_string>";

// What the editor's settings give the projection.
struct projection_settings {
  // The folder of compile_commands.json; empty: clangd's own search from each template's folder.
  std::string compile_commands_dir;
  // The data types of classes, by the name of their class directive, for the classes whose
  // template names none.
  std::map<std::string, std::string> data_types;
  // The serializer type of the templates that name none.
  std::string serializer_type = default_serializer_type;

  bool operator==(const projection_settings& other) const {
    return compile_commands_dir == other.compile_commands_dir && data_types == other.data_types &&
           serializer_type == other.serializer_type;
  }
  bool operator!=(const projection_settings& other) const { return !(*this == other); }
};

struct cpp_projection {
  // The header's place: that of the header the build writes, or beside the template, its name
  // with ".h" added.
  std::string uri;
  // The prefix and then the projection.
  std::string text;
  // Bytes before the projection: the include of the default serializer's header.
  std::size_t prefix_size = 0;
  // Offsets into the projection, which starts prefix_size bytes into the text.
  source_map map;
  // Where the text's lines start, so that a position as clangd counts it costs no pass over the text.
  std::vector<std::size_t> line_starts;
};

// A position in a projection's text, its column in clangd's units.
struct projection_position {
  std::size_t line = 0;
  std::uint32_t character = 0;
};

// Where a range of a projection's text lies in its template: an exact byte range of one
// line inside copied code, or else the whole line that produced the range's start.
struct template_range {
  // Counted from 0.
  std::size_t line = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
  bool whole_line = false;
};

// The data and serializer types that the template's "% // tamro: data TYPE" and
// "% // tamro: serializer TYPE" lines name: a data type before the first class directive
// for every class, inside a class for that class; the first serializer type for the file. The
// settings' types stand for those that the template does not name: a class takes the settings'
// data type only when the template names neither its own nor the file's.
editor_projection projection_types(const kept_lines& lines, const projection_settings& settings = {});

// The explicit instantiations that check the member functions of the template's bound classes,
// by the line (from 1) of the class directive at whose class end each is written: a class that uses no
// "child" stands for a page of its own, "page_t<tamro::terminal_t>", and then for its derived class in each
// parent of this template above it, "layout_t<page_t<tamro::terminal_t>>". A class that uses "child" is
// checked only through the classes of this template that derive from it, since its child is not known.
std::map<std::uint64_t, std::vector<std::string>> bound_instantiations(const document_analysis& analysis,
                                                                       const editor_projection& types);

// The projection of a valid template, at the header path when given (else beside the
// template), naming the bound classes of other templates by their derived class alone, with the
// explicit instantiations of its bound classes; nothing for one with a template error.
std::optional<cpp_projection> project_template(const document_analysis& analysis,
                                               const std::string& template_uri,
                                               const projection_settings& settings = {},
                                               const std::string& header_path = {},
                                               const std::set<std::string>& bound_classes = {});

// The classes that a valid template's projection binds to their types, each by its name and by
// its name qualified with the namespaces around it.
std::set<std::string> bound_class_names(const document_analysis& analysis,
                                        const projection_settings& settings);
// Whether a "%" line of the template includes a header of the file name ("layout.h" for
// '% #include "pages/layout.h"').
bool includes_file_named(const kept_lines& lines, const std::string& file_name);

// The byte offset in the projection's text of a position in it, as clangd counts.
std::size_t projection_offset(const cpp_projection& projection, std::uint64_t line, std::uint64_t column,
                              position_encoding encoding);
// The position in the projection of a template place (line from 0, byte column) inside code
// copied from the template; nothing for a place outside it.
std::optional<projection_position> projection_position_of(const cpp_projection& projection, std::size_t line,
                                                          std::size_t column, position_encoding encoding);
// The template place (line from 0, byte columns) of the text's bytes [begin, end) when they lie
// inside one piece of copied code; nothing for a range that touches generated code. An edit that
// clangd offers goes to the template only this way.
std::optional<line_span> template_span_of(const cpp_projection& projection, std::size_t begin,
                                          std::size_t end);
// The template range of the text's bytes [begin, end); the first line for the bytes that no
// template line produced (the prefix, the prologue, the epilogue).
template_range template_range_of(const cpp_projection& projection, std::size_t begin, std::size_t end);

} // namespace tamro::lsp
