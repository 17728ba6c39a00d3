# tamro2cpp_add_templates(): turns template files into C++ headers at build time for one target.
#
#   tamro2cpp_add_templates(<target> [REPORT_EXCEPTIONS] [NO_LINE_DIRECTIVES] [PERMISSIVE | STRICT] [HTML]
#                           [OUTPUT_DIRECTORY <dir>] [LINE_DIRECTIVE_BASE <dir>]
#                           TEMPLATES <file>...)
#
# Each template becomes a header of the same name with the extension ".h" (pages/home.tpl gives
# pages/home.h) in the output directory, which is added to the target's include path; the default
# output directory is tamro2cpp/<target> in the current build folder. A header is translated again
# when its template or the tool changes, and keeps its file and time stamp when the translation gives
# the same bytes, so that nothing that includes it is compiled again. The tool runs with its strict
# checks (--strict), so that a class never closed fails at its template line rather than as a C++
# error in the code that includes the header; PERMISSIVE leaves them off, and STRICT, the default,
# may be given all the same. Template errors are written as FILE:LINE: error: MESSAGE lines, which
# IDEs and build log viewers turn into links to the template line. HTML reads the templates' text as
# HTML (--html), escaping each value for its place.
#
# The tool names each template in the header's line directives as it is given on its command line:
# by its absolute path, or, with LINE_DIRECTIVE_BASE (relative to the current source folder), by its
# path relative to that folder, in which the tool then runs. Headers translated that way hold no
# path of the checkout, so two checkouts in different folders give the same bytes, and a compiler
# cache or a build farm can share the compiles that include them.
#
# A tool that the build machine cannot run by itself, such as the Windows package's tamro2cpp.exe in
# a build on Linux, runs through the command that the variable TAMRO2CPP_LAUNCHER holds, a program
# and its arguments, when a call is made (`cmake -DTAMRO2CPP_LAUNCHER=wine ...`, or
# `set(TAMRO2CPP_LAUNCHER wine)` before the call); empty, the default, runs the tool itself. (CMake
# runs an imported program through no emulator of its own.)
#
# The headers hold the templates' text as UTF-8 literals, so MSVC compiles the target with /utf-8.

include_guard(GLOBAL)

# The templates that the build translates, with their options, for editors: written at the end of
# the configure step as tamro2cpp_templates.json in the top of the build folder, beside
# compile_commands.json, so that a language server checks each template as the build does:
#   {"templates": [{"file": "/src/pages/home.tpl", "options": ["--strict", "--html"]}]}
function(_tamro2cpp_list_template source options)
  set(entry "")
  foreach(option IN LISTS options)
    if(NOT option STREQUAL "--error-format" AND NOT option STREQUAL "gnu")
      string(APPEND entry "${entry_separator}\"${option}\"")
      set(entry_separator ", ")
    endif()
  endforeach()
  string(REPLACE "\\" "\\\\" file "${source}")
  string(REPLACE "\"" "\\\"" file "${file}")
  set_property(GLOBAL APPEND PROPERTY TAMRO2CPP_TEMPLATE_LIST "{\"file\": \"${file}\", \"options\": [${entry}]}")
  get_property(scheduled GLOBAL PROPERTY TAMRO2CPP_TEMPLATE_LIST_SCHEDULED)
  if(NOT scheduled AND NOT CMAKE_VERSION VERSION_LESS 3.19)
    set_property(GLOBAL PROPERTY TAMRO2CPP_TEMPLATE_LIST_SCHEDULED TRUE)
    cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _tamro2cpp_write_template_list)
  endif()
endfunction()

function(_tamro2cpp_write_template_list)
  get_property(entries GLOBAL PROPERTY TAMRO2CPP_TEMPLATE_LIST)
  list(JOIN entries ",\n  " joined)
  set(text "{\"templates\": [\n  ${joined}\n]}\n")
  set(list_file "${CMAKE_BINARY_DIR}/tamro2cpp_templates.json")
  # Rewritten only when it changes, so that editors watching it are not woken for nothing.
  if(EXISTS "${list_file}")
    file(READ "${list_file}" old_text)
  endif()
  if(NOT "${old_text}" STREQUAL "${text}")
    file(WRITE "${list_file}" "${text}")
  endif()
endfunction()

