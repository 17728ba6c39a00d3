// Reading a document with the tool's reader, and the views the editor asks of it.
#include "lsp/document_analysis.h"

#include <algorithm>
#include <sstream>

#include "generator/generator.h"
#include "html/html.h"
#include "lsp/template_options.h"

namespace tamro::lsp {

namespace {

// Keeps every line that the reader hands on, as the analysis needs it.
class line_keeper final : public line_handler {
public:
  // Holds a reference into which the lines are appended as they are read, so whatever was read
  // before an exception stays with the caller.
  explicit line_keeper(kept_lines& kept) : lines(kept) {}

  // The record goes in before the pieces of the line are read, so an error inside the line finds
  // it already there. The flag marks that record as open until text_line_ends, and
  // drop_unfinished_line relies on it.
  void text_line_begins(std::uint64_t, std::uint64_t depth, std::string_view) override {
    lines.push_back(kept_line{line_kind::text, depth, {}, {}, {}});
    text_line_open = true;
  }
  // The pieces of a text line are not kept; generated_code runs the translation again when the
  // output of a line is wanted.
  void take_piece(const piece&) override {}
  void text_line_ends() override { text_line_open = false; }
  // Blanks and rest arrive as two views and are joined into one owned string, indentation
  // included.
  void cpp_line(std::uint64_t, std::uint64_t depth, std::string_view blanks, std::string_view rest) override {
    std::string code;
    code.reserve(blanks.size() + rest.size());
    code.append(blanks).append(rest);
    lines.push_back(kept_line{line_kind::cpp, depth, std::move(code), {}, {}});
  }
  void class_begin_line(std::uint64_t, std::uint64_t depth, class_info&& info) override {
    lines.push_back(kept_line{line_kind::class_begin, depth, {}, std::move(info), {}});
  }
  void class_end_line(std::uint64_t, std::uint64_t depth) override {
    lines.push_back(kept_line{line_kind::class_end, depth, {}, {}, {}});
  }
  // Unlike a class directive, which is moved in whole, a member directive is reduced to its
  // member_info before it is kept.
  void member_line(std::uint64_t, std::uint64_t depth, member_directive&& directive) override {
    kept_line member{line_kind::member, depth, {}, {}, {}};
    member.member_arguments = member_info_of(directive);
    lines.push_back(std::move(member));
  }
  void blank_line(std::uint64_t, std::uint64_t depth) override {
    lines.push_back(kept_line{line_kind::none, depth, {}, {}, {}});
  }

