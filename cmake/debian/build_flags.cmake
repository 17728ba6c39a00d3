# Debian's build flags for the package's programs, as dpkg-buildflags gives them (dpkg-dev), with
# every hardening feature: the stack protector, _FORTIFY_SOURCE, format checks, position-independent
# programs, and read-only relocations bound at start (-z relro -z now). The deb preset asks for them
# with TAMRO2CPP_DEBIAN_BUILD_FLAGS; they come before the build type's own flags, whose -O3 wins.
# _FORTIFY_SOURCE is raised from level 2, that of Debian 12, to level 3, that of the Debian after
# it, where the compiler has it: level 3 also checks copies into buffers sized at run time, which
# all of the tool's buffers are, so that level 2 would check none of its calls.
option(TAMRO2CPP_DEBIAN_BUILD_FLAGS "Compile and link with the flags of dpkg-buildflags, hardening included" OFF)
if(NOT TAMRO2CPP_DEBIAN_BUILD_FLAGS)
  return()
endif()
find_program(TAMRO2CPP_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT TAMRO2CPP_DPKG_BUILDFLAGS)
  message(FATAL_ERROR "TAMRO2CPP_DEBIAN_BUILD_FLAGS needs dpkg-buildflags (Debian package dpkg-dev)")
endif()
# Run in the source folder, so that -ffile-prefix-map takes its paths out of what the compiler writes.
function(tamro2cpp_debian_flags kind variable)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                          "${TAMRO2CPP_DPKG_BUILDFLAGS}" --get ${kind}
                  WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  set(${variable} "${flags}" PARENT_SCOPE)
endfunction()
tamro2cpp_debian_flags(CPPFLAGS preprocessor_flags)
tamro2cpp_debian_flags(CXXFLAGS compiler_flags)
tamro2cpp_debian_flags(LDFLAGS linker_flags)
if((CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12) OR
   (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 16))
  string(REPLACE "-D_FORTIFY_SOURCE=2" "-D_FORTIFY_SOURCE=3" preprocessor_flags "${preprocessor_flags}")
endif()
string(APPEND CMAKE_CXX_FLAGS " ${preprocessor_flags} ${compiler_flags}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${linker_flags}")
string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${linker_flags}")
message(STATUS "Debian's build flags: ${preprocessor_flags} ${compiler_flags}; linking: ${linker_flags}")