function(tamro2cpp_add_templates target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "REPORT_EXCEPTIONS;NO_LINE_DIRECTIVES;STRICT;PERMISSIVE;HTML"
                        "OUTPUT_DIRECTORY;LINE_DIRECTIVE_BASE" "TEMPLATES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tamro2cpp_add_templates: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(arg_STRICT AND arg_PERMISSIVE)
    message(FATAL_ERROR "tamro2cpp_add_templates: STRICT and PERMISSIVE exclude each other")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "tamro2cpp_add_templates: ${target} is not a target")
  endif()
  if(NOT arg_TEMPLATES)
    message(FATAL_ERROR "tamro2cpp_add_templates: no TEMPLATES given for ${target}")
  endif()
  if(NOT TARGET tamro2cpp::tamro2cpp)
    message(FATAL_ERROR "tamro2cpp_add_templates: the target tamro2cpp::tamro2cpp does not exist; "
                        "use find_package(tamro2cpp) or add the tamro2cpp source tree first")
  endif()

  # Properties and custom command dependencies want the real targets, not their aliases.
  get_target_property(real_target ${target} ALIASED_TARGET)
  if(NOT real_target)
    set(real_target ${target})
  endif()
  get_target_property(tool tamro2cpp::tamro2cpp ALIASED_TARGET)
  if(NOT tool)
    set(tool tamro2cpp::tamro2cpp)
  endif()

  # The tool as the first word of the command, or behind the launcher by its file.
  if(TAMRO2CPP_LAUNCHER)
    set(command ${TAMRO2CPP_LAUNCHER} "$<TARGET_FILE:${tool}>")
  else()
    set(command ${tool})
  endif()

  set(options --error-format gnu)
  if(NOT arg_PERMISSIVE)
    list(APPEND options --strict)
  endif()
  if(arg_HTML)
    list(APPEND options --html)
  endif()
  if(arg_REPORT_EXCEPTIONS)
    list(APPEND options --report-exceptions)
  endif()
  if(arg_NO_LINE_DIRECTIVES)
    list(APPEND options --no-line-directives)
  endif()

  if(DEFINED arg_LINE_DIRECTIVE_BASE OR "LINE_DIRECTIVE_BASE" IN_LIST arg_KEYWORDS_MISSING_VALUES)
    if("${arg_LINE_DIRECTIVE_BASE}" STREQUAL "")
      message(FATAL_ERROR "tamro2cpp_add_templates: LINE_DIRECTIVE_BASE needs a folder")
    endif()
    get_filename_component(line_directive_base "${arg_LINE_DIRECTIVE_BASE}" ABSOLUTE
                           BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT IS_DIRECTORY "${line_directive_base}")
      message(FATAL_ERROR "tamro2cpp_add_templates: LINE_DIRECTIVE_BASE ${line_directive_base} is not a folder")
    endif()
  else()
    set(line_directive_base "")
  endif()

  if(arg_OUTPUT_DIRECTORY)
    get_filename_component(output_directory "${arg_OUTPUT_DIRECTORY}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  else()
    set(output_directory "${CMAKE_CURRENT_BINARY_DIR}/tamro2cpp/${real_target}")
  endif()
  # The fresh translations and the stamps stay out of the include path, in a folder of their own
  # for each output folder, since two calls for one target may give headers of one name.
  string(MD5 output_key "${output_directory}")
  string(SUBSTRING "${output_key}" 0 8 output_key)
  set(work_directory "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/tamro2cpp_${real_target}.dir/${output_key}")

  set(stamps)
  foreach(template IN LISTS arg_TEMPLATES)
    get_filename_component(source "${template}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    # A template inside the source folder keeps its subfolder; one outside keeps only its name.
    file(RELATIVE_PATH relative "${CMAKE_CURRENT_SOURCE_DIR}" "${source}")
    if(relative MATCHES "^\\.\\./" OR IS_ABSOLUTE "${relative}")
      get_filename_component(relative "${source}" NAME)
    endif()
    get_filename_component(subfolder "${relative}" DIRECTORY)
    get_filename_component(stem "${relative}" NAME_WLE)
    if(subfolder)
      set(header_name "${subfolder}/${stem}.h")
    else()
      set(header_name "${stem}.h")
    endif()
    set(header "${output_directory}/${header_name}")
    # The name that the line directives give the template, and the folder the tool runs in to
    # open it by that name. A relative name that starts with a dash would read as an option.
    if(line_directive_base)
      file(RELATIVE_PATH source_name "${line_directive_base}" "${source}")
      if(source_name MATCHES "^-")
        set(source_name "./${source_name}")
      endif()
      set(working_directory WORKING_DIRECTORY "${line_directive_base}")
    else()
      set(source_name "${source}")
      set(working_directory)
    endif()

    # Two rules for one header would fight over it, also across calls and targets.
    get_property(headers GLOBAL PROPERTY TAMRO2CPP_HEADERS)
    if(header IN_LIST headers)
      message(FATAL_ERROR "tamro2cpp_add_templates: two templates give the header ${header}")
    endif()
    set_property(GLOBAL APPEND PROPERTY TAMRO2CPP_HEADERS "${header}")

    set(fresh "${work_directory}/${header_name}.new")
    set(stamp "${work_directory}/${header_name}.stamp")
    get_filename_component(header_folder "${header}" DIRECTORY)
    get_filename_component(work_folder "${fresh}" DIRECTORY)
    file(MAKE_DIRECTORY "${header_folder}" "${work_folder}")

    # The header is a byproduct, not the output: when copy_if_different leaves it alone, its old
    # time stamp tells both Ninja (through restat) and Make that its includers are up to date,
    # while the stamp records that the translation ran. A failed translation stops the command
    # before the stamp is touched, so the next build translates again.
    add_custom_command(
      OUTPUT "${stamp}"
      BYPRODUCTS "${header}"
      COMMAND ${command} --output "${fresh}" ${options} "${source_name}"
      COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${fresh}" "${header}"
      COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
      DEPENDS "${source}" ${tool}
      ${working_directory}
      COMMENT "Translating template ${relative}"
      VERBATIM)
    list(APPEND stamps "${stamp}")
    _tamro2cpp_list_template("${source}" "${options}")
  endforeach()

  target_sources(${real_target} PRIVATE ${stamps})
  target_include_directories(${real_target} PRIVATE "${output_directory}")
  target_compile_options(${real_target} PRIVATE $<$<CXX_COMPILER_ID:MSVC>:/utf-8>)
endfunction()
