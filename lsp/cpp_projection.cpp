/*
 * Turns an analysed template into the C++ text that clangd reads, and converts places between that
 * text and the template in both directions. The type bindings are settled first from the
 * template's comment lines and the settings; they decide which explicit instantiations are listed,
 * and both go to the writer together. The writer's output, its source map, the size of the prefix
 * before it and the table of line starts are stored in one projection, and the position functions
 * at the end need these to agree. Map offsets start after the prefix and map lines count from 1,
 * while callers use offsets into the whole text and lines from 0, so each crossing adds or
 * subtracts both.
 */
#include "lsp/cpp_projection.h"

#include <algorithm>
#include <sstream>
#include <string_view>

#include "lsp/text_positions.h"

namespace tamro::lsp {

namespace {

// The type that a "// tamro: KEY TYPE" comment names, blanks around it dropped.
std::optional<std::string> named_type(std::string_view code, std::string_view key) {
  // "\r" counts as a blank so that the carriage return of a CRLF line end cannot become the last
  // byte of the type.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!code.empty() && blank(code.front())) {
    code.remove_prefix(1);
  }
  while (!code.empty() && blank(code.back())) {
    code.remove_suffix(1);
  }
  // Drops the word and the blanks after it from the front of code, or leaves code as it is and
  // gives false. No blank is required after the word, so "//tamro:data T" is read like "// tamro:
  // data T".
  const auto skip = [&](std::string_view word) {
    if (code.substr(0, word.size()) != word) {
      return false;
    }
    code.remove_prefix(word.size());
    while (!code.empty() && blank(code.front())) {
      code.remove_prefix(1);
    }
    return true;
  };
  if (!skip("//") || !skip("tamro:")) {
    return std::nullopt;
  }
  // The key must end at a blank: for "data", the rest "data site::post" passes, "database x" fails
  // at the "b", and a bare "data" fails on its size, which also keeps the index in range.
  if (code.substr(0, key.size()) != key || code.size() == key.size() || !blank(code[key.size()])) {
    return std::nullopt;
  }
  skip(key);
  if (code.empty()) {
    return std::nullopt;
  }
  return std::string(code);
}

// Whether a line names "child" as a word of its own: the derived class that a class calls.
bool names_child(std::string_view line) {
  // Each occurrence is tested, since an early one may be part of a longer name: in "children
  // child" the match at 0 is followed by "r", and the one at 9 is the word.
  for (std::size_t at = line.find("child"); at != std::string_view::npos; at = line.find("child", at + 1)) {
    const bool starts = at == 0 || !is_name_byte(line[at - 1]);
    const bool ends = at + 5 == line.size() || !is_name_byte(line[at + 5]);
    if (starts && ends) {
      return true;
    }
  }
  return false;
}

// The line of the text that starts at the offset, without its "\n".
std::string_view line_at(const cpp_projection& projection, std::size_t start) {
  // The result is a view into projection.text, valid only while that text lives unchanged. The
  // last line has no "\n"; find then gives npos and substr takes the rest.
  const std::string_view rest = std::string_view(projection.text).substr(start);
  return rest.substr(0, rest.find('\n'));
}

} // namespace