  // Drops a text line that an error cut short.
  void drop_unfinished_line() {
    // Lines of the other kinds are pushed whole in a single call, so just a text line can be left
    // half read. If the line had joined a run, pop_back takes that one line off and leaves the
    // rest of the run.
    if (text_line_open) {
      lines.pop_back();
      text_line_open = false;
    }
  }

private:
  kept_lines& lines;
  bool text_line_open = false;
};

// The byte range of a name of a directive that begins at the column of the line.
line_span span_at(std::size_t line, std::size_t column, std::string_view name) {
  // The end is exclusive: a name of four bytes at column 7 gives the range 7 to 11. An empty name
  // gives an empty range at the column.
  return line_span{line, column, column + name.size()};
}

// Joins the open scopes from outermost to innermost. A scope with an empty name adds nothing, so
// "a", "" and "b" give "a::b"; it still has its place in the stack, where its depth counts.
std::string join(const std::vector<std::pair<std::string, std::uint64_t>>& scopes) {
  std::string joined;
  for (const auto& scope : scopes) {
    if (scope.first.empty()) {
      continue;
    }
    if (!joined.empty()) {
      joined += "::";
    }
    joined += scope.first;
  }
  return joined;
}

} // namespace

// Finds the run by binary search: the last record whose first line is not after i. With starts 0,
// 3, 4 and i = 2, upper_bound stops at index 1, and one back is record 0. The caller must keep i
// below size(); a larger i would quietly give the last record, and an empty container has none to
// give.
const kept_line& kept_lines::operator[](std::size_t i) const {
  const auto run = std::upper_bound(starts.begin(), starts.end(), i) - starts.begin() - 1;
  return records[static_cast<std::size_t>(run)];
}

void kept_lines::push_back(kept_line line) {
  const bool plain = line.kind == line_kind::text || line.kind == line_kind::none;
  // Text and blank lines carry no data besides kind and depth, so a line equal in both to the last
  // record needs no record of its own. Three text lines at depth 1 make one record and raise count
  // by 3.
  if (plain && !records.empty() && records.back().kind == line.kind &&
      records.back().curly_level == line.curly_level) {
    ++count;
    return;
  }
  // The old count is the index of the new line, so it becomes the start of the record before it is
  // raised.
  starts.push_back(count++);
  records.push_back(std::move(line));
}

void kept_lines::pop_back() {
  // After the decrement, count is the index of the removed line. Its record goes only if it starts
  // there: with starts 0 and 3, going from 4 lines to 3 drops the second record, while going from
  // 5 to 4 just shortens it. There must be at least one line.
  if (starts.back() == --count) {
    starts.pop_back();
    records.pop_back();
  }
}

translation_options editor_options() {
  translation_options options;
  options.strict = true;
  return options;
}

// The index is built from the member text_, not from the parameter, which has been moved from by
// then. This depends on text_ being declared before index in the class.
document_analysis::document_analysis(std::string text, std::string filename, translation_options options)
    : text_(std::move(text)), index(text_), options_(std::move(options)) {
  // Replaces any source name that came with the options. This and the HTML choice must be settled
  // before read(), which passes options_ to the reader.
  options_.source_name = std::move(filename);
  // A template that says "% // tamro: html" is read as HTML whatever the settings say.
  options_.html = options_.html || declares_html(text_);
  read();
}

void document_analysis::read() {
  line_source source(text_);
  line_keeper keep(lines_);
  try {
    // The reader drives keep, which fills lines_ as it goes. A parse_error ends the reading and
    // becomes problem_; any other exception leaves the constructor.
    read_template(options_, source, keep);
  } catch (const parse_error& error) {
    problem_ = template_problem{error.line_number(), error.message(), error.column(), error.end_column()};
    // The lines before the error still give an outline while the template is being
    // typed; a line that the error cut short is not one of them.
    keep.drop_unfinished_line();
  }
}

// Gives one entry for each kept line, so callers can index the result by line number. The stack
// pairs a namespace name with the brace depth after the line that opened it.
std::vector<std::string> document_analysis::namespaces() const {
  std::vector<std::string> result;
  result.reserve(lines_.size());
  std::vector<std::pair<std::string, std::uint64_t>> scopes;
  std::string current;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const kept_line& line = lines_[i];
    if (line.kind == line_kind::cpp) {
      // A scope ends once the depth falls below the one stored with it. A namespace opened from
      // depth 0 is stored with 1; the brace that brings the depth back to 0 pops it, so the
      // closing line already counts as outside. Popping comes before the push so that a new
      // namespace is not nested in one that has ended.
      while (!scopes.empty() && scopes.back().second > line.curly_level) {
        scopes.pop_back();
      }
      if (auto name = opened_namespace(line.code)) {
        scopes.emplace_back(std::move(*name), line.curly_level);
      }
      current = join(scopes);
    }
    result.push_back(current);
  }
  return result;
}

