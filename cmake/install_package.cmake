# Install rules: the executable, the runtime headers, the CMake package that finds both and the man
# page.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TAMRO2CPP_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/tamro2cpp"
    CACHE STRING "Folder, under the install prefix, of the tamro2cpp CMake package")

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

install(FILES "${PROJECT_SOURCE_DIR}/man/tamro2cpp.1" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

# The language server, when it is built, with its own man page.
if(TARGET tamro2cpp-lsp)
  install(TARGETS tamro2cpp-lsp RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  install(FILES "${PROJECT_SOURCE_DIR}/man/tamro2cpp-lsp.1" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endif()