editor_projection projection_types(const kept_lines& lines, const projection_settings& settings) {
  editor_projection types;
  std::optional<std::string> file_serializer;
  std::optional<std::string> class_name;
  // Stays true once a class has begun, so a data line between two classes or after the last one
  // binds nothing: it is neither inside a class nor before the first.
  bool class_seen = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const kept_line& line = lines[i];
    if (line.kind == line_kind::class_begin) {
      class_name = line.class_info().name;
      class_seen = true;
    } else if (line.kind == line_kind::class_end) {
      class_name.reset();
    } else if (line.kind == line_kind::cpp) {
      if (auto type = named_type(line.code, "data")) {
        if (class_name) {
          // A later data line of the same class replaces an earlier one, unlike the serializer,
          // where the first stays.
          types.data_types[*class_name] = *type;
        } else if (!class_seen) {
          types.data_type = *type;
        }
      } else if (auto serializer = named_type(line.code, "serializer")) {
        // The projection binds one serializer type for the whole file: the first named.
        if (!file_serializer) {
          file_serializer = *serializer;
        }
      }
    }
  }
  // A data type for the whole file already binds each class, so the settings' types are added only
  // without one. A map's insert leaves existing keys alone, which is what lets the template's own
  // types win.
  if (types.data_type.empty()) {
    // The template's own lines win; the settings bind the classes that they leave unbound.
    types.data_types.insert(settings.data_types.begin(), settings.data_types.end());
  }
  // Three steps of precedence: the template's first serializer line, then a non-empty setting,
  // then the default.
  types.serializer_type = file_serializer.value_or(
      settings.serializer_type.empty() ? std::string(default_serializer_type) : settings.serializer_type);
  return types;
}

std::map<std::uint64_t, std::vector<std::string>> bound_instantiations(const document_analysis& analysis,
                                                                       const editor_projection& types) {
  struct known_class {
    // Points into the definitions vector below, which must outlive the entries and not change
    // while they are used.
    const class_definition* definition;
    std::string parent;
    bool uses_child = false;
  };
  const std::vector<class_definition> definitions = analysis.classes();
  const kept_lines& lines = analysis.lines();
  std::vector<known_class> known;
  for (const class_definition& definition : definitions) {
    const std::size_t first = definition.name_span.line;
    known_class entry{&definition, lines[first].class_info().parent_name};
    // Reads from the class directive up to the line before the class end. The whole text of each
    // line is searched, so the word "child" in markup or in a comment counts as a use too.
    for (std::size_t i = first; i < lines.size() && (i == first || lines[i].kind != line_kind::class_end);
         ++i) {
      entry.uses_child = entry.uses_child || names_child(analysis.lines_of_text().line(i));
    }
    known.push_back(std::move(entry));
  }
  const auto bound = [&](const std::string& name) {
    return types.data_types.count(name) > 0 || !types.data_type.empty();
  };
  // The parent of the class in this template: declared before it, in the same namespace.
  const auto parent_of = [&](const known_class& child) -> const known_class* {
    for (const known_class& other : known) {
      if (other.definition->name == child.parent &&
          other.definition->enclosing_namespace == child.definition->enclosing_namespace &&
          other.definition->name_span.line < child.definition->name_span.line) {
        return &other;
      }
    }
    return nullptr;
  };
  std::map<std::uint64_t, std::vector<std::string>> result;
  // Each bound class without "child" is the innermost type of its own chain. The parents wrapped
  // around it may use "child"; this is how their code gets a concrete derived class.
  for (const known_class& leaf : known) {
    if (!bound(leaf.definition->name) || leaf.uses_child) {
      continue;
    }
    // The span counts lines from 0 and the result's keys count from 1.
    std::vector<std::string>& listed = result[leaf.definition->name_span.line + 1];
    std::string type = leaf.definition->name + "_t<tamro::terminal_t>";
    listed.push_back(type);
    // Each parent once, so that a class named its own parent ends the chain.
    std::set<const known_class*> seen{&leaf};
    // Climbs until a parent is missing or unbound; bound classes above an unbound one are not
    // reached. For page under layout under base, all bound, page's list is
    // page_t<tamro::terminal_t>, then layout_t<page_t<tamro::terminal_t>>, then
    // base_t<layout_t<page_t<tamro::terminal_t>>>.
    for (const known_class* parent = parent_of(leaf);
         parent && bound(parent->definition->name) && seen.insert(parent).second;
         parent = parent_of(*parent)) {
      type = parent->definition->name + "_t<" + type + ">";
      listed.push_back(type);
    }
  }
  return result;
}

