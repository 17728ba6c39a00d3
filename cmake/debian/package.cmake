# The Debian package, made by `cmake --workflow --preset deb` (or `cpack -G DEB` in any build
# folder): tamro2cpp_VERSION_ARCH.deb with everything that `cmake --install` installs, under /usr.
# Also the copyright file, made from LICENSE, and the change log that it carries in
# /usr/share/doc/tamro2cpp.

set(TAMRO2CPP_PACKAGE_MAINTAINER "tamro2cpp developers <tamro2cpp@example.org>"
    CACHE STRING "Name and e-mail address of the maintainer of the Debian package (set it for a release)")

# The copyright file in Debian's machine-readable format, with the licence text as its body.
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" licence)
string(REGEX REPLACE "\n+$" "" licence "${licence}")
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence "${licence}")
file(WRITE "${PROJECT_BINARY_DIR}/copyright.new" "\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: tamro2cpp

Files: *
Copyright: 2026 The tamro2cpp developers
License: BSL-1.0

License: BSL-1.0
 ${licence}
")
file(COPY_FILE "${PROJECT_BINARY_DIR}/copyright.new" "${PROJECT_BINARY_DIR}/copyright" ONLY_IF_DIFFERENT)
file(REMOVE "${PROJECT_BINARY_DIR}/copyright.new")
install(FILES "${PROJECT_BINARY_DIR}/copyright" DESTINATION "${CMAKE_INSTALL_DOCDIR}")

# The change log's newest entry names the version that the package is built as.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/changelog" newest_entry LIMIT_COUNT 1)
if(NOT newest_entry MATCHES "^tamro2cpp \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog: the newest entry, \"${newest_entry}\", is not for version "
                      "${PROJECT_VERSION}; add an entry for it")
endif()
tamro2cpp_install_compressed("${CMAKE_INSTALL_DOCDIR}" "${CMAKE_CURRENT_LIST_DIR}/changelog")

# A project that adds this tree and installs it keeps its own package.
if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()
set(CPACK_PACKAGE_NAME tamro2cpp)
set(CPACK_PACKAGE_VENDOR "The tamro2cpp developers")
set(CPACK_PACKAGE_CONTACT "${TAMRO2CPP_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compiles text templates into C++ headers")
set(CPACK_PACKAGE_DESCRIPTION
    "tamro2cpp reads a template written in a small line-oriented language
and writes a C++17 header: a class template per class of the template,
whose member functions stream the text and the values of expressions
to a serializer. The package holds the tool, its language server
tamro2cpp-lsp, the header-only runtime with HTML and plain-text
serializers, the CMake package with tamro2cpp_add_templates(), a
pkg-config file, the man pages, and syntax files for Vim, Neovim and
TextMate editors.
.
The language server shows a template's errors, outline and definitions
in editors; with clangd installed it also checks the C++ of the
template's code lines and expressions, at their place in the template.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# tamro2cpp_0.1.0_amd64.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries that the language server links give its dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# clangd gives the language server the C++ checks inside templates; it works without it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS clangd)
# The modes that Debian's policy gives the control files.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