// Walks the lines once with at most one class and one function open. Functions are recognised by
// brace depth alone: a C++ line that raises the depth from that of the class starts one, and the
// line that brings it back ends it.
std::vector<template_symbol> document_analysis::symbols() const {
  std::vector<template_symbol> classes;
  template_symbol* open_class = nullptr;
  std::uint64_t class_depth = 0;
  // The member function being read, with the depth its head was written at.
  // Its index among the open class's children, or no_function.
  constexpr std::size_t no_function = std::size_t(-1);
  // An index and not a pointer, because adding to children may move its elements.
  std::size_t open_function = no_function;
  std::uint64_t function_depth = 0;
  std::uint64_t depth = 0;
  // Sets the last line of the open function, if there is one, and forgets it. It must run while
  // open_class still points at the class that owns the function.
  const auto close_function = [&](std::size_t last) {
    if (open_class && open_function != no_function) {
      open_class->children[open_function].last_line = last;
    }
    open_function = no_function;
  };
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const kept_line& line = lines_[i];
    // The raw line, not line.code: name offsets found in it are then columns of the document,
    // which line.code, lacking the "%", would not give.
    const std::string_view text = index.line(i);
    const std::uint64_t depth_before = depth;
    depth = line.curly_level;
    switch (line.kind) {
    case line_kind::class_begin: {
      close_function(i > 0 ? i - 1 : 0);
      if (open_class) {
        open_class->last_line = i > 0 ? i - 1 : 0;
      }
      const class_info& info = line.class_info();
      template_symbol symbol;
      symbol.what = template_symbol::kind::class_;
      symbol.name = info.name.empty() ? std::string("(class)") : info.name;
      symbol.detail = info.parent_name.empty() ? std::string() : ": " + info.parent_name;
      symbol.first_line = symbol.last_line = i;
      symbol.name_span = span_at(i, info.name_column, info.name);
      classes.push_back(std::move(symbol));
      // The push may have moved the earlier classes, so the pointer is taken anew from the vector
      // after it.
      open_class = &classes.back();
      class_depth = line.curly_level;
      break;
    }
    case line_kind::class_end:
      // A function still open at the class end is closed on the line before, so its range stays
      // inside the class body.
      close_function(i > 0 ? i - 1 : 0);
      if (open_class) {
        open_class->last_line = i;
      }
      open_class = nullptr;
      break;
    case line_kind::member:
      if (open_class) {
        const member_info& info = line.member_info();
        template_symbol symbol;
        symbol.what = template_symbol::kind::member;
        symbol.name = info.name;
        symbol.detail = info.class_name;
        symbol.first_line = symbol.last_line = i;
        symbol.name_span = span_at(i, info.name_column, info.name);
        open_class->children.push_back(std::move(symbol));
      }
      break;
    case line_kind::cpp:
      if (!open_class) {
        break;
      }
      // The line with the closing brace belongs to the function. In a class at depth 1, a head
      // goes from 1 to 2, an inner block from 2 to 3 and back, and the line that returns to 1
      // closes the function.
      if (open_function != no_function && depth <= function_depth) {
        close_function(i);
      }
      // The depth before the line must be that of the class, which keeps nested blocks from being
      // taken for functions. A body opened and closed on one line leaves the depth unchanged and
      // adds no entry.
      if (open_function == no_function && depth_before == class_depth && depth > depth_before) {
        template_symbol symbol;
        symbol.what = template_symbol::kind::function;
        symbol.first_line = symbol.last_line = i;
        if (auto name = function_name_in(text)) {
          symbol.name = std::string(text.substr(name->first, name->second - name->first));
          symbol.name_span = line_span{i, name->first, name->second};
        } else {
          // No name to be found: the head itself, the code of the line, stands for it.
          std::string_view head = line.code;
          while (!head.empty() && is_blank(head.front())) {
            head.remove_prefix(1);
          }
          while (!head.empty() && (is_blank(head.back()) || head.back() == '{' || head.back() == '\r')) {
            head.remove_suffix(1);
          }
          // At most 80 bytes of the head are shown. A line with nothing but a brace has been
          // stripped to nothing, and the brace then stands in so that the name is not empty.
          symbol.name = head.empty() ? std::string("{") : std::string(head.substr(0, 80));
          symbol.name_span = line_span{i, 0, 0};
        }
        open_class->children.push_back(std::move(symbol));
        open_function = open_class->children.size() - 1;
        function_depth = depth_before;
      }
      break;
    default: break;
    }
  }
  // Whatever is still open at the end, as while a template is being typed, runs to the last line
  // read. The check for no lines keeps size() - 1 from wrapping.
  if (!lines_.empty()) {
    close_function(lines_.size() - 1);
    if (open_class) {
      open_class->last_line = lines_.size() - 1;
    }
  }
  return classes;
}