std::optional<cpp_projection> project_template(const document_analysis& analysis,
                                               const std::string& template_uri,
                                               const projection_settings& settings,
                                               const std::string& header_path,
                                               const std::set<std::string>& bound_classes) {
  if (analysis.problem()) {
    return std::nullopt;
  }
  editor_projection types = projection_types(analysis.lines(), settings);
  types.bound_classes = bound_classes;
  types.instantiations = bound_instantiations(analysis, types);
  cpp_projection projection;
  projection.uri = file_uri_of(header_path.empty() ? file_path_of(template_uri) + ".h" : header_path);
  std::ostringstream text;
  // Only the exact default type gets its include; with another serializer the prefix is empty and
  // its size is 0.
  if (types.serializer_type == default_serializer_type) {
    text << "#include <tamro/html_serializer.h>\n";
  }
  // Must be measured after the include and before translate writes to the same stream: the map's
  // offsets count from this point.
  projection.prefix_size = text.str().size();
  try {
    translate(analysis.options(), template_input::of_text(analysis.text()),
              header_output{text, true, &projection.map, &types});
  } catch (const parse_error&) {
    // Text written before the error is dropped with the local projection, so a caller gets a whole
    // projection or nothing.
    return std::nullopt;
  }
  projection.text = text.str();
  // The starts are strictly increasing and begin with 0, as the binary search in
  // projection_position_of needs. "a\nb\n" gives 0, 2 and 4, the last being the empty line at the
  // end of the text.
  projection.line_starts.push_back(0);
  for (std::size_t at = projection.text.find('\n'); at != std::string::npos;
       at = projection.text.find('\n', at + 1)) {
    projection.line_starts.push_back(at + 1);
  }
  return projection;
}

std::set<std::string> bound_class_names(const document_analysis& analysis,
                                        const projection_settings& settings) {
  std::set<std::string> names;
  if (analysis.problem()) {
    return names;
  }
  const editor_projection types = projection_types(analysis.lines(), settings);
  for (const class_definition& definition : analysis.classes()) {
    // Without a type for the whole file, a class counts only when the template or the settings
    // name one for it.
    if (types.data_type.empty() && types.data_types.count(definition.name) == 0) {
      continue;
    }
    // A class page in namespace site is entered as "page", "site::page" and "::site::page", so a
    // lookup matches whichever way it is written; at file scope only "page" is entered.
    names.insert(definition.name);
    if (!definition.enclosing_namespace.empty()) {
      names.insert(definition.enclosing_namespace + "::" + definition.name);
      names.insert("::" + definition.enclosing_namespace + "::" + definition.name);
    }
  }
  return names;
}

bool includes_file_named(const kept_lines& lines, const std::string& file_name) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind != line_kind::cpp) {
      continue;
    }
    std::string_view code = lines[i].code;
    const std::size_t hash = code.find_first_not_of(" \t");
    if (hash == std::string_view::npos || code[hash] != '#') {
      continue;
    }
    code.remove_prefix(hash + 1);
    // Blanks may stand between "#" and "include". With nothing but blanks left, find gives npos,
    // and min cuts it to the size, since removing more than the view holds is undefined.
    code.remove_prefix(std::min(code.size(), code.find_first_not_of(" \t")));
    if (code.substr(0, 7) != "include") {
      continue;
    }
    const std::size_t open = code.find_first_of("\"<");
    // When no opening mark is found, npos is passed on as it is: open + 1 would wrap to 0 and
    // search from the start.
    const std::size_t close = open == std::string_view::npos ? open : code.find_first_of("\">", open + 1);
    if (close == std::string_view::npos) {
      continue;
    }
    const std::string_view named = code.substr(open + 1, close - open - 1);
    // Only the part after the last "/" is compared: "pages/layout.h" has it at 5 and leaves
    // "layout.h". Headers of the same name in different folders therefore match alike.
    const std::size_t slash = named.find_last_of('/');
    if (named.substr(slash == std::string_view::npos ? 0 : slash + 1) == file_name) {
      return true;
    }
  }
  return false;
}

