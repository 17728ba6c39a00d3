// The options that a template is checked with in the editor: the build's own, when the build
// folder of its compile database lists the template in tamro2cpp_templates.json (which
// tamro2cpp_add_templates() writes beside compile_commands.json); else the settings', with --html
// when the template says so in a line "% // tamro: html" (where no list is written: Meson,
// hand-written builds).
//
//   {"templates": [{"file": "/p/pages/home.tpl", "options": ["--strict", "--html"]}]}
//   build_options("/p/pages/home.tpl", "/p/build/compile_commands.json", reader)  -> strict and html
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "lsp/workspace_files.h"
#include "reader/reader.h"

namespace tamro::lsp {

// The options of the template in the list beside the compile database, the settings' source name
// kept; nothing when the list is missing or does not name the template.
std::optional<translation_options> build_options(const std::filesystem::path& template_path,
                                                 const std::filesystem::path& database,
                                                 const translation_options& settings,
                                                 workspace_reader& reader);

// True when a C++ line of the template says "// tamro: html".
bool declares_html(std::string_view text);

} // namespace tamro::lsp
