// Reading a document with the tool's reader, and the views the editor asks of it.
#include "lsp/document_analysis.h"

#include <algorithm>
#include <array>
#include <sstream>
#include <streambuf>

#include "generator/generator.h"

namespace tamro::lsp {

namespace {

bool is_name_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         byte >= 0x80;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

void apply(parse_context& context, const analysis_options& options) {
  context.strict = options.strict;
  context.report_exceptions = options.report_exceptions;
  context.line_directives = options.line_directives;
  context.html = options.html;
}

// The byte range of a name in a line, searched from a position on; the whole line
// start when it is not found.
line_span span_of(std::size_t line, std::string_view text, std::string_view name, std::size_t from = 0) {
  const std::size_t at = name.empty() ? std::string_view::npos : text.find(name, std::min(from, text.size()));
  if (at == std::string_view::npos) {
    return line_span{line, 0, 0};
  }
  return line_span{line, at, at + name.size()};
}

// Where the directive's keyword ends in a directive line ("$class", "$member").
std::size_t after_keyword(std::string_view text, std::string_view keyword) {
  const std::size_t at = text.find(keyword);
  return at == std::string_view::npos ? 0 : at + keyword.size();
}

// The namespace name that a C++ line opens with "namespace NAME {", when it opens one.
std::optional<std::string> opened_namespace(std::string_view code) {
  for (std::size_t at = code.find("namespace"); at != std::string_view::npos;
       at = code.find("namespace", at + 1)) {
    if (at > 0 && is_name_byte(code[at - 1])) {
      continue;
    }
    std::size_t i = at + 9;
    if (i < code.size() && is_name_byte(code[i])) {
      continue;
    }
    while (i < code.size() && is_blank(code[i])) {
      ++i;
    }
    const std::size_t name_begin = i;
    while (i < code.size() && (is_name_byte(code[i]) || code[i] == ':')) {
      ++i;
    }
    std::string name(code.substr(name_begin, i - name_begin));
    while (i < code.size() && is_blank(code[i])) {
      ++i;
    }
    if (i < code.size() && code[i] == '{') {
      return name;
    }
  }
  return std::nullopt;
}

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

std::string_view strip_global(std::string_view name) {
  while (name.substr(0, 2) == "::") {
    name.remove_prefix(2);
  }
  return name;
}

bool ends_with_scope(std::string_view name, std::string_view scope) {
  if (scope.empty()) {
    return true;
  }
  if (name == scope) {
    return true;
  }
  return name.size() > scope.size() + 2 && name.substr(name.size() - scope.size()) == scope &&
         name.substr(name.size() - scope.size() - 2, 2) == "::";
}

} // namespace

document_analysis::document_analysis(std::string text, std::string name, analysis_options options)
    : text_(std::move(text)), index(text_), options_(options), filename(std::move(name)) {
  read(this->filename);
}

void document_analysis::read(std::string_view name) {
  std::ostringstream unused;
  {
    line_source source(text_);
    parse_context context(unused, std::string(name));
    apply(context, options_);
    memory = std::make_unique<std::pmr::monotonic_buffer_resource>();
    context.record_memory = memory.get();
    try {
      lines_ = read_lines(context, source);
      return;
    } catch (const parse_error& error) {
      problem_ = template_problem{context.line_number, error.message()};
    }
  }
  // The lines before the error still give an outline while the template is being typed.
  memory = std::make_unique<std::pmr::monotonic_buffer_resource>();
  lines_ = template_lines(memory.get());
  line_source source(text_);
  parse_context context(unused, std::string(name));
  apply(context, options_);
  context.record_memory = memory.get();
  while (source.next_line(context.line)) {
    ++context.line_number;
    try {
      parsed_line parsed = parse_line(context);
      update_context(context, parsed);
      lines_.push_back(finish_line(context, std::move(parsed)));
    } catch (const parse_error&) {
      break;
    }
  }
}

std::vector<std::string> document_analysis::namespaces() const {
  std::vector<std::string> result;
  result.reserve(lines_.size());
  std::vector<std::pair<std::string, std::uint64_t>> scopes;
  std::string current;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const template_line& line = lines_[i];
    if (line.kind == line_kind::cpp) {
      while (!scopes.empty() && scopes.back().second > line.curly_level) {
        scopes.pop_back();
      }
      if (auto name = opened_namespace(line.segments.front().text)) {
        scopes.emplace_back(std::move(*name), line.curly_level);
      }
      current = join(scopes);
    }
    result.push_back(current);
  }
  return result;
}

