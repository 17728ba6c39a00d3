# Install rules: the executables, the runtime headers, the CMake package that finds both, the
# pkg-config file, the man pages, the editor files and the licence; and the package made of them:
# the Debian package (debian/package.cmake), or for Windows a ZIP file (windows/package.cmake),
# which leaves out the man pages and Vim's files.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TAMRO2CPP_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/tamro2cpp"
    CACHE STRING "Folder, under the install prefix, of the tamro2cpp CMake package")
# The pkg-config file names headers and a program alone, nothing of one architecture.
set(TAMRO2CPP_INSTALL_PKGCONFIGDIR "${CMAKE_INSTALL_DATADIR}/pkgconfig"
    CACHE STRING "Folder, under the install prefix, of tamro2cpp.pc")

install(TARGETS tamro2cpp EXPORT tamro2cpp_targets RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(TARGETS tamro2cpp_runtime EXPORT tamro2cpp_targets)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/runtime/include/tamro" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(EXPORT tamro2cpp_targets
        NAMESPACE tamro2cpp::
        FILE tamro2cppTargets.cmake
        DESTINATION "${TAMRO2CPP_INSTALL_CMAKEDIR}")

configure_package_config_file("${CMAKE_CURRENT_LIST_DIR}/tamro2cppConfig.cmake.in"
                              "${PROJECT_BINARY_DIR}/tamro2cppConfig.cmake"
                              INSTALL_DESTINATION "${TAMRO2CPP_INSTALL_CMAKEDIR}")
# Before 1.0 a new minor version may change the language; the tool runs on the build machine and
# the runtime is headers alone, so the package suits a build for any target architecture.
write_basic_package_version_file("${PROJECT_BINARY_DIR}/tamro2cppConfigVersion.cmake"
                                 COMPATIBILITY SameMinorVersion
                                 ARCH_INDEPENDENT)
install(FILES "${PROJECT_BINARY_DIR}/tamro2cppConfig.cmake"
              "${PROJECT_BINARY_DIR}/tamro2cppConfigVersion.cmake"
              "${CMAKE_CURRENT_LIST_DIR}/tamro2cpp_add_templates.cmake"
        DESTINATION "${TAMRO2CPP_INSTALL_CMAKEDIR}")

# tamro2cpp.pc: the runtime's include folder as its cflags and the tool as the variable tamro2cpp.
# Its paths start from the folder that holds it, so that the installed tree works wherever it is
# unpacked, as a scratch root or a Debian package does it.
file(RELATIVE_PATH pkgconfig_prefix "/prefix/${TAMRO2CPP_INSTALL_PKGCONFIGDIR}" "/prefix")
string(REGEX REPLACE "/$" "" pkgconfig_prefix "${pkgconfig_prefix}")
foreach(folder IN ITEMS INCLUDEDIR BINDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${folder}}")
    set(pkgconfig_${folder} "${CMAKE_INSTALL_${folder}}")
  else()
    set(pkgconfig_${folder} "\${prefix}/${CMAKE_INSTALL_${folder}}")
  endif()
endforeach()
file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/tamro2cpp.pc" CONTENT "\
prefix=\${pcfiledir}/${pkgconfig_prefix}
includedir=${pkgconfig_INCLUDEDIR}
bindir=${pkgconfig_BINDIR}
tamro2cpp=\${bindir}/$<TARGET_FILE_NAME:tamro2cpp>

Name: tamro2cpp
Description: ${PROJECT_DESCRIPTION}: the runtime headers, and the tool as the variable tamro2cpp
Version: ${PROJECT_VERSION}
Cflags: -I\${includedir}
")
install(FILES "${PROJECT_BINARY_DIR}/tamro2cpp.pc" DESTINATION "${TAMRO2CPP_INSTALL_PKGCONFIGDIR}")

# Installs files into the folder <destination> compressed with gzip, as man readers and Debian's
# tools expect man pages and change logs; without gzip, as they are.
find_program(TAMRO2CPP_GZIP gzip)
add_custom_target(tamro2cpp_compressed_files ALL)
function(tamro2cpp_install_compressed destination)
  if(NOT TAMRO2CPP_GZIP)
    install(FILES ${ARGN} DESTINATION "${destination}")
    return()
  endif()
  foreach(file IN LISTS ARGN)
    get_filename_component(name "${file}" NAME)
    set(copy "${PROJECT_BINARY_DIR}/compressed/${destination}/${name}")
    # -n leaves out the name and time stamp, so that every build gives the same bytes.
    add_custom_command(OUTPUT "${copy}.gz"
                       COMMAND "${CMAKE_COMMAND}" -E copy "${file}" "${copy}"
                       COMMAND "${TAMRO2CPP_GZIP}" -9 -n -f "${copy}"
                       DEPENDS "${file}"
                       COMMENT "Compressing ${name}"
                       VERBATIM)
    target_sources(tamro2cpp_compressed_files PRIVATE "${copy}.gz")
    install(FILES "${copy}.gz" DESTINATION "${destination}")
  endforeach()
endfunction()

if(NOT WIN32)
  set(man_pages "${PROJECT_SOURCE_DIR}/man/tamro2cpp.1")
  if(TARGET tamro2cpp-lsp)
    list(APPEND man_pages "${PROJECT_SOURCE_DIR}/man/tamro2cpp-lsp.1")
  endif()
  tamro2cpp_install_compressed("${CMAKE_INSTALL_MANDIR}/man1" ${man_pages})

  # Vim's and Neovim's syntax, filetype detection and compiler in the folders that the two look in
  # beside their own runtime files.
  foreach(folder IN ITEMS "${CMAKE_INSTALL_DATADIR}/vim/vimfiles" "${CMAKE_INSTALL_DATADIR}/nvim/site")
    install(DIRECTORY "${PROJECT_SOURCE_DIR}/editors/vim/" DESTINATION "${folder}")
  endforeach()
endif()
# The TextMate grammars, for other editors.
install(FILES "${PROJECT_SOURCE_DIR}/editors/textmate/tamro.tmLanguage.json"
              "${PROJECT_SOURCE_DIR}/editors/textmate/tamro-html.tmLanguage.json"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/tamro2cpp/editors")

if(WIN32)
  include("${CMAKE_CURRENT_LIST_DIR}/windows/package.cmake")
else()
  # The licence and the change log, as Debian's packages carry them, and the Debian package.
  include("${CMAKE_CURRENT_LIST_DIR}/debian/package.cmake")
endif()

# The language server, when it is built.
if(TARGET tamro2cpp-lsp)
  install(TARGETS tamro2cpp-lsp RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif()
