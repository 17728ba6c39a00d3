// The server's own completion, which needs no clangd: what may follow at a position of a
// template by the template language's rules and the classes it knows.
#include <algorithm>
#include <memory>
#include <set>

#include "lsp/json_fields.h"
#include "lsp/language_server.h"

namespace tamro::lsp {

using nlohmann::json;

namespace {

// The protocol's CompletionItemKind values.
constexpr int method_item = 2;
constexpr int class_item = 7;
constexpr int keyword_item = 14;
// The protocol's InsertTextFormat for snippets.
constexpr int snippet_format = 2;
// How many parents a chain of classes is followed through, at most.
constexpr std::size_t longest_chain = 64;
// Larger templates are not read a second time for a completion request, which would take
// a noticeable part of a second.
constexpr std::size_t largest_repaired_template = std::size_t{1} << 20;

// A class that completion may name or follow, with where it is declared.
struct known_class {
  class_definition definition;
  class_outline outline;
  // The file's name, for the item's detail.
  std::string file;
  bool in_this_document = false;
};

std::string file_name_of(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether a name declared in the scope is found unqualified from the site's namespace.
bool visible_from(const std::string& site, const std::string& scope) {
  return scope.empty() || site == scope || site.compare(0, scope.size() + 2, scope + "::") == 0;
}

// The document's text with one line emptied: the line being typed is often what the
// template's error is on, and the rest of the template is read as if it were blank.
std::string without_line(const document_analysis& analysis, std::size_t line) {
  const std::string& text = analysis.text();
  const std::string_view cut = analysis.lines_of_text().line(line);
  const auto begin = static_cast<std::size_t>(cut.data() - text.data());
  return text.substr(0, begin) + text.substr(begin + cut.size());
}

// A class name or a function name to offer, with its detail.
struct choice {
  std::string label;
  std::string detail;
};

// The classes to name where the typed word stands, in a document whose classes from the
// line on (and the one at the excluded line) are left out: qualified as typed, and where
// the site's namespace does not see them unqualified.
std::vector<choice> class_choices(const std::vector<known_class>& known, const std::string& site,
                                  std::string_view typed, std::size_t line, std::size_t excluded) {
  const bool global = typed.substr(0, 2) == "::";
  const bool qualified = typed.find("::") != std::string_view::npos;
  std::vector<choice> result;
  std::set<std::string> labels;
  for (const known_class& candidate : known) {
    const class_definition& definition = candidate.definition;
    if (definition.name.empty() || (candidate.in_this_document && (definition.name_span.line >= line ||
                                                                   definition.name_span.line == excluded))) {
      continue;
    }
    const std::string& scope = definition.enclosing_namespace;
    const std::string full = scope.empty() ? definition.name : scope + "::" + definition.name;
    std::string label = global                                    ? "::" + full
                        : qualified || !visible_from(site, scope) ? full
                                                                  : definition.name;
    if (labels.insert(label).second) {
      result.push_back(choice{std::move(label), full + " in " + candidate.file});
    }
  }
  return result;
}

// The member functions that a call may name through child (every function of the chain
// from the class at the line on, which a derived class may declare again) or through
// parent (those of the parents), each with the class that declares it.
std::vector<choice> function_choices(const std::vector<known_class>& known, std::size_t class_line,
                                     bool through_child) {
  std::vector<const known_class*> chain;
  for (const known_class& candidate : known) {
    if (candidate.in_this_document && candidate.definition.name_span.line == class_line) {
      chain.push_back(&candidate);
      break;
    }
  }
  if (chain.empty()) {
    return {};
  }
  std::vector<class_definition> definitions;
  definitions.reserve(known.size());
  for (const known_class& candidate : known) {
    definitions.push_back(candidate.definition);
  }
  while (chain.size() < longest_chain && !chain.back()->outline.parent_name.empty()) {
    const class_reference parent{
        chain.back()->outline.parent_name, chain.back()->definition.enclosing_namespace, {}};
    const std::vector<std::size_t> best = best_definitions(parent, definitions);
    if (best.empty() || std::find(chain.begin(), chain.end(), &known[best.front()]) != chain.end()) {
      break;
    }
    chain.push_back(&known[best.front()]);
  }
  std::vector<choice> result;
  std::set<std::string> names;
  for (std::size_t i = through_child ? 0 : 1; i < chain.size(); ++i) {
    for (const std::string& name : chain[i]->outline.functions) {
      if (names.insert(name).second) {
        result.push_back(choice{name, chain[i]->definition.name});
      }
    }
  }
  return result;
}

} // namespace

json language_server::template_completion(const open_document& doc, const json& position) {
  const std::uint64_t line_number = index_member(position, "line");
  const line_index& lines = doc.analysis->lines_of_text();
  if (line_number >= lines.size()) {
    return json::array();
  }
  const auto line = static_cast<std::size_t>(line_number);
  const std::string_view text = lines.line(line);
  const std::size_t column = std::min(positions.byte_column(lines, position), text.size());
  const line_state state = state_before(doc.analysis->lines(), line, doc.analysis->options().strict);
  const completion_context context = find_completion_context(text, column, state);
  if (context.what == completion_context::kind::nothing) {
    return json::array();
  }
  const json range = positions.range(lines, line_span{line, context.word_begin, column});
  json items = json::array();
  const auto add = [&](const std::string& label, int kind, const std::string& detail,
                       const std::string& new_text, bool snippet) {
    json item{{"label", label},
              {"kind", kind},
              {"detail", detail},
              {"textEdit", {{"range", range}, {"newText", new_text}}}};
    if (snippet) {
      item["insertTextFormat"] = snippet_format;
    }
    items.push_back(std::move(item));
  };

  if (context.what == completion_context::kind::keywords) {
    for (const template_keyword* keyword : context.keywords) {
      add(std::string(keyword->label), keyword_item, std::string(keyword->detail),
          std::string(snippet_completion ? keyword->snippet : keyword->text), snippet_completion);
    }
    return items;
  }

  // The document as read, or read again without the line being typed when the template's
  // error is on that line, so that the functions declared after it are known too.
  std::unique_ptr<document_analysis> repaired;
  const bool calls = context.what == completion_context::kind::child_function ||
                     context.what == completion_context::kind::parent_function;
  if (calls) {
    if (!state.known || !state.class_open()) {
      return items;
    }
    const auto& problem = doc.analysis->problem();
    if (problem && problem->line_number == line_number + 1 &&
        doc.analysis->text().size() <= largest_repaired_template) {
      repaired = std::make_unique<document_analysis>(
          without_line(*doc.analysis, line), doc.analysis->options().source_name, doc.analysis->options());
    }
  }
  const document_analysis& own = repaired ? *repaired : *doc.analysis;

  // Every class known: this document's, the other open documents' and those of the
  // template files under the workspace folders.
  std::vector<known_class> known;
  const auto add_classes = [&](const document_analysis& analysis, const std::string& path, bool here) {
    std::vector<class_definition> definitions = analysis.classes();
    std::vector<class_outline> outlines = class_outlines(analysis);
    for (std::size_t i = 0; i < definitions.size() && i < outlines.size(); ++i) {
      known.push_back(
          known_class{std::move(definitions[i]), std::move(outlines[i]), file_name_of(path), here});
    }
  };
  add_classes(own, file_path_of(doc.uri), true);
  for (const auto& [uri, other] : documents) {
    if (uri != doc.uri) {
      add_classes(*other.analysis, file_path_of(uri), false);
    }
  }
  for (const auto& [path, entry] : workspace.scan(documents, options_, positions)) {
    for (std::size_t i = 0; i < entry.classes.size() && i < entry.outlines.size(); ++i) {
      known.push_back(known_class{entry.classes[i], entry.outlines[i], file_name_of(path), false});
    }
  }

  std::vector<choice> choices;
  if (!calls) {
    const std::vector<std::string> scopes = own.namespaces();
    const std::string site = line > 0 && line <= scopes.size() ? scopes[line - 1] : std::string();
    // A class of this document is named only above the line: a parent or a member's class
    // must be declared before the class that uses it, and a class is not its own member.
    const bool member = context.what == completion_context::kind::member_class && state.class_open();
    choices = class_choices(known, site, text.substr(context.word_begin, column - context.word_begin), line,
                            member ? state.class_line : line);
  } else {
    choices =
        function_choices(known, state.class_line, context.what == completion_context::kind::child_function);
  }
  for (const choice& found : choices) {
    add(found.label, calls ? method_item : class_item, found.detail, found.label, false);
  }
  return items;
}

} // namespace tamro::lsp