std::size_t projection_offset(const cpp_projection& projection, std::uint64_t line, std::uint64_t column,
                              position_encoding encoding) {
  // A line past the end gives the end of the text instead of an index outside line_starts.
  if (line >= projection.line_starts.size()) {
    return projection.text.size();
  }
  const std::size_t start = projection.line_starts[static_cast<std::size_t>(line)];
  return start + byte_offset_of(line_at(projection, start), column, encoding);
}

std::optional<projection_position> projection_position_of(const cpp_projection& projection, std::size_t line,
                                                          std::size_t column, position_encoding encoding) {
  const std::optional<std::uint64_t> found = projection.map.offset_of(line + 1, column);
  // The empty check protects std::prev below, which needs at least one start at or before the
  // offset.
  if (!found || projection.line_starts.empty()) {
    return std::nullopt;
  }
  const std::size_t offset = projection.prefix_size + static_cast<std::size_t>(*found);
  // Finds the first line that starts after the offset; the one before it holds the offset. With
  // starts 0, 10 and 25, offset 12 finds index 2, so the line is 1 and the column 2 bytes in,
  // before conversion to the encoding's units.
  const auto next = std::upper_bound(projection.line_starts.begin(), projection.line_starts.end(), offset);
  const std::size_t start = *std::prev(next);
  return projection_position{static_cast<std::size_t>(next - projection.line_starts.begin()) - 1,
                             column_of(line_at(projection, start), offset - start, encoding)};
}

std::optional<line_span> template_span_of(const cpp_projection& projection, std::size_t begin,
                                          std::size_t end) {
  // Both subtractions of the prefix below are unsigned and would wrap for a begin inside the
  // prefix; a reversed range is refused as well.
  if (begin < projection.prefix_size || end < begin) {
    return std::nullopt;
  }
  const source_map::copied_piece* piece =
      projection.map.piece_of(begin - projection.prefix_size, end - projection.prefix_size);
  if (!piece) {
    return std::nullopt;
  }
  const auto column = [&](std::size_t offset) {
    // Copied code keeps its bytes, so the distance into the piece is also the distance from its
    // column. With a prefix of 40 and a piece at header offset 100 and column 2, text offset 145
    // is column 2 + 5 = 7.
    return piece->column + static_cast<std::size_t>(offset - projection.prefix_size - piece->header_offset);
  };
  return line_span{static_cast<std::size_t>(piece->line - 1), column(begin), column(end)};
}

template_range template_range_of(const cpp_projection& projection, std::size_t begin, std::size_t end) {
  const auto locate = [&](std::size_t offset) -> std::optional<source_map::place> {
    if (offset < projection.prefix_size) {
      return std::nullopt;
    }
    return projection.map.locate(offset - projection.prefix_size);
  };
  const std::optional<source_map::place> first = locate(begin);
  if (!first) {
    return template_range{0, 0, 0, true};
  }
  const std::size_t line = static_cast<std::size_t>(first->line - 1);
  if (!first->exact) {
    return template_range{line, 0, 0, true};
  }
  // The range ends in the same copied line, or it is cut at the end of what was copied there.
  std::size_t last_column = first->column;
  // Goes byte by byte and stops at the first one that is generated, from another line or not next
  // to the last. Where template_span_of refuses such a range, this one shortens it.
  for (std::size_t offset = begin + 1; offset < end; ++offset) {
    const std::optional<source_map::place> next = locate(offset);
    if (!next || !next->exact || next->line != first->line || next->column != last_column + 1) {
      break;
    }
    last_column = next->column;
  }
  // The end is exclusive: a last copied byte at column 6 gives 7. An empty range keeps its start
  // as its end.
  return template_range{line, first->column, end > begin ? last_column + 1 : first->column, false};
}

} // namespace tamro::lsp