// Pairs braces with a stack of the lines they open on, across all C++ lines. Classes are tracked
// apart, so a brace left open in a class does not disturb the fold of the class.
std::vector<fold> document_analysis::folds() const {
  std::vector<fold> result;
  std::vector<std::size_t> open_braces;
  std::optional<std::size_t> open_class;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const kept_line& line = lines_[i];
    switch (line.kind) {
    case line_kind::cpp:
      for (char c : line.code) {
        if (c == '{') {
          open_braces.push_back(i);
        } else if (c == '}' && !open_braces.empty()) {
          // A pair on one line has nothing to fold, but it is still popped so that outer braces
          // keep their match. A closing brace with no open one is skipped.
          if (open_braces.back() < i) {
            result.push_back(fold{open_braces.back(), i});
          }
          open_braces.pop_back();
        }
      }
      break;
    case line_kind::class_begin: open_class = i; break;
    case line_kind::class_end:
      if (open_class && *open_class < i) {
        result.push_back(fold{*open_class, i});
      }
      open_class.reset();
      break;
    default: break;
    }
  }
  // Blocks are found in the order they close, inner before outer. Sorting puts them in document
  // order, and of two that start on the same line the longer comes first: 2 to 9, then 2 to 5.
  std::sort(result.begin(), result.end(), [](const fold& a, const fold& b) {
    return a.first_line < b.first_line || (a.first_line == b.first_line && a.last_line > b.last_line);
  });
  return result;
}

// Translates the whole template again on each call that gets past the checks, and cuts out the
// bytes that the source map gives for the line.
std::optional<std::string> document_analysis::generated_code(std::size_t line) const {
  if (problem_ || line >= lines_.size()) {
    return std::nullopt;
  }
  const line_kind kind = lines_[line].kind;
  if (kind == line_kind::none || kind == line_kind::cpp) {
    return std::nullopt;
  }
  // The bytes of the header that the line produced, as the tool writes them.
  std::ostringstream header;
  source_map map;
  translate(options_, template_input::of_text(text_), header_output{header, true, &map});
  // The map is filled by the translation, so its length is checked separately from that of lines_.
  if (line >= map.lines.size()) {
    return std::nullopt;
  }
  const source_map::line_range range = map.lines[line];
  // The header is in memory, so its offsets fit a size.
  return header.str().substr(static_cast<std::size_t>(range.begin),
                             static_cast<std::size_t>(range.end - range.begin));
}

std::vector<class_definition> document_analysis::classes() const {
  std::vector<class_definition> result;
  std::vector<std::string> scopes;
  bool scopes_known = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind != line_kind::class_begin) {
      continue;
    }
    // The namespaces take a walk over all lines, so they are worked out at the first class and a
    // document without classes never pays for them.
    if (!scopes_known) {
      scopes = namespaces();
      scopes_known = true;
    }
    const std::string& name = lines_[i].class_info().name;
    result.push_back(class_definition{name, scopes[i], span_at(i, lines_[i].class_info().name_column, name)});
  }
  return result;
}

// Looks at the class name of a parent clause or member directive on the line, and gives nothing
// when the line has none or the column is off it.
std::optional<class_reference> document_analysis::reference_at(std::size_t line, std::size_t column) const {
  if (line >= lines_.size()) {
    return std::nullopt;
  }
  const kept_line& target = lines_[line];
  std::string name;
  line_span span;
  if (target.kind == line_kind::class_begin && !target.class_info().parent_name.empty()) {
    name = target.class_info().parent_name;
    span = span_at(line, target.class_info().parent_column, name);
  } else if (target.kind == line_kind::member) {
    name = target.member_info().class_name;
    span = span_at(line, target.member_info().class_name_column, name);
  } else {
    return std::nullopt;
  }
  // The end column is accepted too, so a cursor right after the last letter still counts as on the
  // name: for a name from 7 to 11, columns 7 to 11 all match.
  if (column < span.begin || column > span.end) {
    return std::nullopt;
  }
  return class_reference{std::move(name), namespaces()[line], span};
}

std::vector<class_reference> document_analysis::references() const {
  std::vector<class_reference> result;
  std::vector<std::string> scopes;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const kept_line& line = lines_[i];
    const bool parent = line.kind == line_kind::class_begin && !line.class_info().parent_name.empty();
    if (!parent && line.kind != line_kind::member) {
      continue;
    }
    // Empty means not yet worked out. The result of namespaces() has an entry for each line and
    // there is at least this one, so it is filled no more than once.
    if (scopes.empty()) {
      scopes = namespaces();
    }
    if (parent) {
      const std::string& name = line.class_info().parent_name;
      result.push_back(class_reference{name, scopes[i], span_at(i, line.class_info().parent_column, name)});
    } else {
      const std::string& name = line.member_info().class_name;
      result.push_back(
          class_reference{name, scopes[i], span_at(i, line.member_info().class_name_column, name)});
    }
  }
  return result;
}

} // namespace tamro::lsp
