// The options that a template is checked with: the build's list, or the template's own line.
#include "lsp/template_options.h"

#include <nlohmann/json.hpp>

#include "lsp/compile_database.h"

namespace tamro::lsp {

namespace {

// Collects whether a C++ line holds "// tamro: html"; takes nothing else.
class html_line_finder final : public line_handler {
public:
  void text_line_begins(std::uint64_t, std::uint64_t, std::string_view) override {}
  void take_piece(const piece&) override {}
  void text_line_ends() override {}
  // Strips the marker word by word from the front of rest, so the blanks between the words are
  // optional: "//tamro:html" counts as well.
  void cpp_line(std::uint64_t, std::uint64_t, std::string_view, std::string_view rest) override {
    std::string_view code = rest;
    const auto skip = [&code](std::string_view word) {
      while (!code.empty() && (code.front() == ' ' || code.front() == '\t')) {
        code.remove_prefix(1);
      }
      if (code.substr(0, word.size()) != word) {
        return false;
      }
      code.remove_prefix(word.size());
      return true;
    };
    if (skip("//") && skip("tamro:") && skip("html")) {
      // Only blanks, or the carriage return of a CRLF line, may follow: "html5" leaves "5" and
      // does not count. Once found, later lines cannot undo it.
      found = found || code.find_first_not_of(" \t\r") == std::string_view::npos;
    }
  }
  void class_begin_line(std::uint64_t, std::uint64_t, class_info&&) override {}
  void class_end_line(std::uint64_t, std::uint64_t) override {}
  void member_line(std::uint64_t, std::uint64_t, member_directive&&) override {}
  void blank_line(std::uint64_t, std::uint64_t) override {}

  bool found = false;
};

} // namespace

std::optional<translation_options> build_options(const std::filesystem::path& template_path,
                                                 const std::filesystem::path& database,
                                                 const translation_options& settings,
                                                 workspace_reader& reader) {
  const std::optional<std::string> text =
      reader.read(database.parent_path() / "tamro2cpp_templates.json", file_kind::compile_database);
  if (!text) {
    return std::nullopt;
  }
  // Without exceptions, text that is not JSON gives a discarded value, which fails the is_object
  // check below.
  const nlohmann::json list = nlohmann::json::parse(*text, nullptr, false);
  if (!list.is_object() || !list.contains("templates") || !list["templates"].is_array()) {
    return std::nullopt;
  }
  // Normalized by its text alone, so "/p/a/../home.tpl" equals "/p/home.tpl"; symbolic links are
  // not followed.
  const std::filesystem::path wanted = template_path.lexically_normal();
  for (const nlohmann::json& entry : list["templates"]) {
    // A malformed entry is passed over without giving up the list; the first entry that matches
    // decides.
    if (!entry.is_object() || !entry.contains("file") || !entry["file"].is_string() ||
        build_path(entry["file"].get<std::string>()) != wanted) {
      continue;
    }
    // Starts from the defaults, not from settings, so a strict or html set there does not carry
    // over to a listed template.
    translation_options options;
    options.source_name = settings.source_name;
    if (entry.contains("options") && entry["options"].is_array()) {
      for (const nlohmann::json& option : entry["options"]) {
        // An option that is not a string matches none of the names below, and unknown options are
        // ignored.
        const std::string word = option.is_string() ? option.get<std::string>() : std::string();
        options.strict = options.strict || word == "--strict";
        options.html = options.html || word == "--html";
        options.report_exceptions = options.report_exceptions || word == "--report-exceptions";
        // Unlike the three above, this one can only be switched off, and it stays off whatever
        // follows.
        options.line_directives = options.line_directives && word != "--no-line-directives";
      }
    }
    // Returned even when the entry has no options: a listed template gets the defaults, while
    // nullopt tells the caller that the list does not decide.
    return options;
  }
  return std::nullopt;
}

bool declares_html(std::string_view text) {
  line_source source(text);
  html_line_finder finder;
  try {
    // The finder keeps what it saw before a parse_error, so a marker above the broken line still
    // counts while the template is being edited.
    read_lines(translation_options(), source, finder);
  } catch (const parse_error&) {
    // The lines before the error say what they say.
  }
  return finder.found;
}

} // namespace tamro::lsp