std::vector<template_symbol> document_analysis::symbols() const {
  std::vector<template_symbol> classes;
  template_symbol* open_class = nullptr;
  std::uint64_t class_depth = 0;
  // The member function being read, with the depth its head was written at.
  // Its index among the open class's children, or no_function.
  constexpr std::size_t no_function = std::size_t(-1);
  std::size_t open_function = no_function;
  std::uint64_t function_depth = 0;
  std::uint64_t depth = 0;
  const auto close_function = [&](std::size_t last) {
    if (open_class && open_function != no_function) {
      open_class->children[open_function].last_line = last;
    }
    open_function = no_function;
  };
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const template_line& line = lines_[i];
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
      symbol.name_span = span_of(i, text, info.name, after_keyword(text, "class"));
      classes.push_back(std::move(symbol));
      open_class = &classes.back();
      class_depth = line.curly_level;
      break;
    }
    case line_kind::class_end:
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
        symbol.name_span =
            span_of(i, text, info.name, span_of(i, text, info.class_name, after_keyword(text, "member")).end);
        open_class->children.push_back(std::move(symbol));
      }
      break;
    case line_kind::cpp:
      if (!open_class) {
        break;
      }
      if (open_function != no_function && depth <= function_depth) {
        close_function(i);
      }
      if (open_function == no_function && depth_before == class_depth && depth > depth_before) {
        template_symbol symbol;
        symbol.what = template_symbol::kind::function;
        symbol.first_line = symbol.last_line = i;
        if (auto name = function_name_in(text)) {
          symbol.name = std::string(text.substr(name->first, name->second - name->first));
          symbol.name_span = line_span{i, name->first, name->second};
        } else {
          // No name to be found: the head itself stands for it.
          std::string_view head = text;
          while (!head.empty() && (is_blank(head.front()) || head.front() == '%')) {
            head.remove_prefix(1);
          }
          while (!head.empty() && (is_blank(head.back()) || head.back() == '{' || head.back() == '\r')) {
            head.remove_suffix(1);
          }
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
  if (!lines_.empty()) {
    close_function(lines_.size() - 1);
    if (open_class) {
      open_class->last_line = lines_.size() - 1;
    }
  }
  return classes;
}

std::vector<fold> document_analysis::folds() const {
  std::vector<fold> result;
  std::vector<std::size_t> open_braces;
  std::optional<std::size_t> open_class;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const template_line& line = lines_[i];
    switch (line.kind) {
    case line_kind::cpp:
      for (char c : line.segments.front().text) {
        if (c == '{') {
          open_braces.push_back(i);
        } else if (c == '}' && !open_braces.empty()) {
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
  std::sort(result.begin(), result.end(), [](const fold& a, const fold& b) {
    return a.first_line < b.first_line || (a.first_line == b.first_line && a.last_line > b.last_line);
  });
  return result;
}

std::optional<std::string> document_analysis::generated_code(std::size_t line) const {
  if (problem_ || line >= lines_.size()) {
    return std::nullopt;
  }
  const template_line& target = lines_[line];
  if (target.kind == line_kind::none || target.kind == line_kind::cpp) {
    return std::nullopt;
  }
  std::ostringstream out;
  parse_context context(out, filename);
  apply(context, options_);
  header_writer writer(context);
  // What the header writer carries from line to line: the open class and, for
  // members, the aliases that the class has declared already. The lines since
  // the latest class directive are written again to a scratch output for it.
  std::size_t class_line = line;
  while (class_line > 0 && lines_[class_line - 1].kind != line_kind::class_begin) {
    --class_line;
  }
  const bool has_class = class_line > 0;
  const class_info no_class;
  const class_info& current = has_class ? lines_[class_line - 1].class_info() : no_class;
  switch (target.kind) {
  case line_kind::text: writer.write_text_line(target); break;
  case line_kind::class_begin: writer.write_class_begin(line + 1, target.class_info()); break;
  case line_kind::class_end: writer.write_class_end(line + 1, current.name); break;
  case line_kind::member:
    if (has_class) {
      writer.write_class_begin(class_line, current);
    }
    for (std::size_t i = class_line; i < line; ++i) {
      if (lines_[i].kind == line_kind::member) {
        writer.write_member(i + 1, current.name, lines_[i].member_info());
      }
    }
    out.str(std::string());
    writer.write_member(line + 1, current.name, target.member_info());
    break;
  default: break;
  }
  out.flush();
  return out.str();
}

std::vector<class_definition> document_analysis::classes() const {
  std::vector<class_definition> result;
  std::vector<std::string> scopes;
  bool scopes_known = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind != line_kind::class_begin) {
      continue;
    }
    if (!scopes_known) {
      scopes = namespaces();
      scopes_known = true;
    }
    const std::string_view text = index.line(i);
    const std::string& name = lines_[i].class_info().name;
    result.push_back(class_definition{name, scopes[i], span_of(i, text, name, after_keyword(text, "class"))});
  }
  return result;
}

std::optional<class_reference> document_analysis::reference_at(std::size_t line, std::size_t column) const {
  if (line >= lines_.size()) {
    return std::nullopt;
  }
  const template_line& target = lines_[line];
  const std::string_view text = index.line(line);
  std::string name;
  line_span span;
  if (target.kind == line_kind::class_begin && !target.class_info().parent_name.empty()) {
    name = target.class_info().parent_name;
    const std::size_t at = text.rfind(name);
    span = line_span{line, at == std::string_view::npos ? 0 : at,
                     at == std::string_view::npos ? 0 : at + name.size()};
  } else if (target.kind == line_kind::member) {
    name = target.member_info().class_name;
    span = span_of(line, text, name, after_keyword(text, "member"));
  } else {
    return std::nullopt;
  }
  if (column < span.begin || column > span.end) {
    return std::nullopt;
  }
  return class_reference{std::move(name), namespaces()[line], span};
}

std::vector<std::size_t> best_definitions(const class_reference& reference,
                                          const std::vector<class_definition>& candidates) {
  const bool global = reference.name.substr(0, 2) == "::";
  const std::string_view name = strip_global(reference.name);
  const std::size_t last_colon = name.rfind("::");
  const std::string_view last = last_colon == std::string_view::npos ? name : name.substr(last_colon + 2);
  const std::string_view qualifier =
      last_colon == std::string_view::npos ? std::string_view() : name.substr(0, last_colon);
  // The namespaces that lookup from the site would try, innermost first.
  std::vector<std::string> lookup;
  if (!global) {
    std::string scope = reference.site_namespace;
    while (true) {
      lookup.push_back(scope.empty()       ? std::string(qualifier)
                       : qualifier.empty() ? scope
                                           : scope + "::" + std::string(qualifier));
      if (scope.empty()) {
        break;
      }
      const std::size_t cut = scope.rfind("::");
      scope = cut == std::string::npos ? std::string() : scope.substr(0, cut);
    }
  } else {
    lookup.push_back(std::string(qualifier));
  }
  // Higher is better: found by lookup from the site (the inner the better), then a
  // namespace that ends with the qualifier, then the bare name anywhere.
  std::vector<std::size_t> best;
  std::size_t best_score = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const class_definition& candidate = candidates[i];
    if (candidate.name != last) {
      continue;
    }
    std::size_t score = 1;
    const auto found = std::find(lookup.begin(), lookup.end(), candidate.enclosing_namespace);
    if (found != lookup.end()) {
      score = 3 + static_cast<std::size_t>(lookup.end() - found);
    } else if (!qualifier.empty() && ends_with_scope(candidate.enclosing_namespace, qualifier)) {
      score = 2;
    }
    if (score > best_score) {
      best.clear();
      best_score = score;
    }
    if (score == best_score) {
      best.push_back(i);
    }
  }
  return best;
}

std::optional<std::pair<std::size_t, std::size_t>> function_name_in(std::string_view line) {
  static constexpr std::array<std::string_view, 9> not_names = {
      "if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "noexcept"};
  const std::size_t paren = line.find('(');
  if (paren == std::string_view::npos) {
    return std::nullopt;
  }
  // An operator's name runs up to the parenthesis of its parameters.
  for (std::size_t at = line.find("operator"); at != std::string_view::npos && at < paren;
       at = line.find("operator", at + 1)) {
    if (at > 0 && is_name_byte(line[at - 1])) {
      continue;
    }
    std::size_t begin = at;
    while (begin >= 2 && line[begin - 1] == ':' && line[begin - 2] == ':') {
      begin -= 2;
      while (begin > 0 && is_name_byte(line[begin - 1])) {
        --begin;
      }
    }
    std::size_t end = at + 8;
    while (end < line.size() && is_blank(line[end])) {
      ++end;
    }
    if (line.substr(end, 2) == "()") {
      end += 2;
    } else {
      end = paren;
    }
    while (end > at + 8 && is_blank(line[end - 1])) {
      --end;
    }
    return std::make_pair(begin, end);
  }
  std::size_t end = paren;
  while (end > 0 && is_blank(line[end - 1])) {
    --end;
  }
  std::size_t begin = end;
  while (begin > 0 && (is_name_byte(line[begin - 1]) || line[begin - 1] == ':' || line[begin - 1] == '~')) {
    --begin;
  }
  while (begin < end && line[begin] == ':') {
    ++begin;
  }
  const std::string_view name = line.substr(begin, end - begin);
  if (name.empty() || (name[0] >= '0' && name[0] <= '9') ||
      std::find(not_names.begin(), not_names.end(), name) != not_names.end()) {
    return std::nullopt;
  }
  return std::make_pair(begin, end);
}

} // namespace tamro::lsp
